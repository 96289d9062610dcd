"""Calls fHtmlDeleteMarqueeTag by name through ctypes and compares each
output with a separate, literal reading of the marquee rules written here.

usage: marquee_reference.py LIBRARY CORPUS_DIR
"""
import ctypes
import os
import sys
import tempfile


def fold(b):
    return b + 32 if 65 <= b <= 90 else b


def match(doc, p, lit):
    for k, ch in enumerate(lit):
        if p + k >= len(doc) or fold(doc[p + k]) != ch:
            return False
    return True


def one_pass(doc):
    """Returns the ranges to delete in one pass."""
    in_tag = in_comment = waiting = False
    depth = open_start = open_end = 0
    ranges = []
    n = len(doc)
    for i in range(n):
        b = doc[i]
        if b == 0x3C:
            in_tag = True
            if match(doc, i + 1, b"!--"):
                in_comment = True
        elif in_comment and match(doc, i, b"-->"):
            in_comment = False
        if b == 0x3E and not in_comment:
            if waiting and depth == 1:
                open_end = i
            waiting = in_tag = False
        elif in_tag and not in_comment:
            if match(doc, i, b"<marquee"):
                if depth == 0:
                    open_start = i
                depth += 1
                waiting = True
            if match(doc, i, b"</marquee>"):
                depth -= 1
                if depth == 0:
                    ranges.append((open_start, open_end, i, i + 9))
                    depth = open_start = open_end = 0
    return ranges


def reference(data):
    doc = bytearray(data) + b"\0\0"
    while True:
        ranges = one_pass(doc)
        if not ranges:
            return bytes(doc[:-2])
        drop = bytearray(len(doc))
        for os_, oe, cs, ce in ranges:
            for k in range(os_, oe + 1):
                drop[k] = 1
            for k in range(cs, ce + 1):
                drop[k] = 1
        doc = bytearray(b for b, d in zip(doc, drop) if not d)


def main():
    lib = ctypes.CDLL(sys.argv[1])
    f = lib.fHtmlDeleteMarqueeTag
    f.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
    f.restype = ctypes.c_int32
    pages = [b"<MARQUEE>a<marquee>b</marquee>c</Marquee>d", b"x<marquee</marquee>", b""]
    corpus = sys.argv[2] if len(sys.argv) > 2 else ""
    if corpus and os.path.isdir(corpus):
        for root, _, names in sorted(os.walk(corpus)):
            for name in sorted(names):
                path = os.path.join(root, name)
                if os.path.getsize(path) <= 300_000:  # the literal reading is slow in Python
                    pages.append(open(path, "rb").read())
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.html").encode()
        dst = os.path.join(tmp, "out.html").encode()
        for k, page in enumerate(pages):
            open(src, "wb").write(page)
            if f(src, dst, 0, 0) != 1:
                sys.exit(f"page {k}: the export failed")
            got = open(dst, "rb").read()
            if got != reference(page):
                sys.exit(f"page {k}: output differs from the reference")
    print(f"{len(pages)} pages: every output equals the reference")


if __name__ == "__main__":
    main()
