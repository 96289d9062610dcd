#!/usr/bin/env bash
# The tool's encoding commands as a user runs them: `charset --guess` prints
# each page's encoding and how it was found, `declare-charset --charset guess`
# declares what the guess found and leaves alone a page where it found none,
# `utf8` refuses a page with the offset of its first bad byte (or writes
# U+FFFD with --lossy), and `utf8 -r` turns the Japanese folders of the corpus
# into valid UTF-8 pages that declare UTF-8.
set -euo pipefail
: "${VORMIK_TOOL:?}"
tool=$(realpath "$VORMIK_TOOL")
corpus=${VORMIK_CORPUS_DIR:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# こんにちは in EUC-JP (JIS X 0208 0x2433 0x2473 0x244B 0x2441 0x244F + 0x8080)
# and in Shift_JIS.
hello_euc='\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf'
hello_sjis='\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd'
printf "<html><head><title>t</title></head><body><p>$hello_euc</p></body></html>\n" > "$scratch/euc.html"
printf "<html><head><meta charset=\"EUC-JP\"></head><body><p>$hello_sjis</p></body></html>\n" > "$scratch/wrong.html"
printf '<html><head><title>t</title></head><body><p>caf\xe9</p></body></html>\n' > "$scratch/latin.html"

# ---- charset --guess ------------------------------------------------------------
out=$("$tool" charset --guess --no-progress "$scratch/euc.html" "$scratch/wrong.html" "$scratch/latin.html")
grep -qxF "$scratch/euc.html	euc-jp (from the bytes)" <<<"$out" || fail "euc.html: $out"
grep -qxF "$scratch/wrong.html	shift_jis (from the bytes, which contradict the declared euc-jp)" <<<"$out" ||
  fail "wrong.html: $out"
grep -qxF "$scratch/latin.html	none (the bytes fit no candidate)" <<<"$out" || fail "latin.html: $out"

# ---- declare-charset --charset guess ----------------------------------------------
"$tool" declare-charset --charset guess "$scratch/euc.html" "$scratch/euc-declared.html"
grep -qF '<HEAD><META HTTP-EQUIV=Content-Type content="text/html; charset=EUC-JP"><title>' "$scratch/euc-declared.html" ||
  fail "declare-charset=guess did not declare EUC-JP"
"$tool" run --steps declare-charset=guess "$scratch/latin.html" "$scratch/latin-out.html"
cmp -s "$scratch/latin.html" "$scratch/latin-out.html" || fail "a page where the guess found nothing was changed"

# ---- utf8: a refusal with its offset, --lossy ---------------------------------------
# é (0xE9) stands at offset 47: 44 bytes of markup and "caf" before it.
if "$tool" utf8 --from utf-8 "$scratch/latin.html" "$scratch/latin-utf8.html" 2> "$scratch/err"; then
  fail "a byte that does not decode was not refused"
fi
grep -qF "offset 47" "$scratch/err" || fail "the refusal does not give the offset: $(cat "$scratch/err")"
[ ! -e "$scratch/latin-utf8.html" ] || fail "a refused page was written"
"$tool" utf8 --from utf-8 --lossy "$scratch/latin.html" "$scratch/latin-utf8.html" > "$scratch/said"
grep -qF "1 bytes written as U+FFFD" "$scratch/said" || fail "--lossy did not count: $(cat "$scratch/said")"
grep -qF $'caf\xef\xbf\xbd' "$scratch/latin-utf8.html" || fail "--lossy did not write U+FFFD"

# ---- utf8 -r over the Japanese folders of the corpus ----------------------------------
if [ -z "$corpus" ] || [ ! -d "$corpus/ja-web" ]; then
  echo "no corpus: the folder run is skipped"
  exit 0
fi
"$tool" utf8 -r "$corpus/ja-web" --out-dir "$scratch/utf8" --no-progress -q
python3 - "$corpus/ja-web" "$scratch/utf8" <<'PY'
import os, re, sys
source, converted = sys.argv[1], sys.argv[2]
pages = [os.path.relpath(os.path.join(r, f), source) for r, _, fs in os.walk(source) for f in fs
         if f.endswith((".html", ".htm", ".xhtml", ".shtml"))]
declares = re.compile(rb"(charset|encoding)\s*=\s*[\"']?\s*utf-8", re.I)
for page in pages:
    data = open(os.path.join(converted, page), "rb").read()
    data.decode("utf-8")
    if not declares.search(data):
        sys.exit(f"FAIL: {page} does not declare UTF-8")
print(f"{len(pages)} pages in UTF-8, each declaring it")
PY
