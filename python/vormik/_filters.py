"""The filters as Python objects: their option words turned into the
library's arguments once, then applied to any number of documents.

The words are the command-line tool's: form kinds, border classes, marker
codes and run modes, link forms and character-set names.
"""

import os

from . import _library
from ._errors import FilterError, InputError, OptionError

# The words that the library publishes, read from it when first asked for
# (importing the package loads no library): FORM_KINDS and BORDERS, words
# to flags; RUNS and LINK_FORMS, words to the modes of br and links;
# MARKER_ALPHABET, the characters that stand for line breaks by
# code (0 to 80); CHARSETS, the character-set names by their code (the code
# -1 is no character set, None).
LIBRARY_FACTS = {
    "FORM_KINDS": lambda: dict(_library.words("form-kinds")),
    "BORDERS": lambda: dict(_library.words("borders")),
    "MARKER_ALPHABET": lambda: _library.marker_alphabet(),
    "RUNS": lambda: dict(_library.words("runs")),
    "LINK_FORMS": lambda: dict(_library.words("link-forms")),
    "CHARSETS": lambda: tuple(word for word, _ in sorted(_library.words("charsets"), key=lambda pair: pair[1])),
}


def __getattr__(name):
    read = LIBRARY_FACTS.get(name)
    if read is None:
        raise AttributeError("module %r has no attribute %r" % (__name__, name))
    value = read()
    globals()[name] = value
    return value


def _fact(name):
    return globals().get(name) or __getattr__(name)


ENTITY_MARKER = "&#1;"
_ENTITY_CODE = 0xFFFF
# The encodings of the guess by their codes (VORMIK_ENCODING_*), none first,
# and how the guess found them (VORMIK_FOUND_*).
ENCODINGS = (None, "ascii", "utf-8", "shift_jis", "euc-jp", "iso-2022-jp", "utf-16le", "utf-16be", "other")
GUESS_BASES = ("declared", "bytes", "contradicted", "byte-order mark")
OFFICE_APPS = {1: "word processor", 2: "spreadsheet", 3: "presentation"}

# The longest name list and marker that the library takes.
_LONGEST_LIST = 32767
# The charsets of a run step of declare-charset that the library finds
# itself: the one that detection finds, or the guess (VORMIK_CHARSET_FOUND,
# VORMIK_CHARSET_GUESSED).
_FOUND_CHARSET = -2
_GUESSED_CHARSET = -3


# ---- documents and words ------------------------------------------------------

def document_bytes(data):
    """The bytes of `data`: bytes-like as they are, str or PathLike a path."""
    if isinstance(data, bytes):
        return data
    if isinstance(data, (bytearray, memoryview)):
        return bytes(data)
    if isinstance(data, (str, os.PathLike)):
        if "\0" in os.fsdecode(os.fspath(data)):
            raise OptionError("a path holds a NUL byte: %r" % (data,))
        try:
            with open(data, "rb") as file:
                return file.read()
        except OSError as error:
            raise InputError(os.fspath(data), error) from error
    raise OptionError("a document is bytes or a path, not %s" % type(data).__name__)


def _int32(option, number):
    if not -0x80000000 <= number <= 0xFFFFFFFF:
        raise OptionError("%s: %d does not fit in 32 bits" % (option, number))
    return number - 0x100000000 if number > 0x7FFFFFFF else number


def _word_value(option, word, words, numbers):
    """One word of `words`, or a number (int, decimal or 0x hexadecimal text)
    when `numbers` allows it."""
    if isinstance(word, bool):
        raise OptionError("%s: give a word, not %r" % (option, word))
    if isinstance(word, int) and numbers:
        return _int32(option, word)
    if isinstance(word, str):
        if word in words:
            return words[word]
        if numbers:
            try:
                return _int32(option, int(word, 16) if word[:2].lower() == "0x" else int(word, 10))
            except ValueError:
                pass
    raise OptionError("%s: unknown word %r (known: %s%s)"
                      % (option, word, ", ".join(words), ", or a number" if numbers else ""))


def list_items(value):
    """The items of a list: text separated by ',' or '+', or an iterable."""
    if isinstance(value, str):
        return [item.decode("utf-8", "surrogateescape")
                for item in _library.list_items(value.encode("utf-8", "surrogateescape"))]
    if isinstance(value, bytes):
        return _library.list_items(value)
    if isinstance(value, bool) or not hasattr(value, "__iter__"):
        raise OptionError("give a list, or text separated by ',' or '+', not %r" % (value,))
    return list(value)


def _flags_value(option, value, words):
    if isinstance(value, int) and not isinstance(value, bool):
        return _int32(option, value)
    items = list_items(value)
    if not items:
        raise OptionError("%s: give at least one word" % option)
    flags = 0
    for item in items:
        flags |= _word_value(option, item, words, True)
    return _int32(option, flags & 0xFFFFFFFF)


def _text_bytes(option, text):
    """A name or marker: bytes as they are, str in UTF-8."""
    if isinstance(text, str):
        return text.encode("utf-8")
    if isinstance(text, (bytes, bytearray, memoryview)):
        return bytes(text)
    raise OptionError("%s: give text or bytes, not %s" % (option, type(text).__name__))


def _read_option_file(option, path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError as error:
        raise OptionError("%s: cannot read %s: %s" % (option, path, error.strerror or error)) from error


# ---- the filters ----------------------------------------------------------------

class Filter:
    """A filter with its options read; `apply` runs it on bytes.

    `name` is the tool's word for it. apply returns (value, output bytes) and
    raises FilterError when the filter writes nothing.
    """

    name = ""
    export = ""

    def arguments(self, document):
        """The export's integer arguments and blobs for `document`."""
        return (), ()

    def apply(self, document):
        args, blobs = self.arguments(document)
        return _library.call_writing(self.export, self.name, document, args, blobs)

    def run_step(self):
        """This filter as a step of vormik_run_steps, (export, args, blobs),
        or None when it runs as its own call. The filters whose arguments do
        not depend on the document take them as apply takes them."""
        return (self.export,) + tuple(self.arguments(None))


class Plain(Filter):
    def __init__(self, name, export):
        self.name = name
        self.export = export


class _Flags(Filter):
    """A filter with one argument: flags named by words."""

    option, words = "", ""

    def __init__(self, value):
        self.flags = _flags_value(self.option, value, _fact(self.words))

    def arguments(self, document):
        return (self.flags,), ()


class Forms(_Flags):
    name, export, option, words = "forms", "fHtmlDeleteFormInfo", "kinds", "FORM_KINDS"


class Images(Filter):
    name, export = "images", "fHtmlDeleteImgTag"

    def __init__(self, all=False, listed=None, unlisted=None, names_from=None):
        if all and (listed is not None or unlisted is not None or names_from is not None):
            raise OptionError("images: all takes no names")
        if listed is not None and unlisted is not None:
            raise OptionError("images: listed and unlisted exclude each other")
        self.mode = 2 if unlisted is not None else 1 if (listed is not None or names_from is not None) else 0
        if self.mode == 0 and not all:
            raise OptionError("images: say which images go: all=True, listed=NAMES or unlisted=NAMES")
        names = [_text_bytes("images", name) for name in list_items((unlisted if self.mode == 2 else listed) or [])]
        if names_from is not None:
            for line in _read_option_file("names_from", names_from).split(b"\n"):
                line = line[:-1] if line.endswith(b"\r") else line
                if line:
                    names.append(line)
        # The library takes the names separated by CR LF.
        self.names = b"\r\n".join(names)
        if self.mode != 0 and len(self.names) > _LONGEST_LIST:
            raise OptionError("images: the names come to more than %d bytes" % _LONGEST_LIST)

    def arguments(self, document):
        return (len(self.names) if self.mode != 0 else 0, self.mode), (self.names,)


class Tables(_Flags):
    name, export, option, words = "tables", "fHtmlDeleteTableTag", "border", "BORDERS"


class LineBreaks(Filter):
    name, export = "br", "fHtmlChangeBR"

    def __init__(self, marker="auto", runs="none"):
        self.run_mode = _word_value("runs", runs, _fact("RUNS"), False)
        self.code, self.use_marker = 0, 0
        if marker == "auto":
            return
        self.use_marker = 1
        if marker == "entity":
            self.code = _ENTITY_CODE
            return
        self.code = _word_value("marker", marker, {"auto": 0, "entity": _ENTITY_CODE}, True)
        if not 0 <= self.code < len(_fact("MARKER_ALPHABET")):
            raise OptionError("marker: a code runs from 0 to %d" % (len(_fact("MARKER_ALPHABET")) - 1))

    def arguments(self, document):
        return (self.code, self.use_marker, self.run_mode), ()

    @staticmethod
    def marker(value):
        """The marker that a result value names: a character, "&#1;", or None
        when no line break was replaced."""
        if value == -1:
            return ENTITY_MARKER
        if 1 <= value <= len(_fact("MARKER_ALPHABET")):
            return _fact("MARKER_ALPHABET")[value - 1]
        return None


class Sections(Filter):
    def __init__(self, name, export, start=None, end=None, start_from=None, end_from=None):
        self.name, self.export = name, export
        if (start is not None and start_from is not None) or (end is not None and end_from is not None):
            raise OptionError("%s: give each marker once (as text or from a file)" % name)
        self.start = _read_option_file("start_from", start_from) if start_from is not None else \
            _text_bytes("start", start or b"")
        self.end = _read_option_file("end_from", end_from) if end_from is not None else _text_bytes("end", end or b"")
        if not self.start or not self.end:
            raise OptionError("%s: give both markers: start and end" % name)
        if len(self.start) > _LONGEST_LIST or len(self.end) > _LONGEST_LIST:
            raise OptionError("%s: a marker holds at most %d bytes" % (name, _LONGEST_LIST))

    def arguments(self, document):
        return (len(self.start), len(self.end)), (self.start, self.end)


class Links(Filter):
    name, export = "links", "fHtmlLeaveLinkTag"

    def __init__(self, form="element"):
        self.form = _word_value("form", form, _fact("LINK_FORMS"), False)

    def arguments(self, document):
        return (self.form,), ()


class DeclareCharset(Filter):
    name, export = "declare-charset", "fHtmlCheckAndCharset"

    def __init__(self, charset="auto"):
        self.guess = charset == "guess"
        self.code = None if charset in ("auto", "guess") else \
            _word_value("charset", charset, {name: code for code, name in enumerate(_fact("CHARSETS"))}, False)

    def arguments(self, document):
        # auto: the character set that detection finds in the same document;
        # guess: the one the guess finds.
        if self.guess:
            return (_fact("CHARSETS").index(guessed_encoding(document)),), ()
        code = self.code if self.code is not None else _library.call("fHtmlGetCharset", document)[0]
        return (code,), ()

    def run_step(self):
        # The library finds the character set in the step's own document,
        # and leaves it as it is (value -1) where it finds none, as apply.
        code = _FOUND_CHARSET if self.code is None and not self.guess else \
            _GUESSED_CHARSET if self.guess else self.code
        return (self.export, (code,), ())

    def apply(self, document):
        # A page whose character set is not found stays as it is (no empty
        # name is declared), as the tool leaves it; value -1. For guess, not
        # found means none of the four that a declaration names.
        if self.guess and guessed_encoding(document) not in _fact("CHARSETS"):
            return -1, bytes(document)
        if self.code is None and not self.guess and _library.call("fHtmlGetCharset", document)[0] < 0:
            return -1, bytes(document)
        return Filter.apply(self, document)


def guessed_encoding(document):
    """The name of the encoding the guess finds in `document` (bytes)."""
    code = _library.call("GuessCharset", document)[0] & 0xFF
    return ENCODINGS[code] if code < len(ENCODINGS) else None


class Utf8(Filter):
    """The page in UTF-8, from the encoding named `from` or else the one the
    guess finds; `lossy` writes bytes that do not decode as U+FFFD."""

    name, export = "utf8", "ToUtf8"

    def __init__(self, lossy=False, **options):
        unknown = set(options) - {"from"}
        if unknown:
            raise TypeError("unexpected option %s" % ", ".join(sorted(unknown)))
        self.source = _text_bytes("from", options.get("from") or b"")
        self.lossy = bool(lossy)

    def run_step(self):
        return None

    def apply(self, document):
        value, data = _library.call(self.export, document, (1 if self.lossy else 0,), (self.source,))
        if data is None:
            if value <= -2:
                cause = "the byte at offset %d does not decode" % (-2 - value)
            else:
                cause = "its encoding is unknown, or its bytes fit no encoding the guess knows"
            raise FilterError(self.name, cause, value)
        return value, data


def make_filter(name, options):
    """The filter that the tool calls `name` (or its Python name), with its
    options as keyword arguments."""
    maker = FILTERS.get(name.replace("_", "-"))
    if maker is None:
        raise OptionError("%r is not a filter (known: %s)" % (name, ", ".join(FILTERS)))
    try:
        return maker(**options)
    except TypeError as error:
        raise OptionError("%s: %s" % (name, error)) from error


def _plain(name, export):
    def make():
        return Plain(name, export)
    return make


def _sections(name, export):
    def make(start=None, end=None, start_from=None, end_from=None):
        return Sections(name, export, start, end, start_from, end_from)
    return make


# The filters by the tool's words, and the option that NAME=VALUE sets in a
# step.
FILTERS = {
    "marquee": _plain("marquee", "fHtmlDeleteMarqueeTag"),
    "forms": lambda kinds: Forms(kinds),
    "images": Images,
    "end-tags": _plain("end-tags", "fHtmlDeleteNothingEndTag"),
    "tables": lambda border: Tables(border),
    "outer-tables": _plain("outer-tables", "fHtmlDeleteOutSideTableTag"),
    "table-only": _plain("table-only", "fHtmlLeaveTableOnlyTag"),
    "colspan": _plain("colspan", "fHtmlCheckColSpan"),
    "br": LineBreaks,
    "strip-br": _plain("strip-br", "fHtmlDeleteBRTag"),
    "nbsp": _plain("nbsp", "fHtmlChange_nbsp"),
    "cut": _sections("cut", "fHtmlDeleteSelectCommentData"),
    "keep": _sections("keep", "fHtmlLeaveSelectCommentData"),
    "links": Links,
    "image-sources": _plain("image-sources", "fHtmlLeaveImgSrc"),
    "declare-charset": DeclareCharset,
    "utf8": Utf8,
}
MAIN_OPTIONS = {"forms": "kinds", "images": "listed", "tables": "border", "br": "marker", "links": "form",
                "declare-charset": "charset", "utf8": "from"}
