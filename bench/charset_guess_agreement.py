#!/usr/bin/env python3
"""Agreement of encoding guesses with the corpus labels, side by side.

For every labelled page of the corpus (MANIFEST.tsv; in ja-web a page
without a label of its own takes its folder's), prints the label and what
`vormik charset --guess`, `uchardet` and `nkf --guess` say, each marked
with '+' where it agrees with the label, then the counts: all labelled
pages, the Japanese ones (ja-web and every page labelled Shift_JIS, EUC-JP
or ISO-2022-JP), and the Japanese pages that uchardet or nkf get right and
vormik does not.

A guess of ASCII agrees with any label but UTF-16: the bytes are then the
same in every such encoding.

Usage: bench/charset_guess_agreement.py [--vormik PATH] [--corpus DIR]
       [--quiet] [--expect-japanese N] [--expect-all N]
--expect-japanese N fails (exit 1) when vormik agrees on fewer than N
Japanese pages or misses one that uchardet or nkf gets right; --expect-all N
when it agrees on fewer than N labelled pages in all.
"""
import argparse
import os
import shutil
import subprocess
import sys

JAPANESE = {"shift_jis", "euc-jp", "iso-2022-jp"}

ALIASES = {
    "shift_jis": "shift_jis", "shift-jis": "shift_jis", "sjis": "shift_jis", "x-sjis": "shift_jis",
    "csshiftjis": "shift_jis", "cp932": "shift_jis", "windows-31j": "shift_jis", "ms932": "shift_jis",
    "euc-jp": "euc-jp", "eucjp-ms": "euc-jp", "cp51932": "euc-jp", "x-euc-jp": "euc-jp",
    "iso-2022-jp": "iso-2022-jp", "csiso2022jp": "iso-2022-jp",
    "utf-8": "utf-8", "utf8": "utf-8",
    "us-ascii": "ascii", "usascii": "ascii", "ascii": "ascii",
    "iso-8859-1": "windows-1252", "latin1": "windows-1252", "windows-1252": "windows-1252",
    "gb18030": "gb2312", "gbk": "gb2312", "gb2312": "gb2312", "big5": "big5",
}


def normal(name):
    name = name.strip().lower()
    return ALIASES.get(name, name)


def agrees(guess, label):
    return guess == label or (guess == "ascii" and not label.startswith("utf-16"))


def labelled_pages(corpus):
    pages = []
    with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
        next(manifest)
        for line in manifest:
            fields = line.rstrip("\n").split("\t")
            path, label = fields[0], fields[5]
            if label == "unknown" and path.startswith("ja-web/"):
                label = path.split("/")[1]
            if label != "unknown":
                pages.append((path, normal(label)))
    return pages


def vormik_guesses(vormik, corpus, paths):
    run = subprocess.run([vormik, "charset", "--guess", "--no-progress", "-j", "1", "--files-from", "-"],
                         input="".join(os.path.join(corpus, p) + "\n" for p in paths),
                         capture_output=True, text=True, check=False)
    guesses = {}
    for line in run.stdout.splitlines():
        path, _, word = line.partition("\t")
        guesses[os.path.relpath(path, corpus)] = normal(word.split(" ")[0])
    return guesses


def tool_guess(command, path):
    if shutil.which(command[0]) is None:
        return "-"
    run = subprocess.run(command + [path], capture_output=True, text=True, check=False)
    words = run.stdout.strip().split(" ")
    return normal(words[0]) if words and words[0] else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vormik", default=os.path.join("build", "dev", "tool", "vormik"))
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--corpus", default=os.environ.get("VORMIK_CORPUS_DIR",
                                                           os.path.join(here, "..", "..", "shared", "corpus")))
    parser.add_argument("--quiet", action="store_true", help="the counts only")
    parser.add_argument("--expect-japanese", type=int)
    parser.add_argument("--expect-all", type=int)
    args = parser.parse_args()

    pages = labelled_pages(args.corpus)
    ours = vormik_guesses(args.vormik, args.corpus, [p for p, _ in pages])
    totals = {"all": [0, 0, 0, 0], "japanese": [0, 0, 0, 0]}
    missed = []
    if not args.quiet:
        print("page\tlabel\tvormik\tuchardet\tnkf")
    for path, label in pages:
        full = os.path.join(args.corpus, path)
        answers = [ours.get(path, "-"), tool_guess(["uchardet"], full), tool_guess(["nkf", "--guess"], full)]
        right = [agrees(a, label) for a in answers]
        japanese = path.startswith("ja-web/") or label in JAPANESE
        for group in ["all"] + (["japanese"] if japanese else []):
            totals[group][0] += 1
            for k in range(3):
                totals[group][k + 1] += right[k]
        if japanese and not right[0] and (right[1] or right[2]):
            missed.append(path)
        if not args.quiet:
            print(path + "\t" + label + "\t" +
                  "\t".join(("+" if r else "-") + a for a, r in zip(answers, right)))
    for group, (count, v, u, k) in totals.items():
        print(f"{group}: {count} labelled pages; vormik {v}, uchardet {u}, nkf {k}")
    for path in missed:
        print("missed (right by uchardet or nkf): " + path)
    if args.expect_all is not None and totals["all"][1] < args.expect_all:
        print(f"FAILED: vormik agrees on {totals['all'][1]} labelled pages, expected at least {args.expect_all}",
              file=sys.stderr)
        return 1
    if args.expect_japanese is not None:
        if totals["japanese"][1] < args.expect_japanese or missed:
            print(f"FAILED: vormik agrees on {totals['japanese'][1]} Japanese pages, expected at least "
                  f"{args.expect_japanese} and none missed", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
