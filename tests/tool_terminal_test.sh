#!/usr/bin/env bash
# The tool on a terminal (a pseudo-terminal): the progress bar is drawn and
# cleared, also when Ctrl-C stops a batch; --diff is coloured on a terminal
# unless NO_COLOR is set or --color=never is given, and plain into a pipe.
set -euo pipefail
: "${VORMIK_TOOL:?}"
tool=$(realpath "$VORMIK_TOOL")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
command -v python3 > /dev/null || { echo "no python3: skipped"; exit 77; }

printf '<p><marquee>x</marquee></p>\n' > "$scratch/a.html"
printf '<p>y</p>\n' > "$scratch/b.html"

# Runs a command on a pseudo-terminal and prints all it wrote there, bytes
# as Python's repr shows them. With "--interrupt", the signal of Ctrl-C goes
# to its process group once the progress bar shows (sent, not typed: a typed
# Ctrl-C also flushes the terminal's output queue, at a moment of its own).
cat > "$scratch/on_terminal.py" <<'PY'
import os, pty, select, signal, sys, time

interrupt = sys.argv[1] == "--interrupt"
argv = sys.argv[2:] if interrupt else sys.argv[1:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(argv[0], argv)
seen = b""
deadline = time.time() + 20
typed = False
while time.time() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.1)
    if ready:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    if interrupt and not typed and b" files " in seen:
        os.killpg(pid, signal.SIGINT)
        typed = True
_, status = os.waitpid(pid, 0)
print(repr(seen))
print("signal %d" % os.WTERMSIG(status) if os.WIFSIGNALED(status) else "status %d" % os.WEXITSTATUS(status))
PY
fail() { echo "FAIL: $*" >&2; exit 1; }
on_terminal() { python3 "$scratch/on_terminal.py" "$@"; }

# The bar is drawn on standard error, then its line cleared before the
# summary.
seen=$(on_terminal "$tool" charset "$scratch/a.html" "$scratch/b.html")
case $seen in *"2/2 files"*) ;; *) fail "no progress bar on a terminal: $seen" ;; esac
case ${seen##*2/2 files} in *'\r\x1b[K'*) ;; *) fail "the bar line is not cleared: $seen" ;; esac
# Ctrl-C while a file is still being read (standard input, the terminal,
# where nothing is typed): the bar's line is cleared and the tool stops by
# the signal.
seen=$(on_terminal --interrupt "$tool" marquee --dry-run "$scratch/a.html" -)
case $seen in *"signal 2") ;; *) fail "Ctrl-C did not stop the batch: $seen" ;; esac
last_bar=${seen##*files }
case $last_bar in *'\r\x1b[K'*) ;; *) fail "Ctrl-C left the bar on its line: $seen" ;; esac

# Colour on a terminal, none with NO_COLOR, --color=never, or into a pipe.
seen=$(on_terminal "$tool" marquee --diff "$scratch/a.html")
case $seen in *'\x1b[31m-<p><marquee>x</marquee></p>\x1b[0m'*) ;; *) fail "no colour on a terminal: $seen" ;; esac
seen=$(on_terminal env NO_COLOR=1 "$tool" marquee --diff "$scratch/a.html")
case $seen in *'\x1b[31m'*) fail "colour despite NO_COLOR: $seen" ;; *'-<p><marquee>'*) ;; *) fail "no diff: $seen" ;; esac
seen=$(on_terminal "$tool" marquee --diff --color=never "$scratch/a.html")
case $seen in *'\x1b[31m'*) fail "colour despite --color=never: $seen" ;; esac
"$tool" marquee --diff "$scratch/a.html" | grep -q $'\x1b' && fail "colour into a pipe"
"$tool" marquee --diff --color=always "$scratch/a.html" | grep -q $'\x1b\[31m-' || fail "no colour with --color=always"
echo "tool terminal test passed"
