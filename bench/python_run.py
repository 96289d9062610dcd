#!/usr/bin/env python3
"""vormik.run from Python: one call of the library for its steps, beside the
same steps as one call each (the form that copies the document into and out
of the library at every step), in the same run.

Two rows, each in MB/s of input, the best of --runs with the two forms taking
turns, so that a drift of the machine touches both alike:
  joined  the large corpus pages joined into one document (about 15.8 MB);
  corpus  every page of the corpus, one run each.
The outputs of the two forms are compared as they are timed.

  VORMIK_LIBRARY=build/dev/libvormik.so PYTHONPATH=python \\
      bench/python_run.py [--steps marquee,forms=all,...] [--runs 5]
"""
import argparse
import os
import sys
import time

import vormik
from vormik import _steps

README_STEPS = "marquee,forms=all,end-tags,nbsp,declare-charset=auto"


def corpus_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.environ.get("VORMIK_CORPUS_DIR") or os.path.join(here, "..", "..", "shared", "corpus")


def pages(root):
    found = []
    for folder, _, names in os.walk(root):
        found.extend(os.path.join(folder, name) for name in names if name not in ("MANIFEST.tsv", "README.md"))
    out = []
    for path in sorted(found):
        with open(path, "rb") as file:
            out.append(file.read())
    return out


def timed(form, documents):
    start = time.perf_counter()
    outputs = [form(document) for document in documents]
    return time.perf_counter() - start, outputs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--steps", default=README_STEPS)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    filters = vormik.steps(options.steps)
    forms = {"one call": lambda document: vormik.run(document, filters),
             "a call per step": lambda document: _steps._chained(filters, document)[1]}
    root = corpus_dir()
    rows = {"joined": [b"".join(pages(os.path.join(root, "large")))], "corpus": pages(root)}
    print("steps: %s" % options.steps)
    print("%-8s %10s %18s %18s %7s" % ("input", "MB", "one call MB/s", "a call per step", "ratio"))
    for row, documents in rows.items():
        size = sum(len(document) for document in documents)
        best = {name: float("inf") for name in forms}
        for _ in range(options.runs):
            outputs = {}
            for name, form in forms.items():
                seconds, outputs[name] = timed(form, documents)
                best[name] = min(best[name], seconds)
            if [bytes(o) for o in outputs["one call"]] != outputs["a call per step"]:
                sys.exit("%s: the two forms give different outputs" % row)
        speeds = {name: size / 1e6 / best[name] for name in forms}
        print("%-8s %10.1f %18.0f %18.0f %6.2fx" % (row, size / 1e6, speeds["one call"], speeds["a call per step"],
                                                 speeds["one call"] / speeds["a call per step"]))


if __name__ == "__main__":
    main()
