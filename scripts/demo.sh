#!/usr/bin/env bash
# Builds the tool (and the library it runs on) in build/release and runs the
# main job: a batch over the bundled sample folder, every page through the
# usual clean-up steps, results in build/sample-out with the folder's
# layout, and the closing summary. $VORMIK_JOBS sets how many compilers run
# at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${VORMIK_JOBS:-$(nproc)}" --target vormik_tool
out=build/sample-out
rm -rf "$out"
build/release/tool/vormik run --steps marquee,forms=all,end-tags,nbsp,declare-charset=auto \
  -r samples --out-dir "$out"
echo "results written under $out"
echo "the tool is build/release/tool/vormik, its library build/release/libvormik.so;"
echo "to call it by its name in this shell: export PATH=\"$PWD/build/release/tool:\$PATH\""
