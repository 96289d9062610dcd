"""The steps of run: the tool's form "NAME[=VALUE][:OPTION=VALUE...]",
"STEP,STEP,..." in one string, or (name, value) and (name, {option: value})
tuples."""

from ._errors import OptionError
from ._filters import FILTERS, MAIN_OPTIONS, Filter, LineBreaks, make_filter

# Options whose text in a step carries the tool's escapes.
_MARKER_OPTIONS = ("start", "end")
_ESCAPES = {"\\": "\\", "n": "\n", "r": "\r", "t": "\t", "0": "\0"}


def unescape(option, text):
    """A marker written in a step: its text with \\\\, \\n, \\r, \\t, \\0 and
    \\xHH, in UTF-8 (\\xHH gives the byte HH)."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        i += 1
        if c != "\\":
            out += c.encode("utf-8")
            continue
        if i == len(text):
            raise OptionError("%s: a lone '\\' at the end" % option)
        c = text[i]
        i += 1
        if c in _ESCAPES:
            out += _ESCAPES[c].encode("ascii")
        elif c == "x":
            digits = text[i:i + 2]
            if len(digits) != 2 or any(d not in "0123456789abcdefABCDEF" for d in digits):
                raise OptionError("%s: \\x needs two hexadecimal digits" % option)
            out.append(int(digits, 16))
            i += 2
        else:
            raise OptionError("%s: unknown escape '\\%s'" % (option, c))
    return bytes(out)


def _main_option(name):
    option = MAIN_OPTIONS.get(name.replace("_", "-"))
    if option is None:
        raise OptionError("%s takes no value" % name)
    return option


def parse_step(text):
    """One step in the tool's form."""
    if not text:
        raise OptionError("steps: an empty step")
    parts = text.split(":")
    name, equals, value = parts[0].partition("=")
    options = {}
    if equals:
        options[_main_option(name)] = value
    for part in parts[1:]:
        option, equals, value = part.partition("=")
        option = option.replace("-", "_")
        options[option] = (unescape(option, value) if option in _MARKER_OPTIONS else value) if equals else True
    return make_filter(name, options)


def parse_steps(steps):
    """The filters that `steps` names, in order, their options read."""
    if isinstance(steps, str):
        steps = steps.split(",")
    else:
        try:
            steps = list(steps)
        except TypeError:
            raise OptionError("steps: give a text \"NAME,NAME\" or a list of steps, not %r" % (steps,)) from None
    filters = []
    for step in steps:
        if isinstance(step, Filter):
            filters.append(step)
        elif isinstance(step, str):
            filters.append(parse_step(step))
        elif isinstance(step, tuple) and len(step) in (1, 2) and isinstance(step[0], str):
            options = step[1] if len(step) == 2 else {}
            if not isinstance(options, dict):
                options = {_main_option(step[0]): options}
            filters.append(make_filter(step[0], options))
        else:
            raise OptionError("steps: %r is no step (give 'NAME[=VALUE]' or (NAME, VALUE or OPTIONS))" % (step,))
    if not filters:
        raise OptionError("steps: give at least one step (filters: %s)" % ", ".join(FILTERS))
    return filters


class RunOutput(bytes):
    """The last step's output, as bytes, with `marker`: the marker that the
    last br step chose (a character of MARKER_ALPHABET or ENTITY_MARKER), or
    None when no br step replaced a line break or there is no br step."""

    def __new__(cls, output, marker=None):
        self = super().__new__(cls, output)
        self.marker = marker
        return self

    def __reduce__(self):
        return (RunOutput, (bytes(self), self.marker))


def apply_steps(filters, document):
    """`document` through every filter in order: the last one's output, as
    a RunOutput that carries the marker of the br step."""
    marker = None
    for step in filters:
        value, document = step.apply(document)
        if isinstance(step, LineBreaks):
            marker = LineBreaks.marker(value)
    return RunOutput(document, marker)
