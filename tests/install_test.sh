#!/usr/bin/env bash
# `cmake --install` gives a tree that a C and a C++ program build against
# both ways, with the CMake package and with pkg-config, and those programs
# run the installed library: their output equals the installed tool's, which
# finds the library by its own run path. The installed C headers compile as
# C89, C99 and C++ with -pedantic.
set -euo pipefail
: "${VORMIK_BUILD_DIR:?}" "${VORMIK_SOURCE_DIR:?}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$VORMIK_BUILD_DIR" --prefix "$prefix" >/dev/null
for f in include/vormik.h include/vormik_union.h include/vormik.hpp bin/vormik; do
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

# The headers as C users compile them.
printf '#include "vormik_union.h"\nint main(void) { return fHtmlGetCharset("none") == VORMIK_CHARSET_NONE ? 0 : 1; }\n' \
  > "$scratch/headers.c"
for std in c89 c99; do
  cc -std=$std -pedantic -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" "$scratch/headers.c" ||
    fail "vormik.h or vormik_union.h does not compile cleanly as $std"
done
printf '#include "vormik.h"\nint main(void) { return 0; }\n' > "$scratch/header.c"
cc -std=c89 -pedantic -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" "$scratch/header.c" ||
  fail "vormik.h alone does not compile cleanly as c89"
c++ -x c++ -std=c++98 -pedantic -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" "$scratch/headers.c" ||
  fail "vormik.h does not compile cleanly as C++"

page=$VORMIK_SOURCE_DIR/samples/sample.html
# No LD_LIBRARY_PATH: the tool's run path finds the library beside it.
env -u LD_LIBRARY_PATH "$prefix/bin/vormik" marquee "$page" "$scratch/expected.html" ||
  fail "the installed tool does not run"

# With the CMake package.
cmake -S "$VORMIK_SOURCE_DIR/tests/install" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
LD_LIBRARY_PATH=$libdir "$scratch/cmake-build/demo" "$page" "$scratch/cmake.html" > "$scratch/cmake.txt" ||
  fail "the CMake-built host failed"
cmp -s "$scratch/expected.html" "$scratch/cmake.html" || fail "the CMake-built host's output differs from the tool's"
LD_LIBRARY_PATH=$libdir "$scratch/cmake-build/demo_cpp" "$page" "$scratch/cmake-cpp.html" > "$scratch/cmake-cpp.txt" ||
  fail "the CMake-built C++ host failed"
cmp -s "$scratch/expected.html" "$scratch/cmake-cpp.html" || fail "the CMake-built C++ host's output differs"

# With pkg-config.
cc_flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vormik)
# shellcheck disable=SC2086
cc "$VORMIK_SOURCE_DIR/tests/install/demo.c" $cc_flags -o "$scratch/pc-demo"
LD_LIBRARY_PATH=$libdir "$scratch/pc-demo" "$page" "$scratch/pc.html" > "$scratch/pc.txt" ||
  fail "the pkg-config-built host failed"
cmp -s "$scratch/expected.html" "$scratch/pc.html" || fail "the pkg-config-built host's output differs"
c++ -std=c++20 "$VORMIK_SOURCE_DIR/tests/install/demo.cpp" $cc_flags -o "$scratch/pc-demo-cpp"
LD_LIBRARY_PATH=$libdir "$scratch/pc-demo-cpp" "$page" "$scratch/pc-cpp.html" > "$scratch/pc-cpp.txt" ||
  fail "the pkg-config-built C++ host failed"
cmp -s "$scratch/expected.html" "$scratch/pc-cpp.html" || fail "the pkg-config-built C++ host's output differs"
for txt in cmake.txt pc.txt cmake-cpp.txt; do
  cmp -s "$scratch/$txt" "$scratch/pc-cpp.txt" || fail "the hosts print different values ($txt)"
done
grep -qx "marquee 1 charset -\?[0-9]" "$scratch/pc.txt" || fail "unexpected host output: $(cat "$scratch/pc.txt")"
echo "install test passed"
