"""The steps of run: the tool's form "NAME[=VALUE][:OPTION=VALUE...]",
"STEP,STEP,..." in one string, or (name, value) and (name, {option: value})
tuples."""

from . import _library
from ._errors import OptionError
from ._filters import FILTERS, MAIN_OPTIONS, Filter, LineBreaks, make_filter

# Options whose text in a step carries the tool's escapes.
_MARKER_OPTIONS = ("start", "end")


def unescape(option, text):
    """A marker written in a step: its text with \\\\, \\n, \\r, \\t, \\0 and
    \\xHH, in UTF-8 (\\xHH gives the byte HH)."""
    return _library.unescape(option, text.encode("utf-8", "surrogateescape"))


def _main_option(name):
    option = MAIN_OPTIONS.get(name.replace("_", "-"))
    if option is None:
        raise OptionError("%s takes no value" % name)
    return option


def _step_filter(name, value, written_options):
    """The filter of one step as the library read it."""
    options = {}
    if value is not None:
        options[_main_option(name)] = value
    for option, text in written_options:
        option = option.replace("-", "_")
        if text is None:
            options[option] = True
        else:
            options[option] = unescape(option, text) if option in _MARKER_OPTIONS else text
    return make_filter(name, options)


def _text_filters(text):
    return [_step_filter(*step) for step in _library.parse_steps(text)]


def parse_step(text):
    """One step in the tool's form."""
    filters = _text_filters(text)
    if len(filters) != 1:
        raise OptionError("steps: %r is %d steps, not one" % (text, len(filters)))
    return filters[0]


def parse_steps(steps):
    """The filters that `steps` names, in order, their options read."""
    if isinstance(steps, str):
        steps = _text_filters(steps)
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


def _chained(filters, document):
    """The filters one call each: their values and the last output."""
    values = []
    for step in filters:
        value, document = step.apply(document)
        values.append(value)
    return values, document


def apply_steps(filters, document):
    """`document` through every filter in order: the last one's output, as
    a RunOutput that carries the marker of the br step.

    Filters that the library runs as steps go through it in one call for
    each stretch of them; the others (utf8) are their own calls. Where the
    library gives no result for a stretch (a step wrote nothing), the
    stretch runs again one call each, so that the failing step raises what
    its own call raises."""
    values = []
    at = 0
    while at < len(filters):
        stretch = []
        while at + len(stretch) < len(filters):
            step = filters[at + len(stretch)].run_step()
            if step is None:
                break
            stretch.append(step)
        part = filters[at:at + max(len(stretch), 1)]
        ran = _library.run_steps(document, stretch) if stretch else None
        part_values, document = ran if ran is not None else _chained(part, document)
        values.extend(part_values)
        at += len(part)
    marker = None
    for step, value in zip(filters, values):
        if isinstance(step, LineBreaks):
            marker = LineBreaks.marker(value)
    return RunOutput(document, marker)
