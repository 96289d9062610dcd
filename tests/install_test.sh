#!/usr/bin/env bash
# `cmake --install` gives a tree that a C program builds against both ways,
# with the CMake package and with pkg-config, and that program runs the
# installed library: its output equals the installed tool's.
set -euo pipefail
: "${VORMIK_BUILD_DIR:?}" "${VORMIK_SOURCE_DIR:?}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$VORMIK_BUILD_DIR" --prefix "$prefix" >/dev/null
for f in include/vormik.h include/vormik.hpp bin/vormik; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
libdir=$(dirname "$(find "$prefix" -name 'libvormik.so' | head -n 1)")
[ -n "$libdir" ] || fail "libvormik.so not installed"
[ -f "$libdir/pkgconfig/vormik.pc" ] || fail "vormik.pc not installed"
[ -f "$libdir/cmake/vormik/vormikConfig.cmake" ] || fail "CMake package not installed"

# A library built with the sanitizers needs their runtimes loaded first in a
# host that is built without them.
. "$VORMIK_SOURCE_DIR/tests/sanitizer_runtime.sh"
preload_sanitizer_runtimes "$libdir/libvormik.so" || true

page=$VORMIK_SOURCE_DIR/samples/sample.html
"$prefix/bin/vormik" marquee "$page" "$scratch/expected.html"

# With the CMake package.
cmake -S "$VORMIK_SOURCE_DIR/tests/install" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
LD_LIBRARY_PATH=$libdir "$scratch/cmake-build/demo" "$page" "$scratch/cmake.html" > "$scratch/cmake.txt" ||
  fail "the CMake-built host failed"
cmp -s "$scratch/expected.html" "$scratch/cmake.html" || fail "the CMake-built host's output differs from the tool's"

# With pkg-config.
cc_flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vormik)
# shellcheck disable=SC2086
cc "$VORMIK_SOURCE_DIR/tests/install/demo.c" $cc_flags -o "$scratch/pc-demo"
LD_LIBRARY_PATH=$libdir "$scratch/pc-demo" "$page" "$scratch/pc.html" > "$scratch/pc.txt" ||
  fail "the pkg-config-built host failed"
cmp -s "$scratch/expected.html" "$scratch/pc.html" || fail "the pkg-config-built host's output differs"
cmp -s "$scratch/cmake.txt" "$scratch/pc.txt" || fail "the two hosts print different values"
grep -qx "marquee 1 charset -\?[0-9]" "$scratch/pc.txt" || fail "unexpected host output: $(cat "$scratch/pc.txt")"
echo "install test passed"
