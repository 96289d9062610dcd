#!/usr/bin/env bash
# The test command: installs what is missing, builds from scratch a
# sanitizer build (address and undefined behaviour) and a release build, and
# runs every test in both (the release build also builds VORMIK.dll and
# compares it under Wine with the native library); then the thread test under
# the thread sanitizer, and each fuzz target for a short while
# ($VORMIK_FUZZ_SECONDS, default 30). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/install-deps.sh
# The cross compiler and Wine, for the DLL test of the release build.
bash scripts/install-windows-deps.sh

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
  cmake -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== sanitizer build (address, undefined)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build asan -DCMAKE_BUILD_TYPE=Debug -DVORMIK_SANITIZE=ON -DVORMIK_BENCH=OFF
echo "== release build"
run_build release -DCMAKE_BUILD_TYPE=Release
echo "== thread sanitizer build (the thread test)"
tsan="$root/build/ci-tsan"
rm -rf "$tsan"
CC=clang CXX=clang++ cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMIK_TSAN=ON \
  -DVORMIK_BENCH=OFF >/dev/null
cmake --build "$tsan" -j "$jobs" --target export_threads_test
TSAN_OPTIONS=halt_on_error=1 "$tsan/tests/export_threads_test"
echo "== fuzz targets"
bash scripts/fuzz.sh "${VORMIK_FUZZ_SECONDS:-30}"
