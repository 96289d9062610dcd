#!/usr/bin/env python3
"""The cost of a whole call, file to file, and of a whole batch.

Two tables, both on a memory-backed folder (/dev/shm unless --scratch):

1. Per export: the large corpus pages joined into one file, filtered file to
   file by the shared library's export (through ctypes; the call is one
   foreign call, its cost is the library's), in MB/s of input, beside `cp` of
   the same file in the same run (a whole process, as a user would time it),
   and the ratio of the two. Each figure is the best of --runs, the export
   and `cp` taking turns, so a drift of the machine touches both alike.
2. The batch: `vormik run` with the README's steps over the corpus copied
   --copies times (20: about 500 MB), at 1, 2, 4, 8 and all cores, in MB/s
   of input and as a ratio to one thread (best of --batch-runs each).

3. The command beside perl and sed (--only command): each filter
   subcommand, `vormik SUB BIG out.html` on the joined large pages, beside
   the perl or sed substitution of the same tags on the same file, written
   to a file as well; then `vormik run` with the README's steps over the
   corpus copied --copies times beside the same steps as perl substitutions
   (a perl per 64 files, `xargs -P N` wide) at 1 thread and all cores. Both
   sides are whole processes, taking turns run by run (--command-runs each);
   the figures are medians, and the peak memory is the maximum resident size
   that /usr/bin/time -v reports for one more run of each. A one-liner's
   output is opened (and cut) inside its timed run, as a shell's `>` does,
   and the tool replaces its output of the run before as well.

  bench/whole_call.py [--build build/release] [--library PATH] [--runs 5]
                      [--copies 20] [--batch-runs 2] [--command-runs 7]
                      [--only files|batch|command] [--scratch DIR]
                      [--tool-before PATH]

--library points the file table at another build's shared library (the
build's own libvormik.so otherwise), to set two builds side by side.
--tool-before sets another build's tool beside this build's in the command
table, taking turns with it and the one-liner run by run.

Takes a few minutes; the batch copies the corpus into the scratch folder and
removes everything it wrote when it ends.
"""
import argparse
import ctypes
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
STEPS = "marquee,forms=all,end-tags,nbsp,declare-charset=auto"

I32 = ctypes.c_int32
P = ctypes.c_char_p

# Each export with the arguments after its paths: those that make it work on
# real pages (every form control, tables of every border, the marker chosen).
FORM_ALL = 0x3FF
MARK_START = b"<!--"
MARK_END = b"-->"
EXPORTS = [
    ("fHtmlDeleteMarqueeTag", (I32(0), I32(0))),
    ("fHtmlDeleteFormInfo", (I32(FORM_ALL), I32(0))),
    ("fHtmlDeleteImgTag", (P(b""), I32(0), I32(0), I32(0))),
    ("fHtmlDeleteTableTag", (I32(3), I32(0))),
    ("fHtmlDeleteOutSideTableTag", (I32(0), I32(0))),
    ("fHtmlLeaveTableOnlyTag", (I32(0), I32(0))),
    ("fHtmlCheckColSpan", (I32(0), I32(0))),
    ("fHtmlDeleteNothingEndTag", (I32(0), I32(0))),
    ("fHtmlChangeBR", (I32(0), I32(0), I32(0))),
    ("fHtmlDeleteBRTag", (I32(0), I32(0))),
    ("fHtmlChange_nbsp", (I32(0), I32(0))),
    ("fHtmlDeleteSelectCommentData",
     (P(MARK_START), I32(len(MARK_START)), P(MARK_END), I32(len(MARK_END)), I32(0), I32(0))),
    ("fHtmlLeaveSelectCommentData",
     (P(MARK_START), I32(len(MARK_START)), P(MARK_END), I32(len(MARK_END)), I32(0), I32(0))),
    ("fHtmlLeaveLinkTag", (I32(0), I32(0))),
    ("fHtmlLeaveImgSrc", (I32(0), I32(0))),
    ("fHtmlGetCharset", None),
    ("fHtmlCheckAndCharset", (I32(3), I32(0))),
    ("fCheckOfficeApp", None),
]


def corpus_dir():
    return os.environ.get("VORMIK_CORPUS_DIR") or os.path.join(ROOT, "..", "shared", "corpus")


def best_of(runs, call):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        call()
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best


def table(header, rows):
    widths = [max(len(str(r[k])) for r in rows + [header]) for k in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(widths[k]) if k == 0 else str(c).rjust(widths[k])
                                       for k, c in enumerate(r)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def join_large(scratch):
    """The large corpus pages joined into one file in `scratch` (made once)."""
    joined = os.path.join(scratch, "joined.html")
    if not os.path.exists(joined):
        large = os.path.join(corpus_dir(), "large")
        with open(joined, "wb") as out:
            for name in sorted(os.listdir(large)):
                with open(os.path.join(large, name), "rb") as page:
                    out.write(page.read())
    return joined


def copy_corpus(scratch, copies):
    """The corpus copied `copies` times under `scratch`/batch (made once)."""
    tree = os.path.join(scratch, "batch")
    if not os.path.isdir(tree):
        for k in range(copies):
            shutil.copytree(corpus_dir(), os.path.join(tree, f"copy{k:02d}"))
    return tree


def files_table(build, scratch, runs, library_path=None):
    library = ctypes.CDLL(library_path or os.path.join(build, "libvormik.so"))
    large = os.path.join(corpus_dir(), "large")
    joined = join_large(scratch)
    size = os.path.getsize(joined)
    copy = os.path.join(scratch, "copy.html")
    output = os.path.join(scratch, "out.html")
    src, dst = joined.encode(), output.encode()

    def cp():
        subprocess.run(["cp", joined, copy], check=True)

    rows = []
    for name, args in EXPORTS:
        export = getattr(library, name)
        export.restype = I32
        if args is None:
            call = lambda: export(P(src))
        else:
            call = lambda: export(P(src), P(dst), *args)
        export_time, cp_time = None, None
        for _ in range(runs):
            t = best_of(1, call)
            c = best_of(1, cp)
            export_time = t if export_time is None else min(export_time, t)
            cp_time = c if cp_time is None else min(cp_time, c)
        rate = size / export_time / 1e6
        cp_rate = size / cp_time / 1e6
        rows.append([name, f"{rate:.0f}", f"{cp_rate:.0f}", f"{rate / cp_rate:.2f}"])
        for path in (output, copy):
            if os.path.exists(path):
                os.remove(path)
    print(f"File to file on {scratch}: the {len(os.listdir(large))} large corpus pages joined, "
          f"{size / 1e6:.1f} MB; best of {runs}")
    table(["export", "MB/s", "cp MB/s", "x cp"], rows)


# Files per cp process in the copy beside the batch: few enough that every
# width keeps all its processes busy on the corpus copied 20 times.
COPY_BUNCH = 256


def batch_table(build, scratch, copies, runs):
    tool = os.path.join(build, "tool", "vormik")
    tree = copy_corpus(scratch, copies)
    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(tree) for f in fs)
    widths = sorted({1, 2, 4, 8, os.cpu_count() or 1})
    rows = []
    one, copy_one = None, None
    for jobs in widths:
        out = os.path.join(scratch, "batch-out")

        def run():
            subprocess.run([tool, "run", "--steps", STEPS, "-r", tree, "--out-dir", out, "-j", str(jobs)],
                           check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # The same files copied by `jobs` cp processes at once into a fresh
        # tree (its folders made beforehand): what the kernel's file work
        # alone allows at this width.
        def copy():
            subprocess.run(f"find . -type f -print0 | xargs -0 -P {jobs} -n {COPY_BUNCH} cp --parents -t {shlex.quote(out)}",
                           shell=True, check=True, cwd=tree)

        took, copy_took = None, None
        for _ in range(runs):
            shutil.rmtree(out, ignore_errors=True)
            t = best_of(1, run)
            took = t if took is None else min(took, t)
            shutil.rmtree(out, ignore_errors=True)
            # The folders first, untimed: cp processes side by side would race
            # to make the same ones.
            for d, _, _ in os.walk(tree):
                os.makedirs(os.path.join(out, os.path.relpath(d, tree)), exist_ok=True)
            c = best_of(1, copy)
            copy_took = c if copy_took is None else min(copy_took, c)
        shutil.rmtree(out, ignore_errors=True)
        rate = size / took / 1e6
        copy_rate = size / copy_took / 1e6
        one = one or rate
        copy_one = copy_one or copy_rate
        rows.append([str(jobs), f"{rate:.0f}", f"{rate / one:.2f}", f"{copy_rate:.0f}", f"{copy_rate / copy_one:.2f}"])
    print(f"vormik run --steps {STEPS}: the corpus {copies} times, {size / 1e6:.0f} MB on {scratch}; "
          f"beside the same files copied by as many cp processes; best of {runs}")
    table(["threads", "MB/s", "x 1 thread", "cp MB/s", "cp x 1"], rows)


# ---- the command beside perl and sed ---------------------------------------

# Each subcommand with its options, and the one-liner that does the same to
# the same tags (perl -0777 reads the whole file as one string, as the tool
# does). The one-liners are what a user would write, not exact equivalents:
# the tool's rules are finer (comments, literals, what a tag ends at).
FORM_TAGS = "input|form|button|textarea|select|option|optgroup|label|fieldset|legend"
COMMAND_PAIRS = [
    (["marquee"], ["perl", "-0777", "-pe", r"s{</?marquee\b[^>]*>}{}gi"]),
    (["forms", "--kinds", "all"], ["perl", "-0777", "-pe", r"s{</?(?:" + FORM_TAGS + r")\b[^>]*>}{}gi"]),
    (["images", "--all"], ["perl", "-0777", "-pe", r"s{<img\b[^>]*>}{}gi"]),
    (["strip-br"], ["perl", "-0777", "-pe", r"s{<br\b[^>]*>}{}gi"]),
    (["br", "--marker", "entity"], ["perl", "-0777", "-pe", r"s{<br\b[^>]*>}{&#1;}gi"]),
    (["nbsp"], ["sed", "s/&nbsp;/ /g"]),
    (["nbsp"], ["perl", "-0777", "-pe", r"s/&nbsp;/ /g"]),
    (["cut", "--start", "<!--", "--end", "-->"], ["perl", "-0777", "-pe", r"s{<!--.*?-->}{}gs"]),
]

# The README's steps as perl substitutions, for every file named after the
# output folder: marquee and form-control tags go, &nbsp; becomes a space,
# and a head without a character-set declaration gets one (end tags that
# close nothing have no one-line form and are left).
PERL_BATCH = r"""
use File::Path qw(make_path);
use File::Basename qw(dirname);
my $out = shift @ARGV;
local $/;
for my $in (@ARGV) {
  open(my $f, "<:raw", $in) or die "$in: $!";
  my $t = <$f>;
  close $f;
  $t =~ s{</?marquee\b[^>]*>}{}gi;
  $t =~ s{</?(?:FORM_TAGS)\b[^>]*>}{}gi;
  $t =~ s/&nbsp;/ /g;
  $t =~ s{<head\b[^>]*>}{$&<meta charset="utf-8">}i unless $t =~ /<meta\b[^>]*charset/i;
  my $to = "$out/$in";
  make_path(dirname($to));
  open(my $g, ">:raw", $to) or die "$to: $!";
  print $g $t;
  close $g or die "$to: $!";
}
""".replace("FORM_TAGS", FORM_TAGS)


def timed(argv, stdout=subprocess.DEVNULL, cwd=None, stdin=None, stdout_path=None):
    """Seconds of one whole run; `stdout_path` is opened and cut within them, as by a shell's `>`."""
    start = time.perf_counter()
    sink = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644) if stdout_path else stdout
    try:
        subprocess.run(argv, check=False, stdout=sink, stderr=subprocess.DEVNULL, cwd=cwd, stdin=stdin)
    finally:
        if stdout_path:
            os.close(sink)
    return time.perf_counter() - start


def peak_mb(argv, stdout=subprocess.DEVNULL, cwd=None, stdin=None):
    """The largest resident size of the command's processes, from /usr/bin/time -v."""
    report = tempfile.NamedTemporaryFile(prefix="time-", suffix=".txt", delete=False)
    report.close()
    try:
        subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + argv, check=False, stdout=stdout,
                       stderr=subprocess.DEVNULL, cwd=cwd, stdin=stdin)
        with open(report.name) as text:
            for line in text:
                if "Maximum resident set size" in line:
                    return int(line.split(":")[1]) / 1024
    finally:
        os.remove(report.name)
    return float("nan")


def paired(runs, first, second, *others):
    """Medians of two (or more) commands run in turn, and the median pair by pair of how many
    times faster the first ran than the second; with `others`, their medians and the median
    of how many times faster each ran than the second follow."""
    commands = (first, second) + others
    for command in commands:  # warm-up, not counted
        command()
    times = [[] for _ in commands]
    for _ in range(runs):
        for k, command in enumerate(commands):
            times[k].append(command())
    a, b = times[0], times[1]
    result = (statistics.median(a), statistics.median(b), statistics.median(y / x for x, y in zip(a, b)))
    for t in times[2:]:
        result += (statistics.median(t), statistics.median(y / x for x, y in zip(t, b)))
    return result


def command_table(build, scratch, runs, tool_before=None):
    tool = os.path.join(build, "tool", "vormik")
    joined = join_large(scratch)
    size = os.path.getsize(joined)
    out = os.path.join(scratch, "out.html")
    out_before = os.path.join(scratch, "out-before.html")
    other = os.path.join(scratch, "other.html")
    rows = []
    for sub, one_liner in COMMAND_PAIRS:
        ours = [tool] + sub + [joined, out]
        before = [tool_before] + sub + [joined, out_before] if tool_before else None

        def theirs_run(timer):
            if timer is timed:
                return timed(one_liner + [joined], stdout_path=other)
            with open(other, "wb") as sink:
                return timer(one_liner + [joined], stdout=sink)

        runs_of = [lambda: timed(ours), lambda: theirs_run(timed)]
        if before:
            runs_of.append(lambda: timed(before))
        t, p, faster, *was = paired(runs, *runs_of)
        row = [" ".join(shlex.quote(w) for w in sub), f"{t * 1e3:.1f}", f"{peak_mb(ours):.0f}",
               one_liner[0], f"{p * 1e3:.1f}", f"{theirs_run(peak_mb):.0f}", f"{faster:.2f}",
               f"{size / t / 1e6:.0f}"]
        if before:
            row += [f"{was[0] * 1e3:.1f}", f"{peak_mb(before):.0f}", f"{was[1]:.2f}"]
        rows.append(row)
        for path in (out, out_before, other):
            if os.path.exists(path):
                os.remove(path)
    print(f"vormik SUB BIG out.html beside a one-liner on {scratch}: the large corpus pages joined, "
          f"{size / 1e6:.1f} MB; medians of {runs} paired whole-process runs")
    header = ["subcommand", "ms", "peak MiB", "beside", "ms", "peak MiB", "x faster", "MB/s"]
    if tool_before:
        header += ["before ms", "peak MiB", "x faster"]
    table(header, rows)


def command_batch_table(build, scratch, copies, runs):
    tool = os.path.abspath(os.path.join(build, "tool", "vormik"))
    tree = copy_corpus(scratch, copies)
    # The same files on both sides: those the tool takes, as it lists them.
    listing = subprocess.run([tool, "charset", "-r", "-0", "--no-progress", "-q", "batch"], cwd=scratch,
                             check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    names = [line.split(b"\t")[0] for line in listing.split(b"\0") if line]
    size = sum(os.path.getsize(os.path.join(scratch, n.decode())) for n in names)
    names_file = os.path.join(scratch, "names.txt")
    with open(names_file, "wb") as f:
        f.write(b"\0".join(names) + b"\0")
    script = os.path.join(scratch, "steps.pl")
    with open(script, "w") as f:
        f.write(PERL_BATCH)
    out = os.path.join(scratch, "batch-out")
    rows = []
    for jobs in sorted({1, os.cpu_count() or 1}):
        ours = [tool, "run", "--steps", STEPS, "-r", tree, "--out-dir", out, "-j", str(jobs), "-q"]
        theirs = ["xargs", "-0", "-P", str(jobs), "-n", "64", "perl", script, out]

        def run_ours(timer=timed):
            shutil.rmtree(out, ignore_errors=True)
            return timer(ours)

        def run_theirs(timer=timed):
            shutil.rmtree(out, ignore_errors=True)
            with open(names_file, "rb") as listed:
                return timer(theirs, cwd=scratch, stdin=listed)

        t, p, faster = paired(runs, run_ours, run_theirs)
        rows.append([str(jobs), f"{t:.2f}", f"{size / t / 1e6:.0f}", f"{run_ours(peak_mb):.0f}", f"{p:.2f}",
                     f"{size / p / 1e6:.0f}", f"{run_theirs(peak_mb):.0f}", f"{faster:.2f}"])
    shutil.rmtree(out, ignore_errors=True)
    print(f"vormik run --steps {STEPS} beside the same steps in perl (xargs -P N, 64 files a perl): "
          f"{len(names)} pages, {size / 1e6:.0f} MB on {scratch}; medians of {runs} paired runs")
    table(["threads", "vormik s", "MB/s", "peak MiB", "perl s", "MB/s", "peak MiB", "x faster"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--library", help="the shared library of the file table (default: the build's)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--copies", type=int, default=20)
    parser.add_argument("--batch-runs", type=int, default=2)
    parser.add_argument("--command-runs", type=int, default=7)
    parser.add_argument("--only", choices=["files", "batch", "command"])
    parser.add_argument("--scratch", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    parser.add_argument("--tool-before", help="another build's tool, set beside this build's in the command table")
    args = parser.parse_args()
    if not os.path.isdir(os.path.join(corpus_dir(), "large")):
        print(f"no corpus at {corpus_dir()} (set VORMIK_CORPUS_DIR)", file=sys.stderr)
        return 2
    scratch = tempfile.mkdtemp(prefix="vormik-bench-", dir=args.scratch)
    try:
        if args.only in (None, "files"):
            files_table(args.build, scratch, args.runs, args.library)
        if args.only is None:
            print()
        if args.only in (None, "batch"):
            batch_table(args.build, scratch, args.copies, args.batch_runs)
        if args.only is None:
            print()
        if args.only in (None, "command"):
            command_table(args.build, scratch, args.command_runs, args.tool_before)
            print()
            command_batch_table(args.build, scratch, args.copies, args.command_runs)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
