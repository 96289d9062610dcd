"""The exceptions of the package: every one is a VormikError."""


class VormikError(Exception):
    """Anything that kept a filter from giving its result."""


class LibraryError(VormikError):
    """The native library cannot be loaded, or refused a call."""


class OptionError(VormikError, ValueError):
    """An option word, a step or an argument that the filter cannot take."""


class InputError(VormikError):
    """A document named by its path cannot be read; the OSError is its cause."""

    def __init__(self, path, error):
        super().__init__("cannot read %s: %s" % (path, error.strerror or error))
        self.path = path
        self.errno = error.errno


class FilterError(VormikError):
    """The filter ran and wrote nothing.

    `filter` is its name and `value` the failure result that the export
    returns.
    """

    def __init__(self, filter_name, cause, value=0):
        super().__init__("%s: %s" % (filter_name, cause))
        self.filter = filter_name
        self.cause = cause
        self.value = value
