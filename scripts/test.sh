#!/usr/bin/env bash
# The test command: installs what is missing, builds from scratch a
# sanitizer build (address and undefined behaviour) and a release build, and
# runs every test in both (the release build also builds VORMIK.dll and
# compares it under Wine with the native library); then the thread test under
# the thread sanitizer, and each fuzz target for a short while
# ($VORMIK_FUZZ_SECONDS, default 30). $VORMIK_JOBS sets how many jobs build
# and test at once (default: the number of cores).
#
# A failing step does not stop the others. The last line counts every test
# of every step, "N passed, N failed" (", N skipped" when some were, each
# skip listed above it with its reason); the exit status is non-zero when
# anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${VORMIK_JOBS:-$(nproc)}
export VORMIK_JOBS=$jobs  # for the builds that tests make of their own
results="$root/build/ci-results"
rm -rf "$results"
mkdir -p "$results"

# Steps that are not ctest runs report here: LABEL, passed|failed|skipped, reason.
outcome() { printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >> "$results/outcomes.tsv"; }

if ! bash scripts/install-deps.sh; then
  echo "installing the dependencies failed"; outcome install-deps failed
fi
# The cross compiler and Wine, for the DLL test of the release build.
if ! bash scripts/install-windows-deps.sh; then
  echo "installing the Windows cross compiler and Wine failed"; outcome install-windows-deps failed
fi

# A full disk for the write tests: a tiny tmpfs, when we may mount one.
full_disk=""
if [ "$(id -u)" = 0 ]; then
  full_disk=$(mktemp -d /tmp/vormik-full-disk.XXXXXX)
  if mount -t tmpfs -o size=64k tmpfs "$full_disk" 2>/dev/null; then
    trap 'umount "$full_disk" 2>/dev/null || true; rmdir "$full_disk" 2>/dev/null || true' EXIT
  else
    rmdir "$full_disk"; full_disk=""
  fi
fi
export VORMIK_FULL_DISK_DIR="$full_disk"

run_build() {  # name, cmake options...
  local name=$1; shift
  local dir="$root/build/ci-$name"
  rm -rf "$dir"
  if ! cmake -S "$root" -B "$dir" "$@" >/dev/null || ! cmake --build "$dir" -j "$jobs"; then
    echo "the $name build failed"; outcome "$name/build" failed; return
  fi
  # ctest's own failure is counted from its report.
  (cd "$dir" && VORMIK_RESULTS_DIR="$results/$name" \
     ctest --output-on-failure -j "$jobs" --output-junit "$results/$name.ctest.xml") || true
  [ -f "$results/$name.ctest.xml" ] || outcome "$name/ctest" failed
}

echo "== sanitizer build (address, undefined)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build asan -DCMAKE_BUILD_TYPE=Debug -DVORMIK_SANITIZE=ON -DVORMIK_BENCH=OFF
echo "== release build"
run_build release -DCMAKE_BUILD_TYPE=Release

echo "== thread sanitizer build (the thread test; the clang-built library's decorated export)"
tsan="$root/build/ci-tsan"
rm -rf "$tsan"
if CC=clang CXX=clang++ cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMIK_TSAN=ON \
     -DVORMIK_BENCH=OFF >/dev/null &&
   cmake --build "$tsan" -j "$jobs" --target export_threads_test union_html_test; then
  TSAN_OPTIONS=halt_on_error=1 "$tsan/tests/export_threads_test" \
    --gtest_output="xml:$results/tsan-export_threads_test.gtest.xml" ||
    [ -f "$results/tsan-export_threads_test.gtest.xml" ] || outcome tsan/export_threads_test failed
  TSAN_OPTIONS=halt_on_error=1 "$tsan/tests/union_html_test" \
    --gtest_filter='UnionFiles.TheSharedLibraryJoinsByTheDecoratedName' \
    --gtest_output="xml:$results/tsan-union_html_test.gtest.xml" ||
    [ -f "$results/tsan-union_html_test.gtest.xml" ] || outcome tsan/union_html_test failed
else
  echo "the thread sanitizer build failed"; outcome tsan/build failed
fi

echo "== fuzz targets"
for target in fuzz/*_fuzzer.cpp; do
  target=$(basename "$target" .cpp)
  if bash scripts/fuzz.sh "${VORMIK_FUZZ_SECONDS:-30}" "$target"; then
    outcome "fuzz/$target" passed
  else
    outcome "fuzz/$target" failed
  fi
done

echo "== count"
python3 scripts/test_summary.py "$results"
