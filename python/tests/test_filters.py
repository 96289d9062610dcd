"""Each Python filter gives what the library's file export gives on the same
document with the arguments that its option words stand for."""

import unittest

import vormik

from . import support

NAMES = b"spacer.gif\r\nad"
START, END = b"<!-- ad -->", b"<!-- /ad -->"

# (what, the Python call, the export, its arguments after the two paths)
CASES = [
    ("marquee", vormik.marquee, "fHtmlDeleteMarqueeTag", (0, 0)),
    ("forms all", lambda d: vormik.forms(d, "all"), "fHtmlDeleteFormInfo", (0x3FF, 0)),
    ("forms as a list", lambda d: vormik.forms(d, ["input", "select"]), "fHtmlDeleteFormInfo", (0x11, 0)),
    ("forms as text with '+'", lambda d: vormik.forms(d, "form+textarea"), "fHtmlDeleteFormInfo", (0xA, 0)),
    ("forms by number", lambda d: vormik.forms(d, 0x200), "fHtmlDeleteFormInfo", (0x200, 0)),
    ("forms by hexadecimal text", lambda d: vormik.forms(d, "0x80"), "fHtmlDeleteFormInfo", (0x80, 0)),
    ("images all", lambda d: vormik.images(d, all=True), "fHtmlDeleteImgTag", (b"", 0, 0, 0)),
    ("images listed as text", lambda d: vormik.images(d, listed="spacer.gif,ad"), "fHtmlDeleteImgTag",
     (NAMES, len(NAMES), 1, 0)),
    ("images unlisted as a list", lambda d: vormik.images(d, unlisted=[b"photo.jpg"]), "fHtmlDeleteImgTag",
     (b"photo.jpg", 9, 2, 0)),
    ("end tags", vormik.end_tags, "fHtmlDeleteNothingEndTag", (0, 0)),
    ("tables zero", lambda d: vormik.tables(d, "zero"), "fHtmlDeleteTableTag", (1, 0)),
    ("tables none", lambda d: vormik.tables(d, ["none"]), "fHtmlDeleteTableTag", (2, 0)),
    ("tables both", lambda d: vormik.tables(d, "zero,none"), "fHtmlDeleteTableTag", (3, 0)),
    ("outer tables", vormik.outer_tables, "fHtmlDeleteOutSideTableTag", (0, 0)),
    ("table only", vormik.table_only, "fHtmlLeaveTableOnlyTag", (0, 0)),
    ("colspan", vormik.colspan, "fHtmlCheckColSpan", (0, 0)),
    ("br auto", lambda d: vormik.br(d).output, "fHtmlChangeBR", (0, 0, 0)),
    ("br code 7, runs collapse", lambda d: vormik.br(d, 7, "collapse").output, "fHtmlChangeBR", (7, 1, 1)),
    ("br entity, runs br", lambda d: vormik.br(d, "entity", "br").output, "fHtmlChangeBR", (0xFFFF, 1, 2)),
    ("br code as text", lambda d: vormik.br(d, "80").output, "fHtmlChangeBR", (80, 1, 0)),
    ("strip br", vormik.strip_br, "fHtmlDeleteBRTag", (0, 0)),
    ("nbsp", vormik.nbsp, "fHtmlChange_nbsp", (0, 0)),
    ("cut", lambda d: vormik.cut(d, START, END.decode()), "fHtmlDeleteSelectCommentData",
     (START, len(START), END, len(END), 0, 0)),
    ("keep", lambda d: vormik.keep(d, START.decode(), END), "fHtmlLeaveSelectCommentData",
     (START, len(START), END, len(END), 0, 0)),
    ("links element", vormik.links, "fHtmlLeaveLinkTag", (0, 0)),
    ("links cells", lambda d: vormik.links(d, "cells"), "fHtmlLeaveLinkTag", (1, 0)),
    ("image sources", vormik.image_sources, "fHtmlLeaveImgSrc", (0, 0)),
    ("declare shift_jis", lambda d: vormik.declare_charset(d, "shift_jis"), "fHtmlCheckAndCharset", (0, 0)),
    ("declare iso-2022-jp", lambda d: vormik.declare_charset(d, "iso-2022-jp"), "fHtmlCheckAndCharset", (1, 0)),
    ("declare euc-jp", lambda d: vormik.declare_charset(d, "euc-jp"), "fHtmlCheckAndCharset", (2, 0)),
    ("declare utf-8", lambda d: vormik.declare_charset(d, "utf-8"), "fHtmlCheckAndCharset", (3, 0)),
]

# The names of the detections' codes, written out by hand.
CHARSET_NAMES = {0: "shift_jis", 1: "iso-2022-jp", 2: "euc-jp", 3: "utf-8", -1: None}
OFFICE_NAMES = {0: None, 1: "word processor", 2: "spreadsheet", 3: "presentation"}


class FiltersGiveTheExportsResults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.documents = support.documents()
        cls.files = support.FileExports()

    @classmethod
    def tearDownClass(cls):
        cls.files.close()

    def check(self, what, call, document, want):
        """`want` is the export's output, or None when it wrote nothing."""
        if want is None:
            with self.assertRaises(vormik.FilterError, msg=what):
                call(document)
        else:
            self.assertEqual(call(document), want, what)

    def test_every_filter_on_every_document(self):
        for what, call, export, args in CASES:
            for number, document in enumerate(self.documents):
                with self.subTest(what, document=number):
                    _, want = self.files.run(export, document, *args)
                    self.check(what, call, document, want)

    def test_declare_charset_auto_declares_the_detected_set(self):
        for number, document in enumerate(self.documents):
            with self.subTest(document=number):
                code = self.files.value("fHtmlGetCharset", document)
                # Where none is found the page stays as it is: no empty name.
                want = self.files.run("fHtmlCheckAndCharset", document, code, 0)[1] if code >= 0 else document
                self.check("declare auto", vormik.declare_charset, document, want)

    def test_br_names_the_marker_of_the_exports_value(self):
        markers = {0: None, -1: "&#1;", 1: "A", 26: "Z", 27: "a", 53: "0", 63: "!", 81: "~"}
        for args, call in (((0, 0, 0), lambda d: vormik.br(d)),
                           ((0, 0, 1), lambda d: vormik.br(d, runs="collapse")),
                           ((30, 1, 0), lambda d: vormik.br(d, marker=30))):
            for number, document in enumerate(self.documents):
                with self.subTest(args=args, document=number):
                    value, want = self.files.run("fHtmlChangeBR", document, *args)
                    if want is None:
                        self.assertRaises(vormik.FilterError, call, document)
                        continue
                    result = call(document)
                    self.assertEqual(result.output, want)
                    if value in markers:
                        self.assertEqual(result.marker, markers[value])
                    else:
                        self.assertEqual(result.marker, vormik.MARKER_ALPHABET[value - 1])

    def test_detections_name_the_exports_value(self):
        for number, document in enumerate(self.documents):
            with self.subTest(document=number):
                charset = self.files.value("fHtmlGetCharset", document)
                office = self.files.value("fCheckOfficeApp", document)
                self.assertEqual(vormik.charset(document), CHARSET_NAMES[charset])
                self.assertEqual(vormik.office(document), OFFICE_NAMES[office])

    def test_union_gives_the_first_files_new_bytes(self):
        pairs = [
            (b"<html><body>one</body></html>", b"<html><head></head><body>two</body></html>"),
            (b"<HTML><body>one</body>\r\n", b" <head><title>t</title></head><body>two</body></html>"),
            (b"<html></html>", b"<head> at index 0 only"),
            (b"<html></html>", b""),
        ] + list(zip(self.documents[::2], self.documents[1::2]))
        for number, (first, second) in enumerate(pairs):
            with self.subTest(pair=number):
                _, after = self.files.union(first, second)
                try:
                    joined = vormik.union(first, second)
                except vormik.FilterError:
                    self.assertEqual(after, first, "the export changed the first file")
                else:
                    self.assertEqual(joined, after)


class WorkedExamples(unittest.TestCase):
    def test_marquee(self):
        cases = [
            (b"a<marquee behavior=\"alternate\">b</marquee>c", b"abc"),
            (b"<MARQUEE>t</Marquee>", b"t"),
            (b"<marquee>a<marquee>b</marquee>c</marquee>", b"abc"),
            (b"<!-- <marquee>a</marquee> -->", b"<!-- <marquee>a</marquee> -->"),
            (b"\x82\xa0<p>\x00\x00", b"\x82\xa0<p>\x00\x00"),
            (b"", b""),
        ]
        for given, want in cases:
            with self.subTest(given):
                self.assertEqual(vormik.marquee(given), want)

    def test_the_library_holds_no_output_after_a_call(self):
        # Each output is read where the library made it and given back at
        # once: the bytes returned are the caller's own.
        import ctypes
        from vormik import _library
        lib = _library.library()
        if getattr(lib, "vormik_held_output", None) is None:
            self.skipTest("the library has no held outputs")
        first = vormik.marquee(b"<marquee>" + b"a" * 100000 + b"</marquee>")
        output, length = ctypes.c_void_p(), ctypes.c_size_t(7)
        self.assertEqual(lib.vormik_held_output(ctypes.byref(output), ctypes.byref(length)), 1)
        self.assertEqual((output.value, length.value), (None, 0))
        vormik.nbsp(b"x&nbsp;y")
        self.assertEqual(first, b"a" * 100000)

    def test_option_words_reach_the_filters(self):
        images = b'<img src="a.gif">x<img src="b.png">'
        cases = [
            (lambda: vormik.forms(b"a<input type=text>b", "input"), b"ab"),
            (lambda: vormik.forms(b"<form>x</form>", "input"), b"<form>x</form>"),
            (lambda: vormik.forms(b"<form>x</form>", ["form"]), b"x"),
            (lambda: vormik.images(images, listed="a.gif"), b'x<img src="b.png">'),
            (lambda: vormik.images(images, unlisted=["a.gif"]), b'<img src="a.gif">x'),
            (lambda: vormik.images(images, all=True), b"x"),
            (lambda: vormik.br(b"<p title=A>B<br></p>"), (b"<p title=A>BA</p>", "A")),
            (lambda: vormik.br(b"x<br>y", marker="entity"), (b"x&#1;y", "&#1;")),
            (lambda: vormik.br(b"x<br>y", marker=2), (b"xCy", "C")),
            (lambda: vormik.br(b"x<br><br>y", runs="collapse"), (b"xAy", "A")),
            (lambda: vormik.br(b"x<br> <br>y<br>z", runs="br"), (b"x<br>yAz", "A")),
            (lambda: vormik.strip_br(b"a<br>b"), b"ab"),
            (lambda: vormik.nbsp(b"a&nbsp;b"), b"a b"),
            (lambda: vormik.cut(b"a<!--s-->b<!--e-->c", "<!--s-->", b"<!--e-->"), b"ac"),
            (lambda: vormik.links(b'<a href="u.html">U</a>'), b'<tr><td><a href="u.html">U</a></td></tr>'),
            (lambda: vormik.links(b'<a href="u.html">U</a>', "cells"), b"<tr><td>u.html</td><td>U</td></tr>"),
            (lambda: vormik.charset(b'<html><head><meta charset="utf-8"></head>'), "utf-8"),
            (lambda: vormik.charset(b"<html><head><meta charset=euc-jp></head>"), "euc-jp"),
            (lambda: vormik.charset(b"<head><meta content='text/html; charset=Shift_JIS'>"), "shift_jis"),
            (lambda: vormik.charset(b"<head><meta charset=iso-2022-jp>"), "iso-2022-jp"),
            (lambda: vormik.charset(b"plain"), None),
            (lambda: vormik.union(b"<html><body>one</body></html>", b"<html><head></head><body>two</body></html>"),
             b"<html><body>one</body><head></head><body>two</body></html>"),
            (lambda: vormik.run(b"<marquee><input>x&nbsp;</marquee></b>", "marquee,forms=input,nbsp,end-tags"),
             b"x "),
        ]
        for number, (call, want) in enumerate(cases):
            with self.subTest(number=number):
                got = call()
                self.assertEqual(tuple(got) if isinstance(got, vormik.LineBreakResult) else got, want)

    def test_run_applies_the_steps_in_order(self):
        self.assertEqual(vormik.run(b"<marquee>a<marquee>b</marquee></marquee>", ["marquee"]), b"ab")
        self.assertEqual(vormik.run(b"x<marquee>y</marquee>", "marquee,marquee"), b"xy")

    def test_run_carries_the_marker_of_its_br_step(self):
        # The text holds 'A' and 'B': the marker is 'C', also with br before
        # the last step.
        output = vormik.run(b"<p>A<br>B&nbsp;</p>", "br,nbsp")
        self.assertEqual(output, b"<p>ACB </p>")
        self.assertEqual(output.marker, "C")
        self.assertIsNone(vormik.run(b"<p>x</p>", "br").marker)
        self.assertIsNone(vormik.run(b"<p>x<br></p>", "marquee").marker)


if __name__ == "__main__":
    unittest.main()
