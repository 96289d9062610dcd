"""The encoding guess and the conversion to UTF-8 from Python: the codes of
the library in words, refusals as FilterError with the offset, and the
declare-charset=guess and utf8 steps of run."""

import unittest

import vormik

# こんにちは (JIS X 0208 0x2433 0x2473 0x244B 0x2441 0x244F) in EUC-JP,
# Shift_JIS and UTF-8.
HELLO_EUC = b"\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf"
HELLO_SJIS = b"\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd"
HELLO_UTF8 = "こんにちは".encode("utf-8")


def page(line, head=b""):
    return b"<html><head>" + head + b"<title>t</title></head><body><p>" + line + b"</p></body></html>"


class Guess(unittest.TestCase):
    def test_each_basis_in_words(self):
        cases = [
            (page(HELLO_EUC), ("euc-jp", "bytes", None)),
            (page(HELLO_SJIS, b'<meta charset="shift_jis">'), ("shift_jis", "declared", "shift_jis")),
            (page(HELLO_SJIS, b'<meta charset="euc-jp">'), ("shift_jis", "contradicted", "euc-jp")),
            (b"\xff\xfe<\x00", ("utf-16le", "byte-order mark", None)),
            (page(b"caf\xe9"), (None, "bytes", None)),
            (b"", ("ascii", "bytes", None)),
        ]
        for data, want in cases:
            with self.subTest(data=data):
                self.assertEqual(tuple(vormik.guess(data)), want)


class Utf8(unittest.TestCase):
    def test_converts_and_declares(self):
        self.assertEqual(
            vormik.utf8(page(HELLO_SJIS)),
            b'<html><HEAD><META HTTP-EQUIV=Content-Type content="text/html; charset=UTF-8"><title>t</title>'
            b"</head><body><p>" + HELLO_UTF8 + b"</p></body></html>")
        self.assertEqual(vormik.utf8(b"<p>" + HELLO_EUC + b"</p>", source="euc-jp"), b"<p>" + HELLO_UTF8 + b"</p>")

    def test_refuses_with_the_offset_unless_lossy(self):
        with self.assertRaises(vormik.FilterError) as refused:
            vormik.utf8(b"<p>a\xffb</p>", source="utf-8")
        self.assertIn("offset 4", str(refused.exception))
        self.assertEqual(vormik.utf8(b"<p>a\xffb</p>", source="utf-8", lossy=True), b"<p>a\xef\xbf\xbdb</p>")

    def test_steps_of_run(self):
        self.assertEqual(vormik.run(b"<p>" + HELLO_SJIS + b"</p>", ["utf8"]), b"<p>" + HELLO_UTF8 + b"</p>")
        self.assertEqual(vormik.run(b"<p>" + HELLO_EUC + b"</p>", ["utf8=euc-jp"]), b"<p>" + HELLO_UTF8 + b"</p>")
        declared = vormik.run(page(HELLO_EUC), ["declare-charset=guess"])
        self.assertIn(b'charset=EUC-JP"><title>', declared)
        latin = page(b"caf\xe9")
        self.assertEqual(vormik.run(latin, ["declare-charset=guess"]), latin)


if __name__ == "__main__":
    unittest.main()
