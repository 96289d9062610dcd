#!/usr/bin/env bash
# The tool is safe with files: it writes nothing through a link planted in
# the output's folder, writes devices, FIFOs and links as what they are,
# keeps a file's owner, group and mode in place, never replaces an input
# that is not asked to be replaced, leaves a file that changed while it was
# worked on, refuses what it cannot read whole, and leaves no temporary file
# behind a killed run for long. Pages are written here; no corpus needed.
set -euo pipefail
: "${VORMIK_TOOL:?}"
tool=$(realpath "$VORMIK_TOOL")
scratch=$(mktemp -d)
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$scratch"

# A page and its marquee result, worked out by hand.
page='<p>a<marquee>b</marquee>c</p>'
filtered='<p>abc</p>'
printf '%s' "$page" > page.html
holds() { [ "$(cat "$1")" = "$2" ]; }

# ---- a link planted at a temporary name is never written through ----------------
# Earlier forms named the temporary file after the output and the process
# number: links at those names for the next few hundred processes.
mkdir planted
printf 'victim' > victim.txt
python3 -c 'import os
for pid in range(os.getpid(), os.getpid() + 400):
    os.symlink(os.path.abspath("victim.txt"), "planted/.out.html.vormik-%d-0" % pid)'
"$tool" marquee page.html planted/out.html
holds victim.txt victim || fail "a link at a temporary name was written through"
holds planted/out.html "$filtered" || fail "the output beside planted links"

# ---- outputs that are not regular files --------------------------------------------
# The system's /dev/stdout as a link of the scratch folder: a tool that
# replaced it would replace this one.
ln -s /proc/self/fd/1 stdout.link
[ "$("$tool" marquee page.html stdout.link | cat)" = "$filtered" ] && [ -L stdout.link ] || fail "/dev/stdout as output"
"$tool" marquee page.html stdout.link > viafd.html
holds viafd.html "$filtered" && [ -L stdout.link ] || fail "/dev/stdout redirected to a file"
mkfifo out.fifo
timeout 20 cat out.fifo > fromfifo.txt &
timeout 20 "$tool" marquee page.html out.fifo || fail "a FIFO as output"
wait
[ -p out.fifo ] && holds fromfifo.txt "$filtered" || fail "the FIFO was replaced or not written"
if [ "$(id -u)" = 0 ]; then
  mknod null.dev c 1 3
  "$tool" marquee page.html null.dev || fail "a character device as output"
  [ -c null.dev ] || fail "the device node was replaced by a file"
fi
printf 'old' > target.html
ln -s target.html link.html
"$tool" marquee page.html link.html
[ -L link.html ] && holds target.html "$filtered" || fail "a link output: the link must stay, its target be written"

# ---- in place: links followed, owner, group and mode kept ------------------------------
printf '%s' "$page" > real.html
ln -s real.html alias.html
"$tool" marquee --in-place alias.html -q
[ -L alias.html ] && holds real.html "$filtered" || fail "in place through a link"
printf '%s' "$page" > owned.html
chmod 640 owned.html
if [ "$(id -u)" = 0 ]; then chown 1234:5678 owned.html; fi
owner=$(stat -c '%u:%g %a' owned.html)
"$tool" marquee --in-place owned.html -q
holds owned.html "$filtered" && [ "$(stat -c '%u:%g %a' owned.html)" = "$owner" ] ||
  fail "in place lost owner, group or mode: $(stat -c '%u:%g %a' owned.html), not $owner"
# The mode is the old file's whatever the umask.
printf '%s' "$page" > open.html
chmod 644 open.html
(umask 077 && "$tool" marquee --in-place open.html -q)
[ "$(stat -c %a open.html)" = 644 ] || fail "in place under umask 077 gave mode $(stat -c %a open.html)"
"$tool" marquee --help > help.txt && grep -q 'other hard links' help.txt || fail "--help says nothing of hard links"
# A private page stays private while its replacement is written: the new
# file is created exclusively, not through a link, with mode 0600.
if command -v strace > /dev/null; then
  printf '%s' "$page" > private.html
  chmod 600 private.html
  # (The leak checker of a sanitizer build cannot run under a tracer.)
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -e trace=openat -o opens.txt "$tool" marquee --in-place private.html -q
  grep -E '\.~vormik\.[A-Za-z0-9]{10}", O_WRONLY\|O_CREAT\|O_EXCL\|O_NOCTTY\|O_NOFOLLOW\|O_CLOEXEC, 0600\)' opens.txt > /dev/null ||
    fail "the temporary file is not created exclusively with the old mode: $(grep -v -E 'lib|/proc|/sys' opens.txt | tail -n 3)"
else
  echo "no strace here: how the temporary file is created is not looked at"
fi

# ---- a file reached by several names is filtered once --------------------------------
# outer-tables takes one level of tables a run: the batch must equal one run.
printf '<table><tr><td><table><tr><td><table><tr><td>x</td></tr></table></td></tr></table></td></tr></table>' > n.html
cp n.html once.html
"$tool" outer-tables once.html once.out
"$tool" outer-tables once.out twice.out
cmp -s once.out twice.out && fail "outer-tables is no test of being run once here"
mkdir dup && cp n.html dup/n.html && ln -s n.html dup/same.html
"$tool" outer-tables --in-place n.html ./n.html "$scratch/n.html" -q -j 1
cmp -s n.html once.out || fail "a file named three ways was filtered more than once"
"$tool" outer-tables --in-place -r dup -q -j 1
cmp -s dup/n.html once.out || fail "a link and its target under -r were filtered more than once"

# ---- an output that is its input is refused without --in-place ---------------------------
mkdir site && printf '%s' "$page" > site/a.html
status=0
"$tool" marquee -r site --out-dir site 2> own.err || status=$?
[ "$status" = 2 ] && holds site/a.html "$page" || fail "--out-dir over the walked folder: status $status"
status=0
"$tool" marquee site/a.html site/a.html 2> own.err || status=$?
[ "$status" = 1 ] && holds site/a.html "$page" && grep -q 'is the input itself' own.err || fail "IN IN"
ln site/a.html hard.html
status=0
"$tool" marquee site/a.html hard.html 2> /dev/null || status=$?
[ "$status" = 1 ] && holds site/a.html "$page" || fail "an output that is a hard link of the input"
# An output folder inside the walked one is never walked into.
"$tool" marquee -r site --out-dir site/out -q
"$tool" marquee -r site --out-dir site/out 2> inside.err
grep -q '^vormik: 1 file,' inside.err && [ ! -e site/out/out ] || fail "the output folder was walked: $(cat inside.err)"

# ---- lost update: a file that changes while it is worked on is left ---------------------
# Five thousand nested marquees take the filter a good while after the read:
# text appended then must not be lost.
python3 -c "import sys; sys.stdout.write('<marquee>' * 5000 + 'x' * 300000 + '</marquee>' * 5000)" > deep.html
cp deep.html deep.orig
touch -a -d 2000-01-01 deep.html
read_at=$(stat -c %X deep.html)
"$tool" marquee --in-place deep.html 2> deep.err & worker=$!
for _ in $(seq 2000); do [ "$(stat -c %X deep.html)" != "$read_at" ] && break; sleep 0.01; done
sleep 0.05
printf 'APPENDED' >> deep.html
status=0
wait "$worker" || status=$?
if [ "$status" = 0 ]; then
  [ "$(tail -c 8 deep.html)" = APPENDED ] || fail "text appended during --in-place was lost"
else
  [ "$status" = 1 ] && grep -q 'changed during the run' deep.err || fail "lost update: status $status, $(cat deep.err)"
  { cat deep.orig; printf 'APPENDED'; } | cmp -s - deep.html || fail "the changed file was not left as it was"
fi

# ---- inputs that cannot be read whole ---------------------------------------------------
mkdir big && printf '%s' "$page" > big/small.html
# 4 GiB - 2 bytes: too large for the filters, refused before any byte is read.
if truncate -s $((4 * 1024 * 1024 * 1024 - 2)) big/huge.html 2> /dev/null; then
  status=0
  timeout 60 "$tool" marquee -r big --out-dir bigout -j 1 2> big.err || status=$?
  [ "$status" = 1 ] && grep -q 'huge.html: too large' big.err && grep -q ' 1 failed' big.err &&
    holds bigout/small.html "$filtered" && [ ! -e bigout/huge.html ] || fail "a too-large file: $(cat big.err)"
  rm big/huge.html
else
  echo "no sparse file of 4 GiB here: the size limit is not tried"
fi
# Memory that runs out fails that file, and the batch goes on. (A sanitizer
# build reserves more address space than any such limit.)
if ! ldd "$tool" | grep -c -E 'libasan|libtsan' > /dev/null && truncate -s 600M big/wide.html; then
  status=0
  (ulimit -v 400000 && "$tool" marquee -r big --out-dir memout -j 1 2> mem.err) || status=$?
  [ "$status" = 1 ] && grep -q 'wide.html: \(not enough memory\|memory ran out\)' mem.err &&
    holds memout/small.html "$filtered" || fail "memory running out: status $status, $(cat mem.err)"
  rm big/wide.html
fi
for special in /dev/zero fifo.html; do
  [ "$special" = fifo.html ] && mkfifo fifo.html
  status=0
  timeout 20 "$tool" marquee "$special" special.out 2> special.err || status=$?
  [ "$status" = 1 ] && grep -q 'not a regular file' special.err && [ ! -e special.out ] ||
    fail "$special as input: status $status, $(cat special.err)"
done

# ---- names: long, with a line end, in NUL-separated lists ---------------------------------
long=$(printf 'n%.0s' $(seq 245)).html
printf '%s' "$page" > "$long"
"$tool" marquee --in-place "$long" -q || fail "a name of 250 bytes in place"
holds "$long" "$filtered" || fail "the long name's result"
mkdir lines && printf '%s' "$page" > "lines/two
lines.html" && printf '%s' "$page" > "lines/back\\slash.html"
"$tool" charset -r lines > lines.txt
[ "$(wc -l < lines.txt)" = 2 ] && grep -q -F 'lines/two\nlines.html	' lines.txt &&
  grep -q -F 'lines/back\\slash.html	' lines.txt || fail "names in lines: $(cat lines.txt)"
"$tool" charset -r lines -0 | tr '\0\n' '#%' | grep -c -F 'lines/two%lines.html	none#' > /dev/null ||
  fail "-0 prints the names as they are"
printf '%s\0' "lines/two
lines.html" "$long" | "$tool" marquee -0 --files-from - --out-dir nullout -q
holds "nullout/lines/two
lines.html" "$filtered" || fail "--files-from with -0"

# ---- whole paths under --out-dir ------------------------------------------------------------
mkdir -p crawl/a crawl/b
printf '%s' "$page" > crawl/a/index.html
printf '%s' "$page" > crawl/b/index.html
printf '%s\n' "$scratch/crawl/a/index.html" "$scratch/crawl/b/index.html" |
  "$tool" marquee --files-from - --out-dir whole -q || fail "absolute paths with the same name were refused"
holds "whole/${scratch#/}/crawl/a/index.html" "$filtered" && holds "whole/${scratch#/}/crawl/b/index.html" "$filtered" ||
  fail "absolute paths do not keep their whole path under --out-dir"
# Several walked folders keep theirs too; one keeps the paths under it.
"$tool" marquee -r crawl/a crawl/b --out-dir roots -q || fail "two walked folders with the same names were refused"
holds roots/crawl/a/index.html "$filtered" && holds roots/crawl/b/index.html "$filtered" ||
  fail "walked folders do not keep their paths under --out-dir"
"$tool" marquee -r crawl --out-dir one -q
holds one/a/index.html "$filtered" || fail "one walked folder: the paths under it"

# ---- walks: variants, globs, an unreadable subfolder ----------------------------------------
mkdir -p walk/utf-8 walk/docs
for name in index.html.ja page.htm.sjis plain.html notes.txt index.html.gz page.html.bak utf-8/u.html docs/d.html; do
  printf '%s' "$page" > "walk/$name"
done
[ "$("$tool" charset -r walk | cut -f1 | sort | tr '\n' ' ')" = \
  "walk/docs/d.html walk/index.html.ja walk/page.htm.sjis walk/plain.html walk/utf-8/u.html " ] ||
  fail "the pages of a walk: $("$tool" charset -r walk | cut -f1 | tr '\n' ' ')"
[ "$("$tool" charset -r walk --exclude '**/utf-8/**' --exclude 'docs/*' | cut -f1 | sort | tr '\n' ' ')" = \
  "walk/index.html.ja walk/page.htm.sjis walk/plain.html " ] || fail "--exclude with **"
[ "$("$tool" charset -r walk --include '*.txt' | wc -l)" = 6 ] || fail "--include adds to the pages"
[ "$("$tool" charset -r walk --include-only --include '**/*.txt' | cut -f1)" = walk/notes.txt ] ||
  fail "--include-only"
mkdir -p shut/closed shut/locked && printf '%s' "$page" > shut/open.html && printf '%s' "$page" > shut/closed/c.html
as_user=()
if [ "$(id -u)" = 0 ]; then
  chmod 777 "$scratch" && chown -R 65534:65534 shut
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 000 shut/closed shut/locked
status=0
"${as_user[@]}" "$tool" marquee -r shut --in-place 2> shut.err || status=$?
[ "$status" = 1 ] && grep -q '^vormik: shut/closed: cannot read the folder' shut.err && holds shut/open.html "$filtered" &&
  grep -q ' 2 failed' shut.err || fail "an unreadable subfolder: status $status, $(cat shut.err)"
status=0
"${as_user[@]}" "$tool" marquee -r shut --out-dir "$scratch/shutout" 2> shut.err || status=$?
[ "$status" = 1 ] && grep -q '^vormik: shut/locked: cannot read the folder' shut.err && [ -f shutout/open.html ] ||
  fail "unreadable subfolders with --out-dir: status $status, $(cat shut.err)"
chmod 755 shut/closed shut/locked

# ---- killed runs: no file is ever partial, and the next run removes what they left -----------
mkdir killed
for i in $(seq 120); do python3 -c "import sys; sys.stdout.write('<p>%d<marquee>m</marquee>' * 2000 % (($i,) * 2000))" > "killed/p$i.html"; done
"$tool" marquee -r killed --out-dir expected -q
(cd killed && sha256sum ./*.html) > before.sum
(cd expected && sha256sum ./*.html) > after.sum
start=$SECONDS
for round in $(seq 12); do
  [ $((SECONDS - start)) -lt 60 ] || break
  "$tool" marquee -r killed --in-place -j 4 -q & victim=$!
  sleep "0.0$((round % 9 + 1))"
  kill -KILL "$victim" 2> /dev/null || true
  wait "$victim" 2> /dev/null || true
  odd=$( (cd killed && sha256sum ./*.html) | awk 'FILENAME != "-" { known[$0] = 1; next } !($0 in known)' before.sum after.sum -)
  [ -z "$odd" ] || fail "round $round: neither the original nor the result: $odd"
  # What a killed run leaves is stale once it is older than a moment.
  find killed -name '.~vormik.*' -exec touch -d '1 minute ago' {} +
done
printf 'mine' > 'killed/.~vormik.notatempfile'
printf 'young' > 'killed/.~vormik.YoungFile0'
"$tool" marquee -r killed --in-place -q
[ "$(find killed -name '.~vormik.*' | sort | tr '\n' ' ')" = "killed/.~vormik.YoungFile0 killed/.~vormik.notatempfile " ] ||
  fail "temporary files left: $(find killed -name '.~vormik.*' | tr '\n' ' ')"
(cd killed && sha256sum -c --quiet ../after.sum) || fail "the run after the kills"
echo "tool files test passed"
