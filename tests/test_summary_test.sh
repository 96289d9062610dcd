#!/usr/bin/env bash
# The test command's closing count (scripts/test_summary.py) on reports made
# by hand: every outcome is counted once, the Python suite test by test in
# place of its ctest entry, each skip printed with its reason, and the exit
# status tells whether anything failed.
set -euo pipefail
: "${VORMIK_SOURCE_DIR:?}"
summary=$VORMIK_SOURCE_DIR/scripts/test_summary.py
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# One ctest run: two passed, one failed, a GoogleTest skip, a script skip,
# and the Python suite (3 passed, 1 skipped, its own ctest entry passed).
cat > "$scratch/asan.ctest.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="x" tests="6">
  <testcase name="A.One" status="run"><system-out>ok</system-out></testcase>
  <testcase name="A.Two" status="run"><system-out>ok</system-out></testcase>
  <testcase name="A.Three" status="fail"><failure message="Failed"/><system-out>boom</system-out></testcase>
  <testcase name="A.Disk" status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>[ RUN      ] A.Disk
t.cpp:9: Skipped
no small file system mounted
[  SKIPPED ] A.Disk (0 ms)
</system-out></testcase>
  <testcase name="deb_test" status="notrun"><skipped message="x"/><system-out>skip: release build only
</system-out></testcase>
  <testcase name="python_test" status="run"><system-out>ok</system-out></testcase>
</testsuite>
XML
mkdir "$scratch/asan"
printf 'passed\t3\nfailed\t0\nskipped\ttests.T.test_cluster\tno cluster here\n' > "$scratch/asan/python_test.tsv"
# The thread test: one passed.
cat > "$scratch/tsan-threads.gtest.xml" <<'XML'
<testsuites><testsuite name="T"><testcase name="Many" classname="T" status="run" result="completed"/></testsuite></testsuites>
XML
# Two fuzz targets, one failed.
printf 'fuzz/a\tpassed\t\nfuzz/b\tfailed\t\n' > "$scratch/outcomes.tsv"

status=0
python3 "$summary" "$scratch" > "$scratch/out.txt" || status=$?
# passed: A.One, A.Two, 3 Python tests, the thread test, fuzz/a = 7;
# failed: A.Three, fuzz/b = 2; skipped: A.Disk, deb_test, one Python test = 3.
[ "$(tail -n 1 "$scratch/out.txt")" = "7 passed, 2 failed, 3 skipped" ] || fail "count: $(tail -n 1 "$scratch/out.txt")"
[ "$status" = 1 ] || fail "exit status $status with failures"
grep -qx 'skipped asan/A.Disk: no small file system mounted' "$scratch/out.txt" || fail "the GoogleTest skip's reason"
grep -qx 'skipped asan/deb_test: release build only' "$scratch/out.txt" || fail "the script skip's reason"
grep -qx 'skipped asan/python tests.T.test_cluster: no cluster here' "$scratch/out.txt" || fail "the Python skip's reason"
grep -qx 'FAILED asan/A.Three' "$scratch/out.txt" || fail "the failed test is not named"

# Without failures and skips: the plain line, status 0.
rm "$scratch/outcomes.tsv" "$scratch/asan.ctest.xml"
status=0
python3 "$summary" "$scratch" > "$scratch/out.txt" || status=$?
[ "$(tail -n 1 "$scratch/out.txt")" = "1 passed, 0 failed" ] || fail "count: $(tail -n 1 "$scratch/out.txt")"
[ "$status" = 0 ] || fail "exit status $status without failures"
# Nothing ran: a failure, never a pass.
rm "$scratch/tsan-threads.gtest.xml"
python3 "$summary" "$scratch" > /dev/null && fail "an empty run passes"
echo "test summary test passed"
