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

  bench/whole_call.py [--build build/release] [--library PATH] [--runs 5]
                      [--copies 20] [--batch-runs 2] [--only files|batch]
                      [--scratch DIR]

--library points the file table at another build's shared library (the
build's own libvormik.so otherwise), to set two builds side by side.

Takes a few minutes; the batch copies the corpus into the scratch folder and
removes everything it wrote when it ends.
"""
import argparse
import ctypes
import os
import shutil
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


def files_table(build, scratch, runs, library_path=None):
    library = ctypes.CDLL(library_path or os.path.join(build, "libvormik.so"))
    large = os.path.join(corpus_dir(), "large")
    joined = os.path.join(scratch, "joined.html")
    with open(joined, "wb") as out:
        for name in sorted(os.listdir(large)):
            with open(os.path.join(large, name), "rb") as page:
                out.write(page.read())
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


def batch_table(build, scratch, copies, runs):
    tool = os.path.join(build, "tool", "vormik")
    tree = os.path.join(scratch, "batch")
    for k in range(copies):
        shutil.copytree(corpus_dir(), os.path.join(tree, f"copy{k:02d}"))
    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(tree) for f in fs)
    widths = sorted({1, 2, 4, 8, os.cpu_count() or 1})
    rows = []
    one = None
    for jobs in widths:
        out = os.path.join(scratch, "batch-out")

        def run():
            subprocess.run([tool, "run", "--steps", STEPS, "-r", tree, "--out-dir", out, "-j", str(jobs)],
                           check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        took = None
        for _ in range(runs):
            shutil.rmtree(out, ignore_errors=True)
            t = best_of(1, run)
            took = t if took is None else min(took, t)
        shutil.rmtree(out, ignore_errors=True)
        rate = size / took / 1e6
        one = one or rate
        rows.append([str(jobs), f"{rate:.0f}", f"{rate / one:.2f}"])
    print(f"vormik run --steps {STEPS}: the corpus {copies} times, {size / 1e6:.0f} MB on {scratch}; "
          f"best of {runs}")
    table(["threads", "MB/s", "x 1 thread"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--library", help="the shared library of the file table (default: the build's)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--copies", type=int, default=20)
    parser.add_argument("--batch-runs", type=int, default=2)
    parser.add_argument("--only", choices=["files", "batch"])
    parser.add_argument("--scratch", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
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
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
