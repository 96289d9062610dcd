"""vormik.run gives what its steps give as single calls one after the other:
the same bytes, the marker of its last br step, and the same error where a
step cannot give its result, whether the library runs the steps in one call
or a step (utf8) runs as its own call between them."""

import concurrent.futures
import unittest

import vormik
from vormik import _filters, _steps

from . import support

# Step lists that reach every filter and option kind, the README's first.
STEP_LISTS = [
    "marquee,forms=all,end-tags,nbsp,declare-charset=auto",
    "images=spacer.gif+ad,tables=zero+none,colspan,br=5:runs=br,cut:start=<!--:end=-->",
    "br,outer-tables,table-only,strip-br,declare-charset=euc-jp",
    "images:unlisted=gif,forms=input+select,keep:start=<body:end=</body,links=cells",
    "image-sources,tables=zero",
    "declare-charset=guess,marquee,br:runs=collapse,br=entity",
    "marquee,utf8,forms=all,declare-charset=auto",
    "utf8:lossy,br,utf8:lossy,nbsp",
    "images:all,links",
]


def chained(filters, document):
    """The filters one single call each, as the output and the marker of
    the last br step."""
    marker = None
    for step in filters:
        value, document = step.apply(document)
        if isinstance(step, _filters.LineBreaks):
            marker = _filters.LineBreaks.marker(value)
    return document, marker


def outcome(call):
    """What `call` gives: ("ok", bytes, marker) or ("error", its class, its
    message, the filter's name and value)."""
    try:
        output = call()
    except vormik.VormikError as error:
        return ("error", type(error), str(error), getattr(error, "filter", None), getattr(error, "value", None))
    if isinstance(output, tuple):
        return ("ok",) + tuple(output)
    return ("ok", bytes(output), output.marker)


class RunGivesTheChainedCalls(unittest.TestCase):
    def test_every_step_list_on_every_document(self):
        for steps in STEP_LISTS:
            filters = vormik.steps(steps)
            for number, document in enumerate(support.documents()):
                with self.subTest(steps=steps, document=number):
                    self.assertEqual(outcome(lambda: vormik.run(document, steps)),
                                     outcome(lambda: chained(filters, document)))

    def test_hand_worked_runs(self):
        alphabet = vormik.MARKER_ALPHABET
        cases = [
            # Each step works on the output of the one before.
            (b"a<marquee>b<br>c</marquee>&nbsp;", "marquee,strip-br,nbsp", b"abc ", None),
            # The marker is that of the last br step, also when it replaced
            # nothing: the first br took every tag.
            (b"<p>x<br>y</p>", "br,br=3", b"<p>x" + alphabet[0].encode() + b"y</p>", None),
            (b"<p>x<br>y</p>", "marquee,br=3,nbsp", b"<p>x" + alphabet[3].encode() + b"y</p>", alphabet[3]),
            (b"<p>x<br>y</p>", "br=entity", b"<p>x&#1;y</p>", vormik.ENTITY_MARKER),
            # A charset that detection does not find declares nothing.
            (b"<html><head></head>plain</html>", "declare-charset=auto,marquee", b"<html><head></head>plain</html>",
             None),
            # utf8 between steps of the library: an ASCII page stays as it is.
            (b"a<marquee>b</marquee><br>c", "marquee,utf8,strip-br", b"abc", None),
        ]
        for document, steps, output, marker in cases:
            with self.subTest(steps=steps):
                got = vormik.run(document, steps)
                self.assertEqual(bytes(got), output)
                self.assertEqual(got.marker, marker)

    def test_errors_are_those_of_the_single_calls(self):
        # A byte that does not decode stops the utf8 step after the library's.
        undecodable = b"a<marquee>\xff\xfe</marquee>"
        for steps in ("marquee,utf8=euc-jp,nbsp", "utf8=euc-jp", "nbsp,utf8,marquee"):
            with self.subTest(steps=steps):
                got = outcome(lambda: vormik.run(undecodable, steps))
                self.assertEqual(got[:2], ("error", vormik.FilterError))
                self.assertEqual(got[3], "utf8")
                self.assertEqual(got, outcome(lambda: chained(vormik.steps(steps), undecodable)))
        # Steps refused before anything runs.
        for steps in ("nope", "marquee,forms=nothing", "images", "cut:start=x", ""):
            with self.subTest(steps=steps):
                with self.assertRaises(vormik.OptionError):
                    vormik.run(b"<p>x</p>", steps)

    def test_a_step_that_writes_nothing_raises_its_own_error(self):
        # A section filter whose start marker is emptied after its options
        # were read: the library refuses it within the run; the run raises
        # what its own call raises, naming it, after the steps before it.
        refused = _filters.make_filter("cut", {"start": "<!--", "end": "-->"})
        refused.start = b""
        for filters in ([refused], [vormik.steps("marquee")[0], refused, vormik.steps("nbsp")[0]]):
            with self.subTest(steps=len(filters)):
                got = outcome(lambda: vormik.run(b"a<marquee>b</marquee><!--c-->", filters))
                self.assertEqual(got[:2], ("error", vormik.FilterError))
                self.assertEqual(got[3:], ("cut", 0))
                self.assertEqual(got, outcome(lambda: chained(filters, b"a<marquee>b</marquee><!--c-->")))

    def test_threads_side_by_side_give_the_chained_results(self):
        steps = STEP_LISTS[0] + ",br,images:all"
        filters = vormik.steps(steps)
        pages = support.documents()
        want = [chained(filters, page) for page in pages]

        def run(page):
            output = vormik.run(page, filters)
            return bytes(output), output.marker

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            self.assertEqual(list(pool.map(run, pages)), want)

    def test_the_steps_run_in_one_call_of_the_library(self):
        # Between two utf8 steps, the library's steps make one stretch.
        calls = []
        run_steps = _steps._library.run_steps

        def counted(document, steps):
            calls.append([step[0] for step in steps])
            return run_steps(document, steps)

        _steps._library.run_steps = counted
        try:
            vormik.run(b"<p>x</p>", "marquee,nbsp,utf8,br,declare-charset=auto,utf8")
        finally:
            _steps._library.run_steps = run_steps
        self.assertEqual(calls, [["fHtmlDeleteMarqueeTag", "fHtmlChange_nbsp"],
                                 ["fHtmlChangeBR", "fHtmlCheckAndCharset"]])


if __name__ == "__main__":
    unittest.main()
