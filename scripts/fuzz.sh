#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour
# sanitizers) in build/fuzz and runs each for SECONDS (default 30), seeded
# from the corpus and the saved findings. Exits non-zero when a target finds
# something; the input that shows it is left in build/fuzz/findings/.
#
#   bash scripts/fuzz.sh                 # every target, 30 seconds each
#   bash scripts/fuzz.sh 14400 tables    # one target for four hours
#   JOBS=4 bash scripts/fuzz.sh 28800    # every target, 8 hours, 4 processes each
#
# A finding becomes a regression case: copy the file into
# fuzz/regressions/<target>_fuzzer/ under a name that says what it showed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-30}
shift || true
jobs=${JOBS:-1}
build="$root/build/fuzz"

targets=()
for t in "$@"; do targets+=("${t%_fuzzer}_fuzzer"); done
if ((${#targets[@]} == 0)); then
  for f in fuzz/*_fuzzer.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORMIK_FUZZ=ON \
  -DVORMIK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 4 ? $(nproc) : 4 ))" --target "${targets[@]}"

# Seeds: the corpus pages (copied, never kept in the repository) and the
# saved findings. libFuzzer writes what it learns into the first folder only.
corpus_dir=${VORMIK_CORPUS_DIR:-"$root/../shared/corpus"}
seeds="$build/seeds"
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds"
  if [ -d "$corpus_dir" ]; then
    find "$corpus_dir" -type f ! -name MANIFEST.tsv ! -name README.md -size -256k -print0 |
      while IFS= read -r -d '' f; do cp "$f" "$seeds/$(echo "$f" | md5sum | cut -c1-16)"; done
  fi
fi
mkdir -p "$build/findings"

status=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  echo "== $t for ${seconds}s"
  args=(-max_total_time="$seconds" -max_len=16384 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
        -artifact_prefix="$build/findings/$t-" "$work" "$seeds" "$root/fuzz/regressions/$t")
  if ((jobs > 1)); then args=(-jobs="$jobs" -workers="$jobs" "${args[@]}"); fi
  mkdir -p "$root/fuzz/regressions/$t"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
       "$build/fuzz/$t" "${args[@]}" 2>"$build/$t.log"; then
    echo "$t found something: see $build/$t.log and $build/findings/"
    tail -40 "$build/$t.log"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/$t.log" || true
  fi
done
exit $status
