"""Option words, steps and documents: what each turns into, and what is
refused with which error."""

import os
import pathlib
import tempfile
import threading
import unittest

import vormik
from vormik import _filters, _steps

from . import support


def arguments(step, document=b""):
    return step.arguments(document)


class WordsBecomeArguments(unittest.TestCase):
    def test_flags_of_form_kinds_and_borders(self):
        cases = [
            (_filters.Forms("all"), 0x3FF),
            (_filters.Forms("input"), 0x1),
            (_filters.Forms("legend,fieldset"), 0x300),
            (_filters.Forms(["button", "option", "optgroup", "label"]), 0x4 | 0x20 | 0x40 | 0x80),
            (_filters.Forms("textarea+select+form"), 0x8 | 0x10 | 0x2),
            (_filters.Forms("input,0x400"), 0x401),
            (_filters.Forms(0xFFFFFFFF), -1),
            (_filters.Tables("zero"), 1),
            (_filters.Tables("none"), 2),
            (_filters.Tables("none,zero"), 3),
            (_filters.Tables(0), 0),
        ]
        for step, flags in cases:
            with self.subTest(step=vars(step)):
                self.assertEqual(arguments(step), ((flags,), ()))

    def test_line_break_markers_and_runs(self):
        cases = [
            ({}, (0, 0, 0)),
            ({"marker": "auto", "runs": "collapse"}, (0, 0, 1)),
            ({"marker": 0, "runs": "br"}, (0, 1, 2)),
            ({"marker": "80"}, (80, 1, 0)),
            ({"marker": "entity"}, (0xFFFF, 1, 0)),
            ({"marker": "0x10", "runs": "none"}, (16, 1, 0)),
        ]
        for options, args in cases:
            with self.subTest(options):
                self.assertEqual(arguments(_filters.LineBreaks(**options)), (args, ()))

    def test_images_names_and_modes(self):
        with tempfile.NamedTemporaryFile("wb", delete=False) as names:
            names.write(b"one.gif\r\n\ntwo.png\n")
        self.addCleanup(os.remove, names.name)
        cases = [
            ({"all": True}, (0, 0), b""),
            ({"listed": "a.gif"}, (5, 1), b"a.gif"),
            ({"listed": "a.gif,b.png+c"}, (15, 1), b"a.gif\r\nb.png\r\nc"),
            ({"listed": ["x,y.gif"]}, (7, 1), b"x,y.gif"),
            ({"unlisted": ["\u5199\u771f.jpg"]}, (10, 2), "\u5199\u771f.jpg".encode()),
            ({"names_from": names.name}, (16, 1), b"one.gif\r\ntwo.png"),
            ({"unlisted": "z", "names_from": names.name}, (19, 2), b"z\r\none.gif\r\ntwo.png"),
        ]
        for options, args, names_blob in cases:
            with self.subTest(options):
                self.assertEqual(arguments(_filters.Images(**options)), (args, (names_blob,)))

    def test_links_charsets_and_markers(self):
        self.assertEqual(arguments(_filters.Links("element")), ((0,), ()))
        self.assertEqual(arguments(_filters.Links("cells")), ((1,), ()))
        for code, name in enumerate(["shift_jis", "iso-2022-jp", "euc-jp", "utf-8"]):
            self.assertEqual(arguments(_filters.DeclareCharset(name)), ((code,), ()))
        cut = vormik.steps(["cut:start=<!-- a -->:end=\\x00\\r\\n\\\\"])[0]
        self.assertEqual(arguments(cut), ((10, 4), (b"<!-- a -->", b"\x00\r\n\\")))

    def test_unknown_words_and_missing_choices_are_refused(self):
        cases = [
            (vormik.forms, ("all,inputs",), {}),
            (vormik.forms, ("",), {}),
            (vormik.forms, (True,), {}),
            (vormik.forms, (1 << 32,), {}),
            (vormik.tables, ("zeros",), {}),
            (vormik.images, (), {}),
            (vormik.images, (), {"all": True, "listed": "a"}),
            (vormik.images, (), {"listed": "a", "unlisted": "b"}),
            (vormik.images, (), {"listed": ["n" * 32768]}),
            (vormik.br, (), {"marker": 81}),
            (vormik.br, (), {"marker": "A"}),
            (vormik.br, (), {"runs": "1"}),
            (vormik.cut, (), {"start": "<!--"}),
            (vormik.keep, (), {"start": b"", "end": b"x"}),
            (vormik.cut, (), {"start": "s" * 32768, "end": "e"}),
            (vormik.cut, (), {"start": "a", "end": "b", "start_from": "/nowhere"}),
            (vormik.links, (), {"form": 1}),
            (vormik.links, (), {"form": "cell"}),
            (vormik.declare_charset, (), {"charset": "sjis"}),
        ]
        for function, args, options in cases:
            with self.subTest(function=function.__name__, args=args, options=options):
                with self.assertRaises(vormik.OptionError) as raised:
                    function(b"<p>", *args, **options)
                self.assertIsInstance(raised.exception, ValueError)
                self.assertTrue(str(raised.exception))


class Steps(unittest.TestCase):
    def test_forms_of_a_step_give_the_same_filter(self):
        same = [
            ("forms=input+select", ("forms", "input,select"), ("forms", {"kinds": ["input", "select"]})),
            ("images:all", ("images", {"all": True}), "images:all"),
            ("images=a.gif+b.gif", ("images", "a.gif,b.gif"), ("images", {"listed": ["a.gif", "b.gif"]})),
            ("images:unlisted=a.gif", ("images", {"unlisted": "a.gif"}), ("images", {"unlisted": ["a.gif"]})),
            ("br=entity:runs=collapse", ("br", {"marker": "entity", "runs": "collapse"}), ("br", "entity")),
            ("declare-charset=utf-8", ("declare_charset", "utf-8"), ("declare-charset", {"charset": "utf-8"})),
            ("end-tags", ("end_tags",), "end_tags"),
            ("cut:start=<!-- a -->:end=<!-- b -->", ("cut", {"start": "<!-- a -->", "end": b"<!-- b -->"}),
             ("cut", {"start": b"<!-- a -->", "end": "<!-- b -->"})),
        ]
        for forms in same:
            with self.subTest(forms[0]):
                prepared = [vormik.steps([form])[0] for form in forms]
                if forms[0] == "br=entity:runs=collapse":
                    prepared.pop()  # the tuple form with a value sets the marker only
                for step in prepared[1:]:
                    self.assertEqual(vars(step), vars(prepared[0]))
                    self.assertEqual(type(step), type(prepared[0]))

    def test_a_string_of_steps_is_split_at_commas(self):
        names = [step.name for step in vormik.steps("marquee,forms=all,end-tags,nbsp,declare-charset=auto")]
        self.assertEqual(names, ["marquee", "forms", "end-tags", "nbsp", "declare-charset"])

    def test_steps_that_are_refused(self):
        for steps in ["", [], "marquee,,nbsp", "charset", "office", "union", "blink", "marquee=1", "nbsp:x=1",
                      [("forms",)], [42], [("forms", "all", "extra")], "cut:start=\\q:end=b",
                      "cut:start=a\\:end=b", "cut:start=\\x4:end=b"]:
            with self.subTest(steps=steps):
                self.assertRaises(vormik.OptionError, vormik.run, b"<p>", steps)

    def test_unescape(self):
        self.assertEqual(_steps.unescape("start", "a\\tb\\0\\xff\u00e9"), b"a\tb\x00\xff\xc3\xa9")


class Documents(unittest.TestCase):
    def test_bytes_and_paths_alike(self):
        page = b"a<marquee>b</marquee>c"
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "\u9801.html")
            with open(path, "wb") as file:
                file.write(page)
            for given in (page, bytearray(page), memoryview(page), path, pathlib.Path(path)):
                with self.subTest(type(given).__name__):
                    self.assertEqual(vormik.marquee(given), b"abc")
                    self.assertEqual(vormik.run(given, ["marquee"]), b"abc")

    def test_a_file_that_cannot_be_read(self):
        with tempfile.TemporaryDirectory() as folder:
            for path in (os.path.join(folder, "missing.html"), folder):
                with self.subTest(path):
                    with self.assertRaises(vormik.InputError) as raised:
                        vormik.marquee(path)
                    self.assertIn(path, str(raised.exception))
                    self.assertIsInstance(raised.exception.__cause__, OSError)

    def test_what_is_no_document(self):
        for given in (None, 3, ["<p>"]):
            with self.subTest(given):
                self.assertRaises(vormik.OptionError, vormik.marquee, given)

    def test_threads_side_by_side_give_the_serial_results(self):
        pages = support.documents()
        want = [vormik.marquee(page) for page in pages]
        got = [None] * len(pages)

        def work(offset):
            for i in range(offset, len(pages), 4):
                got[i] = vormik.marquee(pages[i])

        threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(got, want)


class Library(unittest.TestCase):
    def test_a_missing_library_is_a_library_error(self):
        out = support.without_library("vormik.marquee(b'x')")
        self.assertIn("LibraryError", out.stdout, out.stderr)
        self.assertIn("/nowhere/libvormik.so", out.stdout)


if __name__ == "__main__":
    unittest.main()
