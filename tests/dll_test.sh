#!/usr/bin/env bash
# VORMIK.dll against the native library.
#
# Builds the DLL and its hosts with the mingw cross compiler, checks the
# file (PE32 for i386, the export table exactly the list, imports from system
# DLLs only, the import library), then runs the host under Wine and its
# native twin on libvormik.so with the same calls on the fixtures and every
# page of the corpus, one export at a time, and compares every result and
# every output byte. Fails on the first difference.
#
# Environment (ctest sets it): VORMIK_BUILD_DIR, VORMIK_SOURCE_DIR,
# VORMIK_CORPUS_DIR, VORMIK_LIBRARY. Skips (77) in a sanitizer build: the
# DLL is the same code, built by another compiler, and the release build
# runs this test.
set -euo pipefail

build=${VORMIK_BUILD_DIR:?}
source_dir=${VORMIK_SOURCE_DIR:?}
corpus=${VORMIK_CORPUS_DIR:?}
library=${VORMIK_LIBRARY:?}

if grep -q '^VORMIK_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "skipped: sanitizer build (the release build runs the DLL comparison)"
  exit 77
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

if ! command -v i686-w64-mingw32-g++ >/dev/null || ! command -v wine >/dev/null; then
  [ "$(id -u)" = 0 ] || fail "the mingw cross compiler or Wine is missing: run scripts/install-windows-deps.sh as root"
  bash "$source_dir/scripts/install-windows-deps.sh"
fi

win=$build/win32
bash "$source_dir/scripts/build-dll.sh" "$win" >/dev/null
dll=$win/VORMIK.dll
implib=$win/VORMIK.lib
host=$win/vormik_host.exe
link_check=$win/vormik_link_check.exe
twin=$build/tests/windows/vormik_host_native
[ -x "$twin" ] || fail "the native host $twin is not built"

# ---- the file ------------------------------------------------------------------
header=$(i686-w64-mingw32-objdump -f "$dll")
grep -q 'file format pei-i386' <<<"$header" || fail "$dll is not PE32 for i386: $header"
grep -q 'architecture: i386' <<<"$header" || fail "$dll is not for i386"
private=$(i686-w64-mingw32-objdump -p "$dll")
grep -q 'Magic.*010b.*PE32' <<<"$private" || fail "$dll is not a PE32 image"

# The export table: exactly the names of the list, nothing else.
expected_exports=$(cat "$VORMIK_SOURCE_DIR/tests/export_names.txt")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" | sed -n 's/^\s*\[ *[0-9]*\] //p' | LC_ALL=C sort)
if [ "$exports" != "$(LC_ALL=C sort <<<"$expected_exports")" ]; then
  diff <(LC_ALL=C sort <<<"$expected_exports") <(echo "$exports") >&2 || true
  fail "the export table of $dll is not the list (< expected, > found)"
fi

# The DLL is stripped; the frame's objects it is linked from show that the
# fault seam, compiled into test builds alone, is not in it.
frame_objects=$(find "$win/CMakeFiles/vormik_frame.dir" -name '*.obj')
[ -n "$frame_objects" ] || fail "no objects of the frame in $win/CMakeFiles/vormik_frame.dir"
# shellcheck disable=SC2086
frame_symbols=$(i686-w64-mingw32-nm -C --defined-only $frame_objects)
grep -q 'vormik::platform::OpenFile(' <<<"$frame_symbols" || fail "the frame's objects lack vormik::platform::OpenFile"
if grep -E 'vormik::platform::(InstallFaultPlan|CurrentCounts|ResetPeakBytes)\(' <<<"$frame_symbols" >&2; then
  fail "the frame linked into $dll holds the test seam"
fi

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$private")
while read -r name; do
  case ${name,,} in
    kernel32.dll | msvcrt.dll) ;;
    *) fail "$dll imports $name: only system DLLs may be imported (the runtimes are linked in)" ;;
  esac
done <<<"$imports"

# The import library offers each stdcall export under its "@N" name.
symbols=$(i686-w64-mingw32-nm "$implib")
for name in fHtmlDeleteMarqueeTag@16 fHtmlDeleteImgTag@24 fHtmlChangeBR@20 fHtmlDeleteSelectCommentData@32 \
            fHtmlGetCharset@4 fCheckOfficeApp@4; do
  grep -q " T _$name\$" <<<"$symbols" || fail "$implib lacks _$name"
done
grep -q ' T ?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z$' <<<"$symbols" || fail "$implib lacks the union export"

# ---- Wine ------------------------------------------------------------------------
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 300 wineboot --init >/dev/null 2>&1 || fail "wineboot could not set up $WINEPREFIX"
fi
timeout 60 wineserver --persistent=60 >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
run_wine() { timeout 600 wine "$@"; }

work=$build/dll-test
rm -rf "$work"
mkdir -p "$work/fixtures/a folder"

# Fixtures: the edges of loading and saving, the bundled sample, the tests'
# own fixture files, and every file of the corpus.
fixtures=$work/fixtures
: >"$fixtures/empty.html"
printf '<html><marquee>x</marquee></html>' >"$fixtures/no-line-end.html"
printf '<html><br><marquee>x</marquee></html>\0' >"$fixtures/ends-in-one-zero.html"
printf '<html><br></html>\0\0' >"$fixtures/ends-in-two-zeros.html"
printf '<\0h\0t\0m\0l\0>\0<\0/\0h\0t\0m\0l\0>\0' >"$fixtures/utf-16.html"
printf '<HTML><BODY><TABLE BORDER=0><TR><TD COLSPAN=3>a<BR><BR>\r\n<Br />b&nbsp;c</TD></TR></TABLE>' \
  >"$fixtures/a page with spaces.html"
printf '<html><head><meta charset="utf-8"></head><body><a href="x.html">x</a><img src="logo.png"></body></html>' \
  >"$fixtures/a folder/utf-8.html"
{
  find "$fixtures" -type f | LC_ALL=C sort
  echo "$fixtures/missing.html"
  echo "$fixtures/a folder"
  find "$source_dir/samples" -type f | LC_ALL=C sort
  if [ -d "$source_dir/tests/fixtures" ]; then find "$source_dir/tests/fixtures" -type f | LC_ALL=C sort; fi
  if [ -d "$corpus" ]; then find "$corpus" -type f | LC_ALL=C sort; fi
} >"$work/inputs.txt"
# Without a corpus beside the checkout the fixtures and samples alone are
# compared; a corpus that is there must be there whole.
if [ ! -d "$corpus" ]; then
  echo "no corpus at $corpus: comparing the fixtures and samples only"
elif [ "$(grep -c "^$corpus/" "$work/inputs.txt")" -le 100 ]; then
  fail "the corpus at $corpus is incomplete"
fi

# The stack check itself: wrong signatures must be caught.
run_wine "$host" selfcheck "$dll" "$fixtures/missing.html" >/dev/null 2>&1 || fail "the host's stack check did not catch a wrong signature"

# A host linked with the import library and the C header.
linked=$(cd "$work" && run_wine "$link_check" 'fixtures\no-line-end.html' 'linked.html' 'fixtures\a folder\utf-8.html') ||
  fail "the host linked with $implib did not run (exit $?)"
linked=${linked%$'\r'}
[ "$linked" = "1 0 -1" ] || fail "the host linked with $implib gave \"$linked\", not \"1 0 -1\""

mapfile -t names < <(grep -o '{"[^"]*", k[A-Z][a-z]*}' "$source_dir/tests/windows/host.c" | cut -d'"' -f2)
[ "${#names[@]}" = 19 ] || fail "the host declares ${#names[@]} exports, not 19"
# VORMIK_DLL_TEST_ONLY="name ..." narrows the comparison to those exports.
if [ -n "${VORMIK_DLL_TEST_ONLY:-}" ]; then read -r -a names <<<"$VORMIK_DLL_TEST_ONLY"; fi

# Compares the native run in $work/native with the Windows run in
# $work/windows: every results.txt line and every output file, in order.
compare() {  # what was run
  local only out id line
  only=$(comm -3 <(cd "$work/native" && find . -type f | LC_ALL=C sort) <(cd "$work/windows" && find . -type f | LC_ALL=C sort))
  [ -z "$only" ] || fail "$1: the output files differ in presence (left native only, right Windows only): $only"
  while read -r out; do
    cmp -s "$work/native/$out" "$work/windows/$out" && continue
    if [ "$(basename "$out")" = results.txt ]; then
      line=$({ cmp "$work/native/$out" "$work/windows/$out" || true; } | sed -n 's/.* line \([0-9]*\).*/\1/p')
      echo "native:  $(sed -n "${line}p" "$work/native/$out")" >&2
      echo "windows: $(sed -n "${line}p" "$work/windows/$out")" >&2
      fail "$1: VORMIK.dll gives another result than the native library"
    fi
    id=$(basename "$out" .out)
    echo "call: $(grep "^$id " "$work/native/$(dirname "$out")/results.txt")" >&2
    cmp "$work/native/$out" "$work/windows/$out" >&2 || true
    fail "$1: VORMIK.dll writes other bytes than the native library"
  done < <(cd "$work/native" && find . -type f | LC_ALL=C sort)
}

fresh() { rm -rf "$work/native" "$work/windows" && mkdir -p "$work/native" "$work/windows"; }

start=$(date +%s)
calls=0
for name in "${names[@]}"; do
  fresh
  "$twin" run "$library" "$name" "$work/inputs.txt" "$work/native" || fail "the native host failed on $name"
  run_wine "$host" run "$dll" "$name" "$work/inputs.txt" "$work/windows" ||
    fail "the Windows host failed on $name (exit $?; 3 is a stack mismatch)"
  compare "$name"
  n=$(wc -l <"$work/native/results.txt")
  calls=$((calls + n))
  echo "$name: $n calls, same results and bytes"
done

# Four threads at once, each on its own files: the document buffers are per
# thread in the DLL too.
for name in fHtmlDeleteMarqueeTag fHtmlLeaveImgSrc; do
  fresh
  mkdir -p "$work"/native/t{0,1,2,3} "$work"/windows/t{0,1,2,3}
  "$twin" threads "$library" "$name" "$work/inputs.txt" "$work/native" || fail "the native host failed on $name in threads"
  run_wine "$host" threads "$dll" "$name" "$work/inputs.txt" "$work/windows" ||
    fail "the Windows host failed on $name in threads (exit $?)"
  compare "$name on four threads"
  for t in 1 2 3; do
    diff -rq "$work/native/t0" "$work/native/t$t" >/dev/null || fail "$name: the native threads disagree"
  done
  echo "$name: four threads at once, same results and bytes"
done
fresh
rm -rf "$work/native" "$work/windows"
echo "VORMIK.dll under Wine: $calls calls on $(wc -l <"$work/inputs.txt") inputs, all as the native library," \
     "in $(($(date +%s) - start)) s"
