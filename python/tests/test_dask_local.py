"""vormik.dask.process without a cluster (the threads of this process): which
files it takes, where their outputs go, what it counts, and how it writes."""

import os
import shutil
import tempfile
import unittest

import vormik

try:
    import vormik.dask
except ImportError as error:
    MISSING = str(error)
else:
    MISSING = None

PAGES = {
    "a.html": b"a<marquee>b</marquee>c",
    "sub/b.html": b"<p>no marquee</p>",
    "sub/deeper/c.htm": b"<marquee>x</marquee>",
    "notes.txt": b"plain",
}


@unittest.skipIf(MISSING, "no Dask: %s" % MISSING)
class ProcessOnThreads(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vormik-dask-local-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.site = os.path.join(self.folder, "site")
        for relative, data in PAGES.items():
            path = os.path.join(self.site, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as file:
                file.write(data)
        self.out = os.path.join(self.folder, "out")

    def outputs(self):
        found = {}
        for folder, _, names in os.walk(self.out):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as file:
                    found[os.path.relpath(path, self.out)] = file.read()
        return found

    def test_which_files_and_where_their_outputs_go(self):
        # (what, the inputs, options, {output under out: the page it comes from})
        cases = [
            ("a folder: its pages", self.site, {}, {r: r for r in PAGES if r != "notes.txt"}),
            ("a folder, with more files", self.site, {"include": "*.txt"}, {r: r for r in PAGES}),
            ("a folder, these files only", self.site, {"include": ["**/*.txt"], "include_only": True},
             {"notes.txt": "notes.txt"}),
            ("a folder, a subfolder left out", self.site, {"exclude": "sub/**"},
             {"a.html": "a.html"}),
            ("a glob into subfolders", os.path.join(self.site, "**", "*.htm*"), {},
             {r: r for r in ("a.html", "sub/b.html", "sub/deeper/c.htm")}),
            ("a glob below the top: under the folder that holds them all",
             os.path.join(self.site, "sub", "**", "*.htm*"), {},
             {"b.html": "sub/b.html", "deeper/c.htm": "sub/deeper/c.htm"}),
            ("a list with a root", [os.path.join(self.site, "sub", "deeper", "c.htm")], {"root": self.site},
             {"sub/deeper/c.htm": "sub/deeper/c.htm"}),
        ]
        for what, given, options, sources in cases:
            with self.subTest(what):
                shutil.rmtree(self.out, True)
                summary = vormik.dask.process(given, ["marquee"], self.out, **options)
                want = {out: vormik.marquee(PAGES[page]) for out, page in sources.items()}
                self.assertEqual(self.outputs(), want)
                self.assertEqual(summary.files, len(want))
                self.assertEqual(summary.bytes, sum(len(data) for data in want.values()))
                self.assertEqual(summary.changed, sum(want[out] != PAGES[page] for out, page in sources.items()))
                self.assertEqual(summary.failed, [])

    def test_files_that_fail_are_reported_and_the_others_go_on(self):
        missing = os.path.join(self.site, "missing.html")
        summary = vormik.dask.process([os.path.join(self.site, "a.html"), missing], "marquee", self.out)
        self.assertEqual(summary.files, 1)
        self.assertEqual([path for path, _ in summary.failed], [missing])
        self.assertIn("cannot read", summary.failed[0][1])
        self.assertEqual(self.outputs(), {"a.html": b"abc"})

    def test_a_file_outside_the_root_is_refused(self):
        with self.assertRaises(vormik.OptionError):
            vormik.dask.process([os.path.join(self.site, "a.html")], "marquee", self.out,
                                root=os.path.join(self.site, "sub"))

    def test_bad_steps_are_refused_before_any_work(self):
        with self.assertRaises(vormik.OptionError):
            vormik.dask.process(self.site, "marquee,blink", self.out)
        self.assertFalse(os.path.exists(self.out))

    def test_outputs_are_renamed_into_place_and_left_alone_when_they_hold_their_bytes(self):
        os.makedirs(os.path.join(self.out, "sub"))
        same = os.path.join(self.out, "sub", "b.html")
        stale = os.path.join(self.out, "a.html")
        for path, data in ((same, PAGES["sub/b.html"]), (stale, b"an old output")):
            with open(path, "wb") as file:
                file.write(data)
        # A file whose name is none of this package's temporary names is left
        # alone, whatever it looks like.
        other_job = os.path.join(self.out, ".a.html.vormik-0123456789ab-dead.tmp")
        open(other_job, "wb").close()
        same_inode = os.stat(same).st_ino

        summary = vormik.dask.process(self.site, "marquee", self.out, include="*")
        self.assertEqual(summary.files, len(PAGES))
        self.assertEqual(os.stat(same).st_ino, same_inode, "an output that holds its bytes stays as it is")
        with open(stale, "rb") as file:
            self.assertEqual(file.read(), b"abc")
        left = sorted(name for _, _, names in os.walk(self.out) for name in names if name.endswith(".tmp"))
        self.assertEqual(left, [os.path.basename(other_job)])

    def test_an_empty_glob_does_nothing(self):
        summary = vormik.dask.process(os.path.join(self.site, "*.none"), "marquee", self.out)
        self.assertEqual((summary.files, summary.bytes, summary.changed, summary.failed), (0, 0, 0, []))

    def test_the_marker_of_each_file_is_in_the_summary(self):
        # The text of the first holds 'a' and 'b': marker 'A'; the second
        # holds 'A' and 'B': marker 'C'; the third has no line break.
        pages = {"1.html": b"<p>a<br>b</p>", "2.html": b"<p>A<br>B</p>", "3.html": b"<p>x</p>"}
        site = os.path.join(self.folder, "br")
        os.makedirs(site)
        for name, data in pages.items():
            with open(os.path.join(site, name), "wb") as file:
                file.write(data)
        summary = vormik.dask.process(site, "br,nbsp", self.out)
        self.assertEqual(summary.markers, {os.path.join(site, "1.html"): "A", os.path.join(site, "2.html"): "C",
                                           os.path.join(site, "3.html"): None})
        self.assertEqual(vormik.dask.process(site, "nbsp", self.out).markers, {})


if __name__ == "__main__":
    unittest.main()
