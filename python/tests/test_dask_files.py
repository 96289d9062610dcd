"""vormik.dask.process is safe with files: it takes a folder's pages by the
tool's rule, never walks into its output folder nor replaces an input,
refuses FIFOs, devices and files too large before reading them, follows
links among the outputs, writes temporary files no one can plant a link
at, and removes what a killed worker left. Bad paths and steps raise
VormikError."""

import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

import vormik

try:
    import vormik.dask
except ImportError as error:
    MISSING = str(error)
else:
    MISSING = None

PAGE = b"<p>a<marquee>b</marquee>c</p>"
FILTERED = b"<p>abc</p>"


class BadPathsAndSteps(unittest.TestCase):
    def test_they_raise_vormik_errors(self):
        cases = [
            ("a path with a NUL", lambda: vormik.marquee("page\0.html")),
            ("a PathLike with a NUL", lambda: vormik.run(os.fsencode("a\0b").decode(), "marquee")),
            ("no steps", lambda: vormik.run(PAGE, None)),
            ("steps of a number", lambda: vormik.run(PAGE, 3)),
        ]
        for what, call in cases:
            with self.subTest(what):
                with self.assertRaises(vormik.VormikError):
                    call()


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vormik-dask-files-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.site = os.path.join(self.folder, "site")
        os.makedirs(self.site)

    def put(self, relative, data=PAGE):
        path = os.path.join(self.site, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as file:
            return file.read()


class PageNames(unittest.TestCase):
    @unittest.skipIf(MISSING, "no Dask: %s" % MISSING)
    def test_the_names_a_walk_takes(self):
        # (name, taken)
        cases = [
            ("index.html", True), ("page.HTM", True), ("a.xhtml", True), ("b.shtml", True),
            ("index.html.ja", True), ("page.htm.sjis", True), ("index.html.en-us.utf-8", True),
            ("index.ja.html", True), ("index.html.gz", False), ("page.html.bak", False),
            ("notes.txt", False), ("feed.xml", False), (".html", False), ("html", False),
            ("index.html.ja.gz", False), (".~vormik.abcdefghij", False),
        ]
        for name, taken in cases:
            with self.subTest(name):
                self.assertEqual(vormik.dask.is_page_name(name), taken)
        # The tool's walk takes the same names.
        tool = os.environ.get("VORMIK_TOOL")
        if tool and os.access(tool, os.X_OK):
            folder = tempfile.mkdtemp(prefix="vormik-page-names-")
            self.addCleanup(shutil.rmtree, folder, True)
            for name, _ in cases:
                with open(os.path.join(folder, name), "wb") as file:
                    file.write(PAGE)
            listed = subprocess.run([tool, "charset", "-r", folder], capture_output=True, check=True,
                                    timeout=60).stdout.decode()
            self.assertEqual(sorted(os.path.basename(line.split("\t")[0]) for line in listed.splitlines()),
                             sorted(name for name, taken in cases if taken))


@unittest.skipIf(MISSING, "no Dask: %s" % MISSING)
class Safety(Folder):
    def test_pages_as_the_tool_takes_them(self):
        for name in ("a.html", "index.html.ja", "notes.txt", "MANIFEST.tsv", "README.md", "sub/b.htm",
                     "utf-8/c.html"):
            self.put(name)
        out = os.path.join(self.folder, "out")
        summary = vormik.dask.process(self.site, "marquee", out, exclude="**/utf-8/**")
        found = sorted(os.path.relpath(os.path.join(d, n), out) for d, _, names in os.walk(out) for n in names)
        self.assertEqual(found, ["a.html", "index.html.ja", os.path.join("sub", "b.htm")])
        self.assertEqual(summary.files, 3)
        tool = os.environ.get("VORMIK_TOOL")
        if tool and os.access(tool, os.X_OK):
            listed = subprocess.run([tool, "charset", "-r", "--exclude", "**/utf-8/**", self.site],
                                    capture_output=True, check=True, timeout=60).stdout.decode()
            self.assertEqual(sorted(os.path.relpath(line.split("\t")[0], self.site) for line in listed.splitlines()),
                             found)

    def test_the_output_folder_is_never_an_input(self):
        self.put("a.html")
        with self.assertRaises(vormik.OptionError):
            vormik.dask.process(self.site, "marquee", self.site)
        self.assertEqual(self.read(os.path.join(self.site, "a.html")), PAGE)
        inside = os.path.join(self.site, "out")
        for _ in range(2):
            summary = vormik.dask.process(self.site, "marquee", inside)
            self.assertEqual((summary.files, summary.failed), (1, []))
        self.assertFalse(os.path.exists(os.path.join(inside, "out")))
        # A named input that is its own output is refused and left.
        path = os.path.join(self.site, "a.html")
        summary = vormik.dask.process([path], "marquee", self.site)
        self.assertEqual([p for p, _ in summary.failed], [path])
        self.assertIn("is the input itself", summary.failed[0][1])
        self.assertEqual(self.read(path), PAGE)

    def test_a_file_named_twice_is_done_once(self):
        path = self.put("a.html")
        os.symlink("a.html", os.path.join(self.site, "b.html"))
        summary = vormik.dask.process([path, os.path.join(self.site, ".", "a.html"),
                                       os.path.join(self.site, "b.html")], "marquee", os.path.join(self.folder, "o"))
        self.assertEqual((summary.files, summary.failed), (1, []))

    def test_files_that_cannot_be_read_whole_fail_alone(self):
        good = self.put("good.html")
        fifo = os.path.join(self.site, "fifo.html")
        os.mkfifo(fifo)
        huge = os.path.join(self.site, "huge.html")
        named = [good, fifo, "/dev/zero"]
        try:
            with open(huge, "wb") as file:
                file.truncate(4 * 1024 ** 3 - 2)
            named.append(huge)
        except OSError:
            pass
        out = os.path.join(self.folder, "out")
        started = time.monotonic()
        summary = vormik.dask.process(named, "marquee", out, root="/")
        self.assertLess(time.monotonic() - started, 60, "a FIFO with no writer held the job")
        causes = dict(summary.failed)
        self.assertEqual(sorted(causes), sorted(named[1:]))
        self.assertIn("not a regular file", causes[fifo])
        self.assertIn("not a regular file", causes["/dev/zero"])
        if huge in causes:
            self.assertIn("too large", causes[huge])
        self.assertEqual(summary.files, 1)
        self.assertEqual(self.read(os.path.join(out, os.path.relpath(good, "/"))), FILTERED)

    def test_a_file_longer_than_its_size_is_read_to_its_end(self):
        # /proc gives its files the size 0.
        with open("/proc/self/mounts", "rb") as file:
            self.assertTrue(file.read(), "no /proc here")
        out = os.path.join(self.folder, "out")
        summary = vormik.dask.process(["/proc/version"], "marquee", out, root="/")
        self.assertEqual((summary.files, summary.failed), (1, []))
        self.assertEqual(self.read(os.path.join(out, "proc", "version")), self.read("/proc/version"))

    def test_an_unreadable_subfolder_is_reported_and_the_walk_goes_on(self):
        if os.geteuid() == 0:
            self.skipTest("root reads every folder")
        self.put("a.html")
        self.put("shut/b.html")
        os.chmod(os.path.join(self.site, "shut"), 0)
        self.addCleanup(os.chmod, os.path.join(self.site, "shut"), 0o755)
        summary = vormik.dask.process(self.site, "marquee", os.path.join(self.folder, "out"))
        self.assertEqual(summary.files, 1)
        self.assertEqual([p for p, _ in summary.failed], [os.path.join(self.site, "shut")])

    def test_outputs_keep_links_modes_and_planted_links(self):
        self.put("a.html")
        out = os.path.join(self.folder, "out")
        os.makedirs(out)
        victim = os.path.join(self.folder, "victim")
        with open(victim, "wb") as file:
            file.write(b"victim")
        target = os.path.join(self.folder, "target.html")
        with open(target, "wb") as file:
            file.write(b"old")
        os.chmod(target, 0o640)
        os.symlink(target, os.path.join(out, "a.html"))
        # Links at the temporary names of earlier forms, for this process.
        for serial in range(4):
            os.symlink(victim, os.path.join(out, ".a.html.vormik-%d-%d" % (os.getpid(), serial)))
        summary = vormik.dask.process(self.site, "marquee", out)
        self.assertEqual((summary.files, summary.failed), (1, []))
        self.assertTrue(os.path.islink(os.path.join(out, "a.html")))
        self.assertEqual(self.read(target), FILTERED)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assertEqual(self.read(victim), b"victim")

    def test_temporary_files_of_a_killed_worker_are_removed_by_the_next_job(self):
        self.put("a.html")
        out = os.path.join(self.folder, "out")
        os.makedirs(out)
        stale = os.path.join(out, ".~vormik.Abcdefghi0")
        young = os.path.join(out, ".~vormik.Abcdefghi1")
        other = os.path.join(out, ".~vormik.user-file")
        for path in (stale, young, other):
            with open(path, "wb") as file:
                file.write(b"part")
        an_hour_ago = time.time() - 3600
        os.utime(stale, (an_hour_ago, an_hour_ago))
        os.utime(other, (an_hour_ago, an_hour_ago))
        vormik.dask.process(self.site, "marquee", out)
        self.assertEqual(sorted(n for n in os.listdir(out) if n.startswith(".~")),
                         sorted(os.path.basename(p) for p in (young, other)))


if __name__ == "__main__":
    unittest.main()
