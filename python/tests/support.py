"""What the tests share: the library's file exports called by name, and the
documents to run the filters on."""

import ctypes
import os
import subprocess
import sys
import tempfile

import vormik
from vormik import _library

UNION_SYMBOL = "?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z"


class FolderFileName(ctypes.Structure):
    _fields_ = [("path", ctypes.c_char * 4096)]


def corpus_dir():
    """The shared corpus, or None when it is not there."""
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.environ.get("VORMIK_CORPUS_DIR") or os.path.join(here, "..", "..", "..", "shared", "corpus")
    return folder if os.path.isdir(folder) else None


def corpus_files(subfolder, every=1):
    """Every `every`-th file under the corpus's `subfolder`, sorted; [] without
    the corpus."""
    root = corpus_dir()
    if root is None:
        return []
    found = []
    for folder, _, names in os.walk(os.path.join(root, subfolder)):
        found.extend(os.path.join(folder, name) for name in names)
    return sorted(found)[::every]


SMALL_DOCUMENTS = [
    b"",
    b"a<marquee>b</marquee>c",
    b"<html><head><title>t</title></head><body><form><input type=text><select><option>x</option>"
    b"</select></form><img src=\"spacer.gif\"><img src=\"photo.jpg\"></body></html>",
    b"<table border=0><tr><td colspan=3>a</td></tr><tr><td>b</td><td>c</td></tr></table>"
    b"<table><tr><td>d</td></tr></table></b></i>",
    b"x<br>y<br>\r\n<BR><br/>z&nbsp;w<!-- ad -->cut<!-- /ad -->kept",
    b"<a href=\"one.html\">One</a> <a href='two.html'>Two</a><img src=\"p.png\">",
    b"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\"></head>"
    b"<body>\xa4\xa2</body></html>",
    b"<html><head><meta name=Generator content=\"Microsoft Excel 15\"></head></html>",
]


def documents():
    """Small documents that reach every filter's markup, and a sample of the
    corpus across its folders."""
    found = list(SMALL_DOCUMENTS)
    for folder, every in (("tables-forms", 2), ("office", 4), ("ja-web", 8), ("tokenizer", 40)):
        for path in corpus_files(folder, every):
            with open(path, "rb") as file:
                found.append(file.read())
    return found


class FileExports:
    """The library's exports on files, as a host calls them by name."""

    def __init__(self):
        self.lib = _library.library()
        self.folder = tempfile.TemporaryDirectory()
        self.input = os.path.join(self.folder.name, "in.html").encode()
        self.output = os.path.join(self.folder.name, "out.html").encode()

    def close(self):
        self.folder.cleanup()

    def run(self, export, document, *args):
        """(value, output bytes or None when no output file was written) of
        `export` on `document`; `args` follow the two paths."""
        with open(self.input, "wb") as file:
            file.write(document)
        if os.path.exists(self.output):
            os.remove(self.output)
        function = getattr(self.lib, export)
        function.restype = ctypes.c_int32
        value = function(self.input, self.output, *args)
        if not os.path.exists(self.output):
            return value, None
        with open(self.output, "rb") as file:
            return value, file.read()

    def value(self, export, document):
        """The value of a detection export on `document`."""
        with open(self.input, "wb") as file:
            file.write(document)
        function = getattr(self.lib, export)
        function.restype = ctypes.c_int32
        return function(self.input)

    def union(self, first, second):
        """The first file after the union: its bytes, and whether they changed."""
        second_path = os.path.join(self.folder.name, "second.html").encode()
        with open(self.input, "wb") as file:
            file.write(first)
        with open(second_path, "wb") as file:
            file.write(second)
        function = getattr(self.lib, UNION_SYMBOL)
        function.restype = ctypes.c_int32
        function.argtypes = [ctypes.POINTER(FolderFileName), ctypes.POINTER(FolderFileName), ctypes.c_int16,
                             ctypes.c_int16]
        value = function(ctypes.byref(FolderFileName(self.input)), ctypes.byref(FolderFileName(second_path)), 0, 0)
        with open(self.input, "rb") as file:
            return value, file.read()


def without_library(statement):
    """What a fresh interpreter prints when `statement` runs in it with
    VORMIK_LIBRARY naming no file: 'LibraryError' and its message, when the
    statement raises one."""
    program = ("import vormik\n"
               "try:\n    %s\n"
               "except vormik.LibraryError as e:\n    print('LibraryError', e)\n" % statement)
    env = dict(os.environ, VORMIK_LIBRARY="/nowhere/libvormik.so")
    return subprocess.run([sys.executable, "-c", program], env=env, capture_output=True, text=True,
                          cwd=os.path.dirname(os.path.dirname(vormik.__file__)), timeout=60)
