"""The native library, found and loaded once, and its in-memory entry.

The library is looked for in this order: the file that VORMIK_LIBRARY names
(a relative name is read from the current folder), libvormik.so beside this
package (built into it at install), then the system's loader (an installed
libvormik.so.0). Every filter runs through one entry, vormik_filter, on bytes
in memory (vormik_filter_held where the library has it: the output is read
where the library made it, not copied out first), and a run of several through vormik_run_steps, which loads the
document once; ctypes lets go of the interpreter lock during the call, so
threads run filters side by side.

The library also gives the words of the filters' options (the marker
alphabet, form kinds, border classes, character-set names) and reads the
syntax of steps, lists and escaped markers; the package keeps no copy.
"""

import ctypes
import os
import threading

from ._errors import FilterError, LibraryError, OptionError

_STATUS_OK = 0
_STATUS_NOT_WRITTEN = 1
_STATUS_SYNTAX = -4
_STATUS_CAUSES = {
    -1: "the library does not know this filter",
    -2: "the library refused the arguments",
    -3: "memory ran out for the output",
}

# Inputs of this size and more are refused by every filter.
LARGEST_INPUT = 0xFFFFFFFF - 2

_lock = threading.Lock()
_library = None


class _Word(ctypes.Structure):
    _fields_ = [("word", ctypes.c_char_p), ("value", ctypes.c_int32)]


class _Step(ctypes.Structure):
    """One step of vormik_run_steps: an export's name and its arguments."""
    _fields_ = [("name", ctypes.c_char_p), ("args", ctypes.POINTER(ctypes.c_int32)), ("arg_count", ctypes.c_size_t),
                ("blobs", ctypes.POINTER(ctypes.c_char_p)), ("blob_lengths", ctypes.POINTER(ctypes.c_size_t)),
                ("blob_count", ctypes.c_size_t)]


# The entries from text to text: text, its length, the output and its length.
_TEXT_ENTRIES = ("vormik_parse_steps", "vormik_list_items", "vormik_unescape")


def _candidates():
    named = os.environ.get("VORMIK_LIBRARY")
    if named:
        return [os.path.abspath(named)]
    here = os.path.dirname(os.path.abspath(__file__))
    return [os.path.join(here, "libvormik.so"), "libvormik.so.0"]


def _load():
    errors = []
    for candidate in _candidates():
        try:
            library = ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(str(error))
            continue
        try:
            entry = library.vormik_filter
            free = library.vormik_free
            alphabet = library.vormik_marker_alphabet
            words = library.vormik_words
            text_entries = [getattr(library, name) for name in _TEXT_ENTRIES]
        except AttributeError as error:
            errors.append(candidate + ": no in-memory entry (%s) in it" % error)
            continue
        alphabet.restype = ctypes.c_char_p
        alphabet.argtypes = []
        words.restype = ctypes.POINTER(_Word)
        words.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t)]
        for text_entry in text_entries:
            text_entry.restype = ctypes.c_int32
            text_entry.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p),
                                   ctypes.POINTER(ctypes.c_size_t)]
        entry.restype = ctypes.c_int32
        entry.argtypes = [
            ctypes.c_char_p,  # name
            ctypes.c_char_p,  # input
            ctypes.c_size_t,
            ctypes.POINTER(ctypes.c_int32),  # args
            ctypes.c_size_t,
            ctypes.POINTER(ctypes.c_char_p),  # blobs
            ctypes.POINTER(ctypes.c_size_t),
            ctypes.c_size_t,
            ctypes.POINTER(ctypes.c_int32),  # value
            ctypes.POINTER(ctypes.c_void_p),  # output
            ctypes.POINTER(ctypes.c_size_t),
        ]
        free.restype = None
        free.argtypes = [ctypes.c_void_p]
        # A library without them copies each output out (vormik_filter).
        held = getattr(library, "vormik_filter_held", None)
        view = getattr(library, "vormik_held_output", None)
        release = getattr(library, "vormik_release_held", None)
        if held is not None and view is not None and release is not None:
            held.restype = ctypes.c_int32
            held.argtypes = entry.argtypes[:9]
            view.restype = ctypes.c_int32
            view.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]
            release.restype = None
            release.argtypes = []
        # A library without it runs the steps of a run one call each.
        run_entry = getattr(library, "vormik_run_steps", None)
        if run_entry is not None:
            run_entry.restype = ctypes.c_int32
            run_entry.argtypes = [
                ctypes.c_char_p,  # input
                ctypes.c_size_t,
                ctypes.POINTER(_Step),
                ctypes.c_size_t,
                ctypes.POINTER(ctypes.c_int32),  # values
                ctypes.POINTER(ctypes.c_size_t),  # failed step
                ctypes.POINTER(ctypes.c_void_p),  # output
                ctypes.POINTER(ctypes.c_size_t),
            ]
        return library
    raise LibraryError("cannot load libvormik.so (set VORMIK_LIBRARY to its path): " + "; ".join(errors))


def library():
    """The loaded library; raises LibraryError when none can be loaded."""
    global _library
    if _library is None:
        with _lock:
            if _library is None:
                _library = _load()
    return _library


def call(export, document, args=(), blobs=()):
    """Runs `export` (its plain name) on `document` (bytes).

    Returns (value, output): the export's value and the bytes it would write,
    or None as output when it would write nothing.
    """
    lib = library()
    arg_array = (ctypes.c_int32 * max(len(args), 1))(*args)
    blob_array = (ctypes.c_char_p * max(len(blobs), 1))(*blobs)
    length_array = (ctypes.c_size_t * max(len(blobs), 1))(*(len(b) for b in blobs))
    value = ctypes.c_int32(0)
    output = ctypes.c_void_p()
    output_length = ctypes.c_size_t(0)
    held = getattr(lib, "vormik_filter_held", None)
    if held is not None and getattr(lib, "vormik_release_held", None) is not None:
        # The output is read where the library made it: one copy, into the
        # bytes returned; the view is given back before the next call.
        status = held(export.encode("ascii"), document, len(document), arg_array, len(args), blob_array,
                      length_array, len(blobs), ctypes.byref(value))
        try:
            if status == _STATUS_OK:
                status = lib.vormik_held_output(ctypes.byref(output), ctypes.byref(output_length))
                if status != _STATUS_OK:
                    raise LibraryError("%s: the library holds no output after a call that wrote one" % export)
                data = ctypes.string_at(output, output_length.value) if output.value else b""
        finally:
            lib.vormik_release_held()
    else:
        status = lib.vormik_filter(
            export.encode("ascii"), document, len(document), arg_array, len(args), blob_array, length_array,
            len(blobs), ctypes.byref(value), ctypes.byref(output), ctypes.byref(output_length))
        if status == _STATUS_OK:
            try:
                data = ctypes.string_at(output, output_length.value) if output.value else b""
            finally:
                lib.vormik_free(output)
    if status == _STATUS_NOT_WRITTEN:
        return value.value, None
    if status != _STATUS_OK:
        raise LibraryError("%s: %s (status %d)" % (export, _STATUS_CAUSES.get(status, "unknown status"), status))
    return value.value, data


def run_steps(document, steps):
    """Runs `steps`, (export, args, blobs) each, one after the other on
    `document` (bytes) in one call of the library, each on the output of the
    one before.

    Returns (values, output), one value per step and the last step's bytes,
    or None when the library cannot give them so: it lacks the entry, or a
    step wrote nothing or was refused (its own call tells why).
    """
    lib = library()
    entry = getattr(lib, "vormik_run_steps", None)
    if entry is None:
        return None
    array = (_Step * max(len(steps), 1))()
    kept = []  # the arrays that the steps point into, alive through the call
    for i, (export, args, blobs) in enumerate(steps):
        arg_array = (ctypes.c_int32 * max(len(args), 1))(*args)
        blob_array = (ctypes.c_char_p * max(len(blobs), 1))(*blobs)
        length_array = (ctypes.c_size_t * max(len(blobs), 1))(*(len(b) for b in blobs))
        kept.append((arg_array, blob_array, length_array))
        array[i] = _Step(export.encode("ascii"), arg_array, len(args), blob_array, length_array, len(blobs))
    values = (ctypes.c_int32 * max(len(steps), 1))()
    failed = ctypes.c_size_t(0)
    output = ctypes.c_void_p()
    output_length = ctypes.c_size_t(0)
    status = entry(document, len(document), array, len(steps), values, ctypes.byref(failed), ctypes.byref(output),
                   ctypes.byref(output_length))
    try:
        if status != _STATUS_OK:
            return None
        data = ctypes.string_at(output, output_length.value) if output.value else b""
    finally:
        lib.vormik_free(output)
    return list(values[:len(steps)]), data


def call_writing(export, filter_name, document, args=(), blobs=()):
    """As call, for a filter that writes: its value and bytes, or FilterError."""
    value, data = call(export, document, args, blobs)
    if data is None:
        if len(document) >= LARGEST_INPUT:
            cause = "the input is too large (4 GiB - 2 bytes or more)"
        else:
            cause = "the filter wrote nothing (memory ran out, or it refuses this input)"
        raise FilterError(filter_name, cause, value)
    return value, data


# ---- the words of the options, and the syntax of steps --------------------------

def marker_alphabet():
    """The characters of the line-break marker alphabet, by code."""
    return library().vormik_marker_alphabet().decode("ascii")


def words(table):
    """The (word, value) pairs of one of the library's tables of words."""
    count = ctypes.c_size_t(0)
    entries = library().vormik_words(table.encode("ascii"), ctypes.byref(count))
    if not entries:
        raise LibraryError("the library has no table of words %r" % table)
    return [(entries[i].word.decode("ascii"), entries[i].value) for i in range(count.value)]


def _text_entry(name, text):
    """(status, output bytes) of an entry from text (bytes) to text."""
    lib = library()
    output = ctypes.c_void_p()
    length = ctypes.c_size_t(0)
    status = getattr(lib, name)(text, len(text), ctypes.byref(output), ctypes.byref(length))
    try:
        data = ctypes.string_at(output, length.value) if output.value else b""
    finally:
        lib.vormik_free(output)
    if status not in (_STATUS_OK, _STATUS_SYNTAX):
        raise LibraryError("%s: %s (status %d)" % (name, _STATUS_CAUSES.get(status, "unknown status"), status))
    return status, data


def _fields(data):
    """The fields of a parsed text: (letter, bytes) pairs, each written as
    its letter, its length in decimal, ':' and its bytes."""
    fields = []
    at = 0
    while at < len(data):
        colon = data.index(b":", at)
        length = int(data[at + 1:colon])
        fields.append((chr(data[at]), data[colon + 1:colon + 1 + length]))
        at = colon + 1 + length
    return fields


def parse_steps(text):
    """The steps of `text` ("STEP,STEP,..."): (name, value, [(option,
    value)]) each, a value None where none is written; OptionError with the
    reason when the text is no list of steps."""
    status, data = _text_entry("vormik_parse_steps", text.encode("utf-8", "surrogateescape"))
    if status == _STATUS_SYNTAX:
        raise OptionError("steps: " + data.decode("utf-8", "replace"))
    steps = []
    for letter, field in _fields(data):
        field = field.decode("utf-8", "surrogateescape")
        if letter == "S":
            steps.append((field, None, []))
        elif letter == "V":
            steps[-1] = (steps[-1][0], field, steps[-1][2])
        elif letter == "O":
            steps[-1][2].append((field, None))
        else:
            steps[-1][2][-1] = (steps[-1][2][-1][0], field)
    return steps


def list_items(text):
    """The items of a list (bytes) separated by ',' or '+', empty ones left
    out."""
    return [field for _, field in _fields(_text_entry("vormik_list_items", text)[1])]


def unescape(option, text):
    """A marker with its escapes read (text is bytes): its bytes, or
    OptionError naming `option`."""
    status, data = _text_entry("vormik_unescape", text)
    if status == _STATUS_SYNTAX:
        raise OptionError("%s: %s" % (option, data.decode("utf-8", "replace")))
    return data
