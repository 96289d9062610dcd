#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in the build folder gives
# vormik_VERSION_ARCH.deb with the library, the headers, the tool, the CMake
# and pkg-config files; apt-get accepts it (a simulated install: the machine
# is left alone), and unpacked into a scratch root its tool runs and a C and
# a C++ program build against it both ways and run. Only the release build
# packs: a sanitizer build would pack its sanitizer libraries.
set -euo pipefail
: "${VORMIK_BUILD_DIR:?}" "${VORMIK_SOURCE_DIR:?}"
fail() { echo "FAIL: $*" >&2; exit 1; }
cache=$VORMIK_BUILD_DIR/CMakeCache.txt
if grep -qE '^VORMIK_(SANITIZE|TSAN|FUZZ):BOOL=ON' "$cache"; then
  echo "skip: the Debian package is packed from the release build only"; exit 77
fi
command -v dpkg-deb >/dev/null || { echo "skip: no dpkg-deb on this machine"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$VORMIK_BUILD_DIR/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null || fail "cpack failed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
deb=$scratch/pkg/vormik_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch/pkg")"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/bin/vormik usr/include/vormik.h usr/include/vormik_union.h usr/include/vormik.hpp \
         usr/lib/libvormik.so.0 usr/lib/pkgconfig/vormik.pc usr/lib/cmake/vormik/vormikConfig.cmake; do
  grep -qx "\./$f" <<<"$listing" || fail "not in the package: $f"
done
if [ -f "$VORMIK_BUILD_DIR/tool/vormik.1" ]; then
  grep -qx './usr/share/man/man1/vormik.1' <<<"$listing" || fail "the manual page is not in the package"
fi
# The package's own loader cache entry: ldconfig after install and removal.
dpkg-deb -e "$deb" "$scratch/control"
grep -q ldconfig "$scratch/control/postinst" || fail "the package does not run ldconfig"

# apt-get resolves its dependencies from this machine's archives.
if command -v apt-get >/dev/null; then
  (cd "$scratch/pkg" && apt-get install -s "./$(basename "$deb")") > "$scratch/apt.txt" 2>&1 ||
    { cat "$scratch/apt.txt"; fail "apt-get would not install the package"; }
  grep -q '^Inst vormik ' "$scratch/apt.txt" || { cat "$scratch/apt.txt"; fail "apt-get plans no install of vormik"; }
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"
page=$VORMIK_SOURCE_DIR/samples/sample.html
"$VORMIK_TOOL" marquee "$page" "$scratch/expected.html"
# The packed tool finds the packed library by its run path.
env -u LD_LIBRARY_PATH "$root/usr/bin/vormik" marquee "$page" "$scratch/packed.html" || fail "the packed tool does not run"
cmp -s "$scratch/expected.html" "$scratch/packed.html" || fail "the packed tool writes other bytes than the built one"
. "$VORMIK_SOURCE_DIR/tests/install/hosts.sh"
check_hosts "$root/usr" "$root/usr/lib" "$page" "$scratch/expected.html" "$scratch"
echo "Debian package test passed: $(basename "$deb")"
