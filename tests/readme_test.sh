#!/usr/bin/env bash
# The README as a new user follows it: in a fresh copy of the checkout, with
# none of the test environment's variables, runs word for word the fenced
# blocks of its sections "Two commands" (the demo, the tool on PATH),
# "Calling the library from C", "From C++" and "From Python", in their
# order: ```sh blocks run in one shell, ```c and ```cpp blocks are saved as
# demo.c and demo.cpp, ```python blocks run in the virtual environment that
# the Python section makes. Then checks what they left behind. It builds its
# own copy, so it runs in the release build's test run only.
set -euo pipefail
: "${VORMIK_BUILD_DIR:?}" "${VORMIK_SOURCE_DIR:?}"
fail() { echo "FAIL: $*" >&2; exit 1; }
if grep -qE '^VORMIK_(SANITIZE|TSAN|FUZZ):BOOL=ON' "$VORMIK_BUILD_DIR/CMakeCache.txt"; then
  echo "skip: the README is followed once, in the release build's test run"; exit 77
fi
src=$VORMIK_SOURCE_DIR
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clone=$scratch/clone
mkdir "$clone"
# The files of a fresh clone: those git tracks, and new ones it does not ignore.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    (cd "$src" && tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$clone"
else
  (cd "$src" && tar --exclude=./build --exclude=./.venv -cf - .) | tar -xf - -C "$clone"
fi

# The README's blocks as one script.
python3 - "$clone/README.md" "$scratch/readme.sh" <<'PY'
import re
import sys

SECTIONS = ["Two commands", "Calling the library from C", "From C++", "From Python"]
FILES = {"c": "demo.c", "cpp": "demo.cpp"}
text = open(sys.argv[1]).read()
parts = {m.group(1): m.group(2) for m in re.finditer(r"^## (.+?)\n(.*?)(?=^## |\Z)", text, re.S | re.M)}
script = ["set -euo pipefail"]
for section in SECTIONS:
    if section not in parts:
        sys.exit("README has no section %r" % section)
    script.append("echo '== README: %s'" % section)
    blocks = re.findall(r"^```(\w+)\n(.*?)^```$", parts[section], re.S | re.M)
    if not blocks:
        sys.exit("README section %r has no block to run" % section)
    for language, body in blocks:
        if language == "sh":
            script.append(body)
        elif language in FILES:
            script.append("cat > %s <<'VORMIK_README_BLOCK'\n%sVORMIK_README_BLOCK" % (FILES[language], body))
        elif language == "python":
            script.append(".venv/bin/python - <<'VORMIK_README_BLOCK'\n%sVORMIK_README_BLOCK" % body)
        else:
            sys.exit("README section %r: a block in %r, which this test cannot run" % (section, language))
open(sys.argv[2], "w").write("\n".join(script) + "\n")
PY

# A new user's shell: none of the variables that ctest gives its tests.
(cd "$clone" && env -u VORMIK_LIBRARY -u VORMIK_TOOL -u VORMIK_CORPUS_DIR -u VORMIK_BUILD_DIR \
   -u VORMIK_SOURCE_DIR -u LD_LIBRARY_PATH CMAKE_BUILD_PARALLEL_LEVEL="${VORMIK_JOBS:-4}" \
   bash "$scratch/readme.sh") > "$scratch/out.txt" 2>&1 || { cat "$scratch/out.txt"; fail "a README block failed"; }

# What the blocks promise.
[ -x "$clone/build/release/tool/vormik" ] || fail "the demo left no tool at build/release/tool/vormik"
[ -d "$clone/build/sample-out/site" ] || fail "the demo left no results under build/sample-out"
"$clone/build/release/tool/vormik" marquee "$clone/samples/sample.html" "$scratch/expected.html"
cmp -s "$scratch/expected.html" "$clone/build/sample-clean.html" || fail "the C example wrote other bytes than the tool"
grep -qx 1 "$scratch/out.txt" || fail "the C example did not print 1"
grep -qE '^written 1, [0-9]+ bytes, charset -?[0-9]$' "$scratch/out.txt" || fail "the C++ example printed no result"
grep -qxE 'shift_jis|iso-2022-jp|euc-jp|utf-8|None' "$scratch/out.txt" || fail "the Python example printed no charset"
[ -f "$clone/.venv/lib/python3"*/site-packages/vormik/libvormik.so ] || fail "the Python install packaged no library"
# The install wrote nothing into the package's folder.
for left in python/build python/vormik.egg-info python/vormik/libvormik.so; do
  [ ! -e "$clone/$left" ] || fail "the Python install left $left in the checkout"
done
echo "README test passed"
