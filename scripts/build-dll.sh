#!/usr/bin/env bash
# Builds VORMIK.dll (32-bit Windows) with the mingw cross compiler, with its
# import library VORMIK.lib and the test hosts beside it.
#   bash scripts/build-dll.sh [BUILD_DIR]      (default: build/win32)
# Installs the cross compiler and Wine first when they are missing (as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/win32}

if ! command -v i686-w64-mingw32-g++ >/dev/null; then
  bash "$root/scripts/install-windows-deps.sh"
fi
cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DVORMIK_TESTS=OFF -DVORMIK_BENCH=OFF -DVORMIK_TOOL=OFF >/dev/null
cmake --build "$dir" -j "${VORMIK_JOBS:-4}" >/dev/null
echo "$dir/VORMIK.dll"
