# Sourced by the script tests whose programs load the library without being
# built with the sanitizers themselves.
#
# preload_sanitizer_runtimes LIBRARY: when LIBRARY was built with the address
# sanitizer, loads its runtimes first in every program started from here on
# (leak reports off: those programs are not ours) and returns 0; returns 1
# for an ordinary library.
preload_sanitizer_runtimes() {
  # The whole listing is read before it is searched: a search that stopped at
  # the first match could end the listing early and fail the pipe.
  local listing
  listing=$(ldd "$1")
  case $listing in
    *libasan*) ;;
    *) return 1 ;;
  esac
  export LD_PRELOAD="$(cc -print-file-name=libasan.so) $(cc -print-file-name=libubsan.so)"
  export ASAN_OPTIONS=detect_leaks=0
}
