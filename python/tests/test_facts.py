"""The facts that the package reads from the library: the words of the
options, the marker alphabet, and the syntax of steps, lists and escapes,
checked against the case table that the library's own test reads too
(step_syntax_cases.tsv), and against the tool where it is built."""

import ctypes
import os
import subprocess
import tempfile
import unittest

import vormik
from vormik import _filters, _library, _steps

from . import support

_CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "step_syntax_cases.tsv")


def _field(letter, text):
    data = text.encode("utf-8") if isinstance(text, str) else text
    return "%s%d:%s" % (letter, len(data), data.decode("utf-8"))


def _python_result(kind, text):
    """What the package makes of one case, written as the table writes it."""
    try:
        if kind == "steps":
            fields = []
            for name, value, options in _library.parse_steps(text):
                fields.append(_field("S", name))
                if value is not None:
                    fields.append(_field("V", value))
                for option, option_value in options:
                    fields.append(_field("O", option))
                    if option_value is not None:
                        fields.append(_field("A", option_value))
            out = "".join(fields)
        elif kind == "list":
            out = "".join(_field("I", item) for item in _filters.list_items(text))
        else:
            out = _steps.unescape("marker", text).hex()
    except vormik.OptionError as error:
        prefix = "steps: " if kind == "steps" else "marker: "
        message = str(error)
        return "error:" + (message[len(prefix):] if message.startswith(prefix) else message)
    return out or "(empty)"


class StepSyntax(unittest.TestCase):
    def test_the_case_table(self):
        count = 0
        with open(_CASES, encoding="utf-8") as table:
            for line in table:
                line = line.rstrip("\n")
                if not line or line.startswith("#"):
                    continue
                kind, text, expected = line.split("\t")
                text = "" if text == "(empty)" else text
                with self.subTest(kind=kind, text=text):
                    self.assertEqual(_python_result(kind, text), expected)
                count += 1
        self.assertGreaterEqual(count, 30)

    def test_a_list_of_bytes_keeps_bytes(self):
        self.assertEqual(_filters.list_items(b"a\xff+b,"), [b"a\xff", b"b"])
        self.assertEqual(_filters.list_items(["x,y"]), ["x,y"])

    def test_one_string_in_a_list_of_steps_is_one_step(self):
        self.assertRaises(vormik.OptionError, vormik.steps, ["marquee,nbsp"])
        self.assertEqual([step.name for step in vormik.steps(["marquee", "nbsp"])], ["marquee", "nbsp"])


class LibraryWords(unittest.TestCase):
    def test_the_tables_of_words(self):
        self.assertEqual(vormik.FORM_KINDS, {
            "input": 0x1, "form": 0x2, "button": 0x4, "textarea": 0x8, "select": 0x10, "option": 0x20,
            "optgroup": 0x40, "label": 0x80, "fieldset": 0x100, "legend": 0x200, "all": 0x3FF})
        self.assertEqual(vormik.BORDERS, {"zero": 1, "none": 2})
        self.assertEqual(vormik.RUNS, {"none": 0, "collapse": 1, "br": 2})
        self.assertEqual(vormik.LINK_FORMS, {"element": 0, "cells": 1})
        self.assertEqual(vormik.CHARSETS, ("shift_jis", "iso-2022-jp", "euc-jp", "utf-8"))
        for name in ("FORM_KINDS", "BORDERS", "RUNS", "LINK_FORMS", "MARKER_ALPHABET", "CHARSETS"):
            self.assertIn(name, dir(vormik))

    def test_the_marker_alphabet_is_the_librarys(self):
        alphabet = vormik.MARKER_ALPHABET
        self.assertEqual(len(alphabet), 81)
        self.assertEqual(alphabet[:26], "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        self.assertEqual(alphabet[-19:], "!$%()*,./:?[]^_{}|~")
        # As the library's entry gives it, read here on its own.
        library = ctypes.CDLL(_library.library()._name)
        library.vormik_marker_alphabet.restype = ctypes.c_char_p
        self.assertEqual(library.vormik_marker_alphabet().decode("ascii"), alphabet)
        # And as the filter writes it: code k is character k.
        for code, character in enumerate(alphabet):
            result = vormik.br(b"a<br>b", marker=code)
            self.assertEqual(tuple(result), (b"a" + character.encode() + b"b", character))

    def test_the_tool_names_the_same_markers(self):
        tool = os.environ.get("VORMIK_TOOL")
        if not tool or not os.access(tool, os.X_OK):
            self.skipTest("VORMIK_TOOL names no built tool")
        folder = tempfile.mkdtemp(prefix="vormik-markers-")
        page = os.path.join(folder, "page.html")
        with open(page, "wb") as file:
            file.write(b"a<br>b")
        try:
            for code, character in enumerate(vormik.MARKER_ALPHABET):
                # A digit names a code; any other character names itself.
                word = str(code) if character.isdigit() else character
                out = os.path.join(folder, "out%d.html" % code)
                report = subprocess.run([tool, "br", "--marker", word, page, out], capture_output=True,
                                        check=True, timeout=60).stdout.decode()
                self.assertIn("marker %s (code %d)" % (character, code), report)
                with open(out, "rb") as file:
                    self.assertEqual(file.read(), b"a" + character.encode() + b"b")
        finally:
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)

    def test_importing_loads_no_library(self):
        out = support.without_library("vormik.MARKER_ALPHABET")
        self.assertIn("LibraryError", out.stdout, out.stderr)


if __name__ == "__main__":
    unittest.main()
