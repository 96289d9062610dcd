#!/usr/bin/env bash
# The Python package as a user gets it: installed offline with pip into a
# fresh virtual environment (Debian's python3, its setuptools, its Dask),
# with the built library copied into the package, then its unittest suite run
# against the installed copy. In the sanitizer build the cluster test is
# left out: its worker processes would each carry the sanitizer runtimes.
set -euo pipefail
lib=${VORMIK_LIBRARY:?}
src=${VORMIK_SOURCE_DIR:?}
python=/usr/bin/python3
[ -x "$python" ] || python=python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
cp -r "$src/python" "$work/package"
VORMIK_LIBRARY="$lib" "$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/package"
cp -r "$src/python/tests" "$work/tests"

. "$src/tests/sanitizer_runtime.sh"
if preload_sanitizer_runtimes "$lib"; then
  export VORMIK_SKIP_CLUSTER_TEST=1
fi
if [ -z "${VORMIK_SKIP_CLUSTER_TEST:-}" ]; then
  # The cluster test must run here, not skip for want of Dask.
  "$work/venv/bin/python" -c 'import dask.bag, distributed'
fi
# The installed package finds its own copy of the library.
unset VORMIK_LIBRARY
cd "$work"
"$work/venv/bin/python" -c 'import vormik, sys; sys.exit(not vormik.__file__.startswith(sys.argv[1]))' "$work/venv"
"$work/venv/bin/python" -m unittest discover -s tests -t .
