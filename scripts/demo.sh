#!/usr/bin/env bash
# Builds the tool and runs the main job on the bundled sample page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target vormik_tool
out=build/sample-out
mkdir -p "$out"
build/release/vormik marquee samples/sample.html "$out/sample.html"
echo "result written to $out/sample.html"
