#!/usr/bin/env bash
# The tool on folder trees: --out-dir and --in-place give the same files,
# -j 1 and -j 8 the same trees, a failing file is reported and counted while
# the others go through, `run` equals its steps applied one after another
# through files, and sharded runs together do exactly one unsharded run.
set -euo pipefail
: "${VORMIK_TOOL:?}" "${VORMIK_CORPUS_DIR:?}" "${VORMIK_SOURCE_DIR:?}"
tool=$(realpath "$VORMIK_TOOL")
scratch=$(mktemp -d)
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The trees are copies of corpus folders: without the corpus, skip.
if [ ! -d "$VORMIK_CORPUS_DIR/ja-web" ]; then
  echo "no corpus at $VORMIK_CORPUS_DIR: skipped"
  exit 77
fi
# The steps of the tree runs: those of the main job whose filter works on
# the sample page (a filter that is not built yet fails every page).
steps=""
for step in marquee forms=all end-tags nbsp declare-charset=auto; do
  if "$tool" run --steps "$step" "$VORMIK_SOURCE_DIR/samples/sample.html" - > /dev/null 2>&1; then
    steps=${steps:+$steps,}$step
  fi
done
[ -n "$steps" ] || fail "no filter of the main job works"

# A tree of real pages with subfolders, and a file the walk must leave.
tree=$scratch/tree
mkdir -p "$tree/tables"
# The walk takes content-negotiated variants (index.html.ja) with the pages.
cp -r "$VORMIK_CORPUS_DIR/ja-web/." "$tree/"
cp "$VORMIK_CORPUS_DIR"/tables-forms/*.html "$tree/tables/"
echo "not a page" > "$tree/tables/notes.txt"
pages=$(find "$tree" -type f \( -name '*.html' -o -name '*.htm' -o -name '*.html.ja' \) | wc -l)
[ "$pages" -gt 10 ] || fail "too few pages in the corpus copy"

summary_of() { grep '^vormik: .* files, ' "$1" | tail -n 1; }
count_of() { summary_of "$1" | sed -n "s/.* \([0-9]*\) $2.*/\1/p"; }
files_of() { summary_of "$1" | sed -n 's/^vormik: \([0-9]*\) files.*/\1/p'; }
# An exact count of the closing summary object of --json.
json_of() { tail -n 1 "$1" | sed -n "s/.*\"$2\":\([0-9]*\).*/\1/p"; }

# ---- --out-dir, -j 1 and -j 8 ---------------------------------------------------
"$tool" run --steps "$steps" -r "$tree" --out-dir "$scratch/j1" -j 1 --no-progress --json > "$scratch/j1.json" 2> "$scratch/j1.err" ||
  fail "run -j 1: $(cat "$scratch/j1.err")"
"$tool" run --steps "$steps" -r "$tree" --out-dir "$scratch/j8" -j 8 --no-progress 2> "$scratch/j8.err" ||
  fail "run -j 8: $(cat "$scratch/j8.err")"
diff -r "$scratch/j1" "$scratch/j8" > /dev/null || fail "-j 1 and -j 8 give different trees"
[ "$(files_of "$scratch/j1.err")" = "$pages" ] || fail "summary counts $(files_of "$scratch/j1.err") files, not $pages"
[ "$(find "$scratch/j1" -type f | wc -l)" = "$pages" ] || fail "--out-dir does not hold one file per page"
[ ! -e "$scratch/j1/tables/notes.txt" ] || fail "a file that is no page was taken"
(cd "$tree" && find . -name '*.html' -o -name '*.htm' -o -name '*.html.ja') | while read -r rel; do
  [ -f "$scratch/j1/$rel" ] || fail "relative path not kept: $rel"
done
in_bytes=$(find "$tree" -type f \( -name '*.html' -o -name '*.htm' -o -name '*.html.ja' \) -printf '%s\n' | awk '{s+=$1} END {print s}')
out_bytes=$(find "$scratch/j1" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
[ "$(json_of "$scratch/j1.json" bytes_in)" = "$in_bytes" ] && [ "$(json_of "$scratch/j1.json" bytes_out)" = "$out_bytes" ] ||
  fail "summary bytes: $(tail -n 1 "$scratch/j1.json"), expected $in_bytes in, $out_bytes out"

# --include-only and --exclude pick the files of the walk; --include adds to
# the pages.
"$tool" marquee -r "$tree" --include-only --include 'tables/*' --exclude '*.html' --out-dir "$scratch/globs" -q
[ "$(cd "$scratch/globs" && find . -type f)" = "./tables/notes.txt" ] || fail "--include-only/--exclude"
"$tool" marquee -r "$tree" --include '*.txt' --out-dir "$scratch/globs2" -q
texts=$(find "$tree" -type f -name '*.txt' | wc -l)
[ "$(find "$scratch/globs2" -type f | wc -l)" = $((pages + texts)) ] && [ -f "$scratch/globs2/tables/notes.txt" ] ||
  fail "--include does not add to the pages"

# ---- run equals its steps one after another through files ------------------------
# All five steps of the main job, whether or not each works: run fails where
# a step fails, and writes nothing then.
find "$tree" -type f -name '*.html' | sort | sed -n '1,12p' | while read -r page; do
  cp "$page" "$scratch/step0.html"
  i=0 failed=0
  for step in marquee "forms --kinds all" end-tags nbsp "declare-charset --charset auto"; do
    # shellcheck disable=SC2086
    if ! "$tool" $step "$scratch/step$i.html" "$scratch/step$((i + 1)).html" > /dev/null 2>&1; then failed=1; break; fi
    i=$((i + 1))
  done
  rm -f "$scratch/run.html"
  status=0
  "$tool" run --steps marquee,forms=all,end-tags,nbsp,declare-charset=auto "$page" "$scratch/run.html" \
    2> /dev/null || status=$?
  if [ "$failed" = 1 ]; then
    [ "$status" = 1 ] && [ ! -e "$scratch/run.html" ] || fail "run did not fail where step $((i + 1)) fails on $page"
  else
    [ "$status" = 0 ] && cmp -s "$scratch/run.html" "$scratch/step$i.html" || fail "run differs from its steps on $page"
  fi
done
# The batch gives each file what one file alone gives.
find "$tree" -type f -name '*.html' | sort | sed -n '1,12p' | while read -r page; do
  "$tool" run --steps "$steps" "$page" "$scratch/one.html"
  cmp -s "$scratch/one.html" "$scratch/j1/${page#"$tree"/}" || fail "the batch differs from one file on $page"
done

# ---- --in-place gives what --out-dir gave ----------------------------------------
cp -r "$tree" "$scratch/inplace"
"$tool" run --steps "$steps" -r "$scratch/inplace" --in-place -j 4 -q --no-progress
find "$scratch/inplace" -type f ! -name "*.html" ! -name "*.htm" ! -name "*.html.ja" -delete
diff -r "$scratch/j1" "$scratch/inplace" > /dev/null || fail "--in-place differs from --out-dir"
if ls -a "$scratch/inplace"/*/ | grep -q 'vormik'; then fail "a temporary file was left"; fi

# ---- a failing file is reported and counted, the rest go through -------------------
bad=$scratch/bad
mkdir -p "$bad/sub"
cp "$VORMIK_CORPUS_DIR"/tables-forms/*.html "$bad/"
cp "$VORMIK_SOURCE_DIR/samples/sample.html" "$bad/sub/page.html"
# An unreadable page: permissions keep it closed to a user; root reads
# everything, so there it is a link to a file whose read fails.
if [ "$(id -u)" = 0 ]; then ln -s /proc/self/mem "$bad/unreadable.html"; else
  echo x > "$bad/unreadable.html"; chmod 000 "$bad/unreadable.html"; fi
total=$(find "$bad" \( -type f -o -type l \) -name '*.html' | wc -l)
# An output that cannot be written: a plain file where its folder must go.
mkdir -p "$scratch/badout"
echo x > "$scratch/badout/sub"
status=0
"$tool" marquee -r "$bad" --out-dir "$scratch/badout" -j 3 --no-progress 2> "$scratch/bad.err" || status=$?
[ "$status" = 1 ] || fail "a batch with failures exits $status, not 1"
grep -q "^vormik: $bad/unreadable.html: cannot read" "$scratch/bad.err" || fail "the unreadable file is not reported"
grep -q "^vormik: $bad/sub/page.html: cannot make the folder of" "$scratch/bad.err" ||
  fail "the unwritable output is not reported"
summary_of "$scratch/bad.err" | grep -q " 2 failed," || fail "failures not counted: $(summary_of "$scratch/bad.err")"
[ "$(files_of "$scratch/bad.err")" = "$total" ] || fail "not every file was counted"
for page in "$bad"/*.html; do
  [ "$(basename "$page")" = unreadable.html ] && continue
  expected=$scratch/one.html
  "$tool" marquee "$page" "$expected"
  cmp -s "$expected" "$scratch/badout/$(basename "$page")" || fail "a good file of the failing batch: $page"
done
[ ! -e "$scratch/badout/unreadable.html" ] || fail "a failed file left an output"
# A missing file named in a list fails alone too.
printf '%s\n' "$bad/missing.html" "$bad/sub/page.html" > "$scratch/list.txt"
status=0
"$tool" marquee --files-from "$scratch/list.txt" --out-dir "$scratch/listout" 2> "$scratch/list.err" || status=$?
[ "$status" = 1 ] && grep -q "missing.html: cannot read" "$scratch/list.err" || fail "missing listed file"
[ -f "$scratch/listout/$bad/sub/page.html" ] || [ -f "$scratch/listout/page.html" ] || fail "the listed good file"

# ---- shards -----------------------------------------------------------------------
(cd "$scratch" && find tree -type f \( -name '*.html' -o -name '*.htm' -o -name '*.html.ja' \) | sort -r) > "$scratch/all.txt"
(cd "$scratch" && "$tool" run --steps "$steps" --files-from all.txt --out-dir whole -q)
files=0 bytes_in=0 bytes_out=0
for k in 1 2 3; do
  (cd "$scratch" && "$tool" run --steps "$steps" --files-from - --shard "$k/3" --out-dir "shard$k" --json \
     < all.txt > "shard$k.json" 2> "shard$k.err")
  files=$((files + $(files_of "$scratch/shard$k.err")))
  bytes_in=$((bytes_in + $(json_of "$scratch/shard$k.json" bytes_in)))
  bytes_out=$((bytes_out + $(json_of "$scratch/shard$k.json" bytes_out)))
done
[ "$files" = "$pages" ] || fail "the shards did $files files of $pages"
[ "$bytes_in" = "$in_bytes" ] && [ "$bytes_out" = "$out_bytes" ] || fail "the shards' bytes differ from one run"
dups=$(cd "$scratch" && for k in 1 2 3; do (cd "shard$k" && find . -type f); done | sort | uniq -d)
[ -z "$dups" ] || fail "a file in two shards: $dups"
mkdir "$scratch/joined"
for k in 1 2 3; do cp -r "$scratch/shard$k/." "$scratch/joined/"; done
diff -r "$scratch/whole" "$scratch/joined" > /dev/null || fail "the shards together differ from one run"
diff -r "$scratch/whole/tree" "$scratch/j1" > /dev/null || fail "a listed run differs from a walked one"
echo "tool batch test passed"
