#!/usr/bin/env bash
# The shared library as a host in another language sees it: its export list,
# and fHtmlDeleteMarqueeTag called by name from Python on the corpus pages,
# checked against an independent reading of the marquee rules.
set -euo pipefail
lib=${VORMIK_LIBRARY:?}
here=$(cd "$(dirname "$0")" && pwd)

# The exports of the DLL's table, the in-memory entry of the native library,
# and the C++ interface of vormik.hpp (each of its calls, nothing else).
expected=$(cat "$here/export_names.txt"; printf '%s\n' vormik_filter vormik_run_steps vormik_free vormik_marker_alphabet vormik_words \
           vormik_parse_steps vormik_list_items vormik_unescape vormik_run_steps_fd vormik_filter_held \
           vormik_held_output vormik_release_held)
symbols=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWw]$/ {print $3}')
actual=$(grep -v '^_Z' <<<"$symbols" | LC_ALL=C sort)
if [ "$actual" != "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ]; then
  echo "export list differs:"; diff <(printf '%s\n' "$expected" | LC_ALL=C sort) <(printf '%s\n' "$actual") || true
  exit 1
fi
# vormik.hpp declares its calls at the start of a line: TYPE NAME(... (the
# type may be "const char*").
declared=$(grep -oE '^([A-Za-z][A-Za-z0-9_:<>]*[*&]? )+[A-Za-z0-9_]+\(' "$VORMIK_SOURCE_DIR/include/vormik.hpp" |
           sed -E 's/^.* ([A-Za-z0-9_]+)\($/vormik::\1/' | LC_ALL=C sort -u)
# Weak instantiations of the standard library's own templates (a build
# without inlining leaves some out of line) are no interface of ours.
weak_std=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[Ww]$/ {print $3}' | c++filt | grep -E '^([^ (]+ )?std::' || true)
cxx=$( (grep '^_Z' <<<"$symbols" || true) | c++filt | (grep -vxF -f <(printf '%s\n' "$weak_std") || true) |
      sed -e 's/(.*//' -e 's/\[abi:[a-z0-9]*\]//' | LC_ALL=C sort)
if [ "$cxx" != "$declared" ]; then
  echo "C++ exports differ from vormik.hpp's calls:"; diff <(printf '%s\n' "$declared") <(printf '%s\n' "$cxx") || true
  exit 1
fi
echo "export list: the 19 exports, the in-memory entry and vormik.hpp's calls, nothing else"

# The fault seam is compiled into test builds alone: the library holds none
# of its code, not even hidden. Its own symbol table must show the frame's
# calls (a stripped library would pass the check without proving anything).
# FaultPlanInstalled stays, as the constant false of a build without the
# seam (out of line where nothing is inlined).
internal=$(nm -C --defined-only "$lib" | sed 's/^[0-9a-f]* . //')
grep -qx 'vormik::platform::OpenFile(char const\*, vormik::platform::OpenMode, bool\*)' <<<"$internal" ||
  { echo "the symbol table of $lib lacks vormik::platform::OpenFile: cannot tell whether the seam is in"; exit 1; }
seam=$(grep -E '^vormik::platform::(InstallFaultPlan|ClearFaultPlan|CurrentCounts|ResetPeakBytes)\(' \
       <<<"$internal" || true)
[ -z "$seam" ] || { echo "the shipped library holds the test seam:"; echo "$seam"; exit 1; }
echo "no test seam in the shipped library"

# A library built with the sanitizers needs their runtimes loaded first in a
# program that was not.
. "$here/sanitizer_runtime.sh"
preload_sanitizer_runtimes "$lib" || true

python3 "$here/marquee_reference.py" "$lib" "${VORMIK_CORPUS_DIR:-}"

# A C program built against the header and linked to the library, calling an
# export and the union (vormik_union.h finds it by its decorated name).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/host.c" <<'C'
#include <stdio.h>
#include <string.h>
#include "vormik_union.h"
int main(int argc, char** argv) {
  FolderFileName first, second;
  (void)argc;
  if (fHtmlDeleteMarqueeTag(argv[1], argv[2], 0, 0) != 1) return 1;
  memset(&first, 0, sizeof first);
  memset(&second, 0, sizeof second);
  strcpy(first.path, argv[2]);
  strcpy(second.path, argv[3]);
  return (int)fHtmlUnionHtml(&first, &second, 0, 0);
}
C
cc -std=c99 -Wall -Wextra -Werror -I"$VORMIK_SOURCE_DIR/include" "$work/host.c" -o "$work/host" \
   -L"$(dirname "$lib")" -l:"$(basename "$lib")" -Wl,-rpath,"$(dirname "$lib")"
printf 'a<marquee>b</marquee>c' > "$work/in.html"
printf '<html><head></head><body>x</body></html>' > "$work/second.html"
"$work/host" "$work/in.html" "$work/out.html" "$work/second.html"
[ "$(head -c 3 "$work/out.html")" = "abc" ] || { echo "C host: wrong output"; exit 1; }
echo "C host: built against vormik.h, called by name"
