"""What the package takes as a document, and what it shows of itself."""

import os
import pathlib
import tempfile
import unittest

import vormik


class Documents(unittest.TestCase):
    PAGE = b"a<marquee>b</marquee>c"

    def test_every_form_of_a_document_gives_the_same_output(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "page.html")
            with open(path, "wb") as file:
                file.write(self.PAGE)
            forms = [("bytes", self.PAGE), ("bytearray", bytearray(self.PAGE)),
                     ("memoryview", memoryview(self.PAGE)),
                     ("a slice of a memoryview", memoryview(b"xx" + self.PAGE)[2:]),
                     ("str path", path), ("pathlib path", pathlib.Path(path))]
            for why, document in forms:
                with self.subTest(why):
                    self.assertEqual(vormik.marquee(document), b"abc")
            self.assertEqual(vormik.union(pathlib.Path(path), bytearray(b"x<head>y</head>")),
                             vormik.union(self.PAGE, b"x<head>y</head>"))

    def test_other_types_are_refused_with_the_cause(self):
        for document in (None, 42, ["a"]):
            with self.subTest(repr(document)):
                with self.assertRaises(vormik.OptionError):
                    vormik.marquee(document)

    def test_a_missing_path_is_an_input_error(self):
        with self.assertRaises(vormik.InputError):
            vormik.marquee(pathlib.Path("/nonexistent/page.html"))


class Namespace(unittest.TestCase):
    def test_dir_shows_the_public_names_only(self):
        shown = {name for name in dir(vormik) if not name.startswith("__")}
        self.assertEqual(shown - {"dask"}, set(vormik.__all__))
        for helper in ("document_bytes", "make_filter", "namedtuple", "parse_steps", "apply_steps", "Forms"):
            self.assertNotIn(helper, dir(vormik))


if __name__ == "__main__":
    unittest.main()
