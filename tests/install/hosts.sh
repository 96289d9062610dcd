# Sourced by the tests of an installed VORMIK (a `cmake --install` prefix,
# an unpacked Debian package).
#
# check_hosts PREFIX LIBDIR PAGE EXPECTED SCRATCH: builds the C host
# (demo.c) and the C++ host (demo.cpp) against the VORMIK installed at
# PREFIX, with its CMake package and with pkg-config, runs the four of them
# on PAGE with LIBDIR as their library path, and checks that each writes
# EXPECTED and that they print the same values. Calls `fail` (the caller's)
# on the first difference.
check_hosts() {
  local prefix=$1 libdir=$2 page=$3 expected=$4 scratch=$5
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$scratch/hosts"
  cmake -S "$here" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ||
    fail "the CMake package does not configure the hosts"
  cmake --build "$scratch/cmake-build" >/dev/null || fail "the hosts do not build with the CMake package"
  cp "$scratch/cmake-build/demo" "$scratch/hosts/cmake-c"
  cp "$scratch/cmake-build/demo_cpp" "$scratch/hosts/cmake-cpp"

  local flags
  flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vormik) || fail "pkg-config does not find vormik"
  # shellcheck disable=SC2086
  cc "$here/demo.c" $flags -o "$scratch/hosts/pc-c" || fail "the C host does not build with pkg-config"
  # shellcheck disable=SC2086
  c++ -std=c++20 "$here/demo.cpp" $flags -o "$scratch/hosts/pc-cpp" || fail "the C++ host does not build with pkg-config"

  local host
  for host in cmake-c cmake-cpp pc-c pc-cpp; do
    LD_LIBRARY_PATH=$libdir "$scratch/hosts/$host" "$page" "$scratch/$host.html" > "$scratch/$host.txt" ||
      fail "the $host host failed"
    cmp -s "$expected" "$scratch/$host.html" || fail "the $host host's output differs from the tool's"
    cmp -s "$scratch/cmake-c.txt" "$scratch/$host.txt" || fail "the $host host prints other values than the C host"
  done
  grep -qx "marquee 1 charset -\?[0-9]" "$scratch/pc-c.txt" || fail "unexpected host output: $(cat "$scratch/pc-c.txt")"
}
