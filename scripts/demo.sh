#!/usr/bin/env bash
# Builds the tool and runs the main job: a batch over the bundled sample
# folder, every page through the usual clean-up steps, results in
# build/sample-out with the folder's layout, and the closing summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vormik_tool
out=build/sample-out
rm -rf "$out"
build/release/tool/vormik run --steps marquee,forms=all,end-tags,nbsp,declare-charset=auto \
  -r samples --out-dir "$out"
echo "results written under $out"
