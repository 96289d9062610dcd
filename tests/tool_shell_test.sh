#!/usr/bin/env bash
# The completions of bash, zsh and fish and the man page are made from the
# tool's own command table and help, and `cmake --install` puts them where
# the shells and man look; bash completes commands and each command's
# options with them.
set -euo pipefail
: "${VORMIK_TOOL:?}" "${VORMIK_BUILD_DIR:?}"
tool=$(realpath "$VORMIK_TOOL")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$tool" --completions bash > "$scratch/vormik.bash"
bash -n "$scratch/vormik.bash" || fail "the bash completion does not parse"
# shellcheck disable=SC1091
. "$scratch/vormik.bash"
completes() {  # WORDS... -> what bash offers for the last word
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vormik
  ((${#COMPREPLY[@]})) || return 0
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
[ "$(completes vormik marq)" = "marquee " ] || fail "command: $(completes vormik marq)"
[ "$(completes vormik help decl)" = "declare-charset " ] || fail "help command: $(completes vormik help decl)"
[ "$(completes vormik marquee --dry)" = "--dry-run " ] || fail "option: $(completes vormik marquee --dry)"
[ "$(completes vormik run --st)" = "--steps " ] || fail "run's option: $(completes vormik run --st)"
[ "$(completes vormik br --mar)" = "--marker " ] || fail "br's option: $(completes vormik br --mar)"
[ "$(completes vormik charset --out)" = "" ] || fail "charset offers --out-dir"
mkdir "$scratch/folder"
touch "$scratch/file"
[ "$(completes vormik marquee --out-dir "$scratch/f")" = "$scratch/folder " ] || fail "--out-dir offers files"
for shell in zsh fish; do
  "$tool" --completions "$shell" > "$scratch/$shell" || fail "no $shell completion"
  grep -q "declare-charset" "$scratch/$shell" || fail "the $shell completion lacks a command"
  if command -v "$shell" > /dev/null; then "$shell" -n "$scratch/$shell" || fail "the $shell completion does not parse"; fi
done
"$tool" --completions tcsh > /dev/null 2>&1 && fail "a shell without completions is accepted"

# The installed files are those the tool makes.
prefix=$scratch/prefix
cmake --install "$VORMIK_BUILD_DIR" --prefix "$prefix" > /dev/null
cmp -s "$prefix/share/bash-completion/completions/vormik" "$scratch/vormik.bash" || fail "bash completion not installed"
cmp -s "$prefix/share/zsh/vendor-completions/_vormik" "$scratch/zsh" || fail "zsh completion not installed"
cmp -s "$prefix/share/fish/vendor_completions.d/vormik.fish" "$scratch/fish" || fail "fish completion not installed"
if command -v help2man > /dev/null; then
  page=$prefix/share/man/man1/vormik.1
  [ -f "$page" ] || fail "no man page installed"
  for command in marquee declare-charset run; do
    grep -q "^\.SS $command\$" "$page" || fail "the man page lacks $command"
  done
  grep -q "vormik run --steps" "$page" || fail "the man page lacks the examples"
fi
echo "tool shell test passed"
