#!/usr/bin/env bash
# The Python package as a user gets it: installed offline with pip into a
# fresh virtual environment (Debian's python3, its setuptools, its Dask),
# with the built library copied into the package, then its unittest suite run
# against the installed copy. In the sanitizer build the cluster test is
# left out (a counted skip): its worker processes would each carry the
# sanitizer runtimes. Dask must be there: without it the test fails, never
# skips. With VORMIK_RESULTS_DIR set, the suite's counts and skip reasons are
# written to python_test.tsv there, for the test command's closing count.
set -euo pipefail
lib=${VORMIK_LIBRARY:?}
src=${VORMIK_SOURCE_DIR:?}
python=/usr/bin/python3
[ -x "$python" ] || python=python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
cp -r "$src/python" "$work/package"
# Named relative to the folder the install starts in, as a user names it.
(cd "$(dirname "$lib")" && VORMIK_LIBRARY="./$(basename "$lib")" \
   "$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/package")
cmp -s "$lib" "$(echo "$work"/venv/lib/python3*/site-packages/vormik/libvormik.so)" ||
  { echo "FAIL: the package holds another library than VORMIK_LIBRARY named"; exit 1; }
cp -r "$src/python/tests" "$work/tests"

. "$src/tests/sanitizer_runtime.sh"
if preload_sanitizer_runtimes "$lib"; then
  export VORMIK_SKIP_CLUSTER_TEST=1
fi
# The Dask tests must run here, not skip for want of Dask (Debian's
# python3-dask and python3-distributed).
"$work/venv/bin/python" -c 'import dask.bag' || { echo "FAIL: no Dask (python3-dask)"; exit 1; }
if [ -z "${VORMIK_SKIP_CLUSTER_TEST:-}" ]; then
  "$work/venv/bin/python" -c 'import distributed' || { echo "FAIL: no Dask distributed (python3-distributed)"; exit 1; }
fi
# The installed package finds its own copy of the library.
unset VORMIK_LIBRARY
cd "$work"
"$work/venv/bin/python" -c 'import vormik, sys; sys.exit(not vormik.__file__.startswith(sys.argv[1]))' "$work/venv"
"$work/venv/bin/python" - "${VORMIK_RESULTS_DIR:-}" <<'PY'
import os, sys, unittest

suite = unittest.defaultTestLoader.discover("tests", top_level_dir=".")
result = unittest.TextTestRunner(verbosity=1).run(suite)
failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
passed = result.testsRun - failed - len(result.skipped)
rows = ["passed\t%d" % passed, "failed\t%d" % failed]
rows += ["skipped\t%s\t%s" % (test.id(), reason) for test, reason in result.skipped]
rows += ["failure\t%s" % test.id() for test, _ in result.failures + result.errors]
for test, reason in result.skipped:
    print("skipped %s: %s" % (test.id(), reason))
if sys.argv[1]:
    os.makedirs(sys.argv[1], exist_ok=True)
    with open(os.path.join(sys.argv[1], "python_test.tsv"), "w") as out:
        out.write("\n".join(rows) + "\n")
sys.exit(1 if failed or not result.testsRun else 0)
PY
