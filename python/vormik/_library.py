"""The native library, found and loaded once, and its in-memory entry.

The library is looked for in this order: the file that VORMIK_LIBRARY names
(a relative name is read from the current folder), libvormik.so beside this
package (built into it at install), then the system's loader (an installed
libvormik.so.0). Every filter runs through one entry, vormik_filter, on bytes
in memory; ctypes lets go of the interpreter lock during the call, so threads
run filters side by side.
"""

import ctypes
import os
import threading

from ._errors import FilterError, LibraryError

_STATUS_OK = 0
_STATUS_NOT_WRITTEN = 1
_STATUS_CAUSES = {
    -1: "the library does not know this filter",
    -2: "the library refused the arguments",
    -3: "memory ran out for the output",
}

# Inputs of this size and more are refused by every filter.
LARGEST_INPUT = 0xFFFFFFFF - 2

_lock = threading.Lock()
_library = None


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
        except AttributeError:
            errors.append(candidate + ": no in-memory entry (vormik_filter) in it")
            continue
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
    status = lib.vormik_filter(
        export.encode("ascii"), document, len(document), arg_array, len(args), blob_array, length_array,
        len(blobs), ctypes.byref(value), ctypes.byref(output), ctypes.byref(output_length))
    if status == _STATUS_NOT_WRITTEN:
        return value.value, None
    if status != _STATUS_OK:
        raise LibraryError("%s: %s (status %d)" % (export, _STATUS_CAUSES.get(status, "unknown status"), status))
    try:
        data = ctypes.string_at(output, output_length.value) if output.value else b""
    finally:
        lib.vormik_free(output)
    return value.value, data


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
