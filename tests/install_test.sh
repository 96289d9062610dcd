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

. "$VORMIK_SOURCE_DIR/tests/install/hosts.sh"
check_hosts "$prefix" "$libdir" "$page" "$scratch/expected.html" "$scratch"
echo "install test passed"
