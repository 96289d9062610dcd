"""VORMIK's byte-level HTML filters, from Python.

Each function is one filter with the command-line tool's name (underscores
for its dashes) and option words. Every document argument (`data`, and
`first` and `second` of union) is bytes, bytearray or memoryview (its bytes
as they are), or the path of a file as str or os.PathLike (read whole): a
str is always a path, never markup. Option files (`names_from`,
`start_from`, `end_from`) are paths, str or os.PathLike. The filters return the output bytes, the detections
their value; anything that keeps a filter from its result raises a
VormikError with the cause:

    >>> import vormik
    >>> vormik.marquee(b"a<marquee>b</marquee>c")
    b'abc'
    >>> vormik.run("page.html", ["marquee", "forms=all", "end-tags"])

The filters run in the native library libvormik.so (see _library for where
it is looked for), on bytes in memory; calls on several threads run at the
same time.
"""

from collections import namedtuple

from . import _library
from ._errors import FilterError, InputError, LibraryError, OptionError, VormikError
from . import _filters
from ._filters import (ENTITY_MARKER, FILTERS,
                       OFFICE_APPS, DeclareCharset, Forms, Images, LineBreaks, Links, Tables,
                       document_bytes, make_filter)
from ._filters import ENCODINGS, GUESS_BASES, Utf8
from ._steps import apply_steps, parse_steps

__all__ = [
    "marquee", "forms", "images", "end_tags", "tables", "outer_tables", "table_only", "colspan", "union",
    "br", "strip_br", "nbsp", "cut", "keep", "links", "image_sources", "charset", "declare_charset",
    "office", "run", "steps", "LineBreakResult", "guess", "utf8", "CharsetGuess", "ENCODINGS", "GUESS_BASES",
    "VormikError", "LibraryError", "OptionError", "InputError", "FilterError",
    "FORM_KINDS", "BORDERS", "MARKER_ALPHABET", "ENTITY_MARKER", "RUNS", "LINK_FORMS", "CHARSETS",
    "OFFICE_APPS", "FILTERS",
]

__version__ = "0.1.0"

# What br gives: the output, and the marker that stands for the line breaks
# (a character of MARKER_ALPHABET, ENTITY_MARKER, or None when no line-break
# tag was replaced).
LineBreakResult = namedtuple("LineBreakResult", ["output", "marker"])


def _output(step, data):
    return step.apply(document_bytes(data))[1]


def marquee(data):
    """Removes the tags of every marquee element, keeping their content."""
    return _output(make_filter("marquee", {}), data)


def forms(data, kinds):
    """Removes the tags of the form controls of `kinds`: "all", words of
    FORM_KINDS as a list or as text ("input,select"), or a flags number."""
    return _output(Forms(kinds), data)


def images(data, *, all=False, listed=None, unlisted=None, names_from=None):
    """Removes image tags: all of them (all=True), those whose source contains
    one of the `listed` names, or those whose source contains none of the
    `unlisted` names. Names are a list, or text separated by ',' or '+';
    `names_from` reads more of them from a file, one a line."""
    return _output(Images(all, listed, unlisted, names_from), data)


def end_tags(data):
    """Removes the end tags that close nothing."""
    return _output(make_filter("end-tags", {}), data)


def tables(data, border):
    """Removes the tags of the tables chosen by their border: "zero"
    (border=0), "none" (no border setting), both, or a flags number."""
    return _output(Tables(border), data)


def outer_tables(data):
    """Removes the tags of the outermost tables."""
    return _output(make_filter("outer-tables", {}), data)


def table_only(data):
    """Keeps only the tables of the body."""
    return _output(make_filter("table-only", {}), data)


def colspan(data):
    """Lowers the column spans of rows that are wider than their table."""
    return _output(make_filter("colspan", {}), data)


def union(first, second):
    """The first document with the second one's head and body joined in
    front of its closing html tag."""
    value, joined = _library.call("fHtmlUnionHtml", document_bytes(first), (), (document_bytes(second),))
    if joined is None:
        raise FilterError("union", "nothing to join: the second document is empty or has no \"<head\" "
                          "after its first byte, or the first is too short, or memory ran out", value)
    return joined


def br(data, marker="auto", runs="none"):
    """Replaces line-break tags by a marker character: `marker` "auto" (the
    first character of MARKER_ALPHABET that the text lacks), a code 0 to 80,
    or "entity" ("&#1;"); `runs` "none", "collapse" (a run of them becomes
    one marker) or "br" (a run becomes one <br>, a lone one the marker).
    Returns a LineBreakResult: the output and the marker used."""
    value, output = LineBreaks(marker, runs).apply(document_bytes(data))
    return LineBreakResult(output, LineBreaks.marker(value))


def strip_br(data):
    """Deletes every "<br>" tag."""
    return _output(make_filter("strip-br", {}), data)


def nbsp(data):
    """Replaces every "&nbsp;" of the text by a space."""
    return _output(make_filter("nbsp", {}), data)


def cut(data, start=None, end=None, *, start_from=None, end_from=None):
    """Removes every section from a `start` marker through the next `end`
    marker. Markers are bytes, or text in UTF-8; `start_from` and `end_from`
    read one from a file, byte for byte."""
    return _output(make_filter("cut", dict(start=start, end=end, start_from=start_from, end_from=end_from)), data)


def keep(data, start=None, end=None, *, start_from=None, end_from=None):
    """Keeps only the sections between the markers (as cut takes them)."""
    return _output(make_filter("keep", dict(start=start, end=end, start_from=start_from, end_from=end_from)),
                   data)


def links(data, form="element"):
    """The document's links as table rows: form "element" (the whole link in
    a cell) or "cells" (its address and its content)."""
    return _output(Links(form), data)


def image_sources(data):
    """The document's image sources as table rows."""
    return _output(make_filter("image-sources", {}), data)


def charset(data):
    """The document's character set: "shift_jis", "iso-2022-jp", "euc-jp",
    "utf-8", or None."""
    code = _library.call("fHtmlGetCharset", document_bytes(data))[0]
    return _filters.CHARSETS[code] if 0 <= code < len(_filters.CHARSETS) else None


def declare_charset(data, charset="auto"):
    """Inserts a character-set declaration where the head has none: for
    `charset` (a name of CHARSETS), or "auto", the one that charset() finds in
    the same document (where it finds none, the document stays as it is)."""
    return _output(DeclareCharset(charset), data)


# What guess gives: the encoding found (a name of ENCODINGS; None when the
# bytes fit no candidate), how it was found (a word of GUESS_BASES), and the
# encoding the document declares (None when it declares none).
CharsetGuess = namedtuple("CharsetGuess", ["encoding", "how", "declared"])


def guess(data):
    """The document's encoding and how it was found: its declaration when the
    bytes agree with it, else a decision from the bytes among ASCII, UTF-8,
    Shift_JIS, EUC-JP and ISO-2022-JP (UTF-16 by its byte-order mark)."""
    value = _library.call("GuessCharset", document_bytes(data))[0]
    word = lambda code: ENCODINGS[code] if code < len(ENCODINGS) else None
    return CharsetGuess(word(value & 0xFF), GUESS_BASES[(value >> 8) & 0xFF], word((value >> 16) & 0xFF))


def utf8(data, source=None, lossy=False):
    """The document in UTF-8, its declaration rewritten to UTF-8: from the
    encoding `source` names (any name iconv knows), else the one guess()
    finds. A byte that does not decode raises FilterError with its offset,
    unless `lossy`: it is then written as U+FFFD."""
    return _output(Utf8(lossy=lossy, **{"from": source}), data)


def office(data):
    """The office application that made the document: "word processor",
    "spreadsheet", "presentation", or None."""
    return OFFICE_APPS.get(_library.call("fCheckOfficeApp", document_bytes(data))[0])


def steps(names):
    """The filters that `names` lists, their options read: for run, and to
    check steps once before running them on many documents."""
    return parse_steps(names)


def run(data, steps):
    """Applies the steps in order, in memory, and returns the last output.

    `steps` is the tool's form, "marquee,forms=all,end-tags", or a list of
    steps, each "NAME[=VALUE][:OPTION=VALUE...]" or a tuple (NAME, VALUE) or
    (NAME, {OPTION: VALUE}); NAME is a filter's tool name or Python name.
    The output is bytes whose `marker` is the marker that a br step chose
    (None without one).
    """
    return apply_steps(parse_steps(steps), document_bytes(data))


def __dir__():
    """The package's public names: the helpers imported above serve its
    functions, not its callers, and stay out of dir(vormik)."""
    return sorted({name for name in globals() if name in __all__ or name.startswith("__") or name == "dask"} |
                  set(_filters.LIBRARY_FACTS))


def __getattr__(name):
    # The words the library publishes (FORM_KINDS, BORDERS, RUNS, LINK_FORMS,
    # MARKER_ALPHABET, CHARSETS), read from it when first asked for.
    if name in _filters.LIBRARY_FACTS:
        return getattr(_filters, name)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))
