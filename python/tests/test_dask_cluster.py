"""vormik.dask on a real cluster on this machine: a scheduler and two worker
processes on 127.0.0.1, a copy of a corpus folder, and every output held
against what vormik.run gives on one machine; then the same while one worker
is killed in the middle of the job."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import vormik

from . import support

try:
    import distributed
    import vormik.dask
except ImportError as error:  # the cluster test needs Dask's distributed scheduler
    distributed = None
    MISSING = str(error)

# Every wait of the test is bounded by this many seconds.
PATIENCE = 120
FULL_STEPS = ["marquee", "forms=all", "end-tags", "nbsp", "declare-charset=auto"]


def _log_published(log_path, delay):
    """Run on each worker: every output put in place adds a line "PID PATH"
    to the log (after its rename), then the task waits `delay` seconds, so
    that the job lasts long enough to be cut in the middle."""
    import vormik.dask as module

    publish = module._publish

    def logged(data, target, token):
        publish(data, target, token)
        with open(log_path, "a") as log:
            log.write("%d %s\n" % (os.getpid(), target))
        time.sleep(delay)

    module._publish = logged
    return os.getpid()


def _wait_for(condition, what):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


@unittest.skipIf(os.environ.get("VORMIK_SKIP_CLUSTER_TEST"), "VORMIK_SKIP_CLUSTER_TEST is set")
@unittest.skipIf(distributed is None, "no Dask: " + (MISSING if distributed is None else ""))
@unittest.skipIf(not support.corpus_files("ja-web"), "no corpus")
class DaskCluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vormik-dask-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        cls.inputs = os.path.join(cls.folder, "in")
        shutil.copytree(os.path.join(support.corpus_dir(), "ja-web"), cls.inputs)
        cls.processes = []
        cls.addClassCleanup(cls.stop_processes)

        # The workers import this very package and these tests (for the
        # function they run), and find the same library.
        env = dict(os.environ)
        package_root = os.path.dirname(os.path.dirname(os.path.abspath(vormik.__file__)))
        tests_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [package_root, tests_root, env.get("PYTHONPATH")]))
        if env.get("VORMIK_LIBRARY"):
            env["VORMIK_LIBRARY"] = os.path.abspath(env["VORMIK_LIBRARY"])
        scheduler_file = os.path.join(cls.folder, "scheduler.json")
        cls.start([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
                   "--no-dashboard", "--scheduler-file", scheduler_file], env)
        cls.workers = {}
        for name in ("one", "two"):
            cls.workers[name] = cls.start(
                [sys.executable, "-m", "distributed.cli.dask_worker", "--scheduler-file", scheduler_file,
                 "--host", "127.0.0.1", "--no-nanny", "--nthreads", "1", "--no-dashboard", "--name", name,
                 "--local-directory", os.path.join(cls.folder, "worker-" + name)], env)
        _wait_for(lambda: os.path.exists(scheduler_file), "the scheduler")
        cls.client = distributed.Client(scheduler_file=scheduler_file, timeout=PATIENCE)
        cls.addClassCleanup(cls.client.close)
        cls.client.wait_for_workers(2, timeout=PATIENCE)

    @classmethod
    def start(cls, command, env):
        with open(os.path.join(cls.folder, "process-%d.log" % len(cls.processes)), "wb") as log:
            process = subprocess.Popen(command, env=env, cwd=cls.folder, stdout=subprocess.DEVNULL, stderr=log)
        cls.processes.append(process)
        return process

    @classmethod
    def stop_processes(cls):
        for process in cls.processes:
            if process.poll() is None:
                process.terminate()
        for process in cls.processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def single_machine(self, steps):
        """Each input's output path and what vormik.run gives on it: its
        bytes, or None where it fails."""
        want = {}
        for folder, _, names in os.walk(self.inputs):
            for name in filter(vormik.dask.is_page_name, names):
                path = os.path.join(folder, name)
                target = os.path.join(self.out_dir, os.path.relpath(path, self.inputs))
                try:
                    want[target] = (path, vormik.run(path, steps))
                except vormik.FilterError:
                    want[target] = (path, None)
        return want

    def check_outputs(self, summary, want):
        written = {target: data for target, (_, data) in want.items() if data is not None}
        failed = sorted(path for path, data in want.values() if data is None)
        self.assertEqual(summary.files, len(written))
        self.assertEqual(summary.bytes, sum(len(data) for data in written.values()))
        self.assertEqual(sorted(path for path, _ in summary.failed), failed)
        for path, cause in summary.failed:
            self.assertTrue(cause, path)
        found = sorted(os.path.join(folder, name) for folder, _, names in os.walk(self.out_dir) for name in names)
        self.assertEqual(found, sorted(written), "the output folder holds the outputs and nothing else")
        for target, data in written.items():
            with open(target, "rb") as file:
                self.assertTrue(file.read() == data, target)

    def check_against_the_tool(self, steps):
        """The command-line tool, where it is built, writes the same files
        with the same bytes."""
        tool = os.environ.get("VORMIK_TOOL")
        if not tool or not os.access(tool, os.X_OK):
            return
        tool_out = self.out_dir + "-tool"
        subprocess.run([tool, "run", "--steps", ",".join(steps), "-r", "--out-dir", tool_out,
                        "--quiet", self.inputs], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=PATIENCE)
        ours = {os.path.relpath(os.path.join(folder, name), self.out_dir)
                for folder, _, names in os.walk(self.out_dir) for name in names}
        theirs = {os.path.relpath(os.path.join(folder, name), tool_out)
                  for folder, _, names in os.walk(tool_out) for name in names}
        self.assertEqual(ours, theirs)
        for relative in ours:
            with open(os.path.join(self.out_dir, relative), "rb") as a, open(os.path.join(tool_out, relative),
                                                                               "rb") as b:
                self.assertTrue(a.read() == b.read(), relative)

    def test_1_outputs_are_the_single_machine_results(self):
        for number, steps in enumerate((FULL_STEPS, ["marquee"])):
            with self.subTest(steps=steps):
                self.out_dir = os.path.join(self.folder, "out-%d" % number)
                want = self.single_machine(steps)
                summary = vormik.dask.process(self.inputs, steps, self.out_dir, self.client)
                self.check_outputs(summary, want)
                self.check_against_the_tool(steps)
                changed = 0
                for path, data in want.values():
                    with open(path, "rb") as file:
                        changed += data is not None and data != file.read()
                self.assertEqual(summary.changed, changed)

    def test_2_a_worker_killed_in_the_middle(self):
        steps = ["marquee"]
        self.out_dir = os.path.join(self.folder, "out-killed")
        want = self.single_machine(steps)
        log_path = os.path.join(self.folder, "published.log")
        pids = self.client.run(_log_published, log_path, 0.03)
        victim = self.workers["one"]
        self.assertIn(victim.pid, pids.values())

        def lines():
            try:
                with open(log_path) as log:
                    return log.read().splitlines()
            except FileNotFoundError:
                return []

        done, killed = threading.Event(), threading.Event()

        def kill_when_a_fifth_is_out():
            _wait_for(lambda: done.is_set() or len(lines()) >= len(want) // 5, "the first outputs")
            if not done.is_set():
                victim.send_signal(signal.SIGKILL)
                killed.set()

        killer = threading.Thread(target=kill_when_a_fifth_is_out, daemon=True)
        killer.start()
        try:
            summary = vormik.dask.process(self.inputs, steps, self.out_dir, self.client, partition_size=2)
        finally:
            done.set()
            killer.join(PATIENCE)
        self.assertTrue(killed.is_set(), "the worker was killed before the job ended")
        self.assertEqual(victim.wait(timeout=PATIENCE), -signal.SIGKILL)

        self.check_outputs(summary, want)
        published = [line.split(" ", 1) for line in lines()]
        by_victim = [target for pid, target in published if int(pid) == victim.pid]
        self.assertTrue(0 < len(by_victim) < len(want), "the worker was killed in the middle of the job")
        targets = [target for _, target in published]
        self.assertEqual(sorted(targets), sorted(target for target, (_, data) in want.items() if data is not None),
                         "every output was put in place once")


if __name__ == "__main__":
    unittest.main()
