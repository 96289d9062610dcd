#!/usr/bin/env python3
"""The closing count of the test command, from what its steps left in one
folder:

  NAME.ctest.xml     a ctest run (--output-junit): one outcome per test
  NAME/python_test.tsv  the Python suite of that run, counted test by test
                     in place of its one ctest entry
  NAME.gtest.xml     a GoogleTest program run on its own (--gtest_output=xml)
  outcomes.tsv       other steps, one a line: LABEL<TAB>passed|failed|skipped[<TAB>REASON]

Prints every failure and every skip with its reason, then one line
"N passed, N failed" (", N skipped" when some were), and exits 1 when
anything failed or nothing ran.

usage: test_summary.py FOLDER
"""

import os
import sys
import xml.etree.ElementTree as ElementTree


def gtest_skip_reason(output):
    """The message of a GTEST_SKIP: the lines between "Skipped" and the
    closing "[  SKIPPED ]"."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            reason = []
            for rest in lines[i + 1:]:
                if rest.startswith("[  SKIPPED ]"):
                    break
                reason.append(rest.strip())
            return " ".join(r for r in reason if r) or "skipped by the test"
    return None


def skip_reason(case):
    output = case.findtext("system-out") or ""
    reason = gtest_skip_reason(output)
    if reason:
        return reason
    # A script test that exits 77 says why in its last line.
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    if lines:
        last = lines[-1]
        return last[len("skip: "):] if last.lower().startswith("skip: ") else last
    skipped = case.find("skipped")
    return skipped.get("message", "not run") if skipped is not None else "not run"


class Count:
    def __init__(self):
        self.passed = 0
        self.failed = []
        self.skipped = []

    def add(self, label, status, reason=""):
        if status == "passed":
            self.passed += 1
        elif status == "failed":
            self.failed.append(label)
        else:
            self.skipped.append((label, reason or "no reason given"))

    def read_python(self, build, path):
        with open(path) as rows:
            for row in rows:
                fields = row.rstrip("\n").split("\t")
                if fields[0] == "passed":
                    self.passed += int(fields[1])
                elif fields[0] == "skipped":
                    self.skipped.append(("%s/python %s" % (build, fields[1]), fields[2]))
                elif fields[0] == "failure":
                    self.failed.append("%s/python %s" % (build, fields[1]))

    def read_ctest(self, folder, name):
        build = name[:-len(".ctest.xml")]
        python = os.path.join(folder, build, "python_test.tsv")
        for case in ElementTree.parse(os.path.join(folder, name)).getroot().iter("testcase"):
            test = case.get("name")
            status = case.get("status")
            if test == "python_test" and status == "run" and os.path.isfile(python):
                self.read_python(build, python)
                continue
            label = "%s/%s" % (build, test)
            if status == "run":
                self.add(label, "passed")
            elif status == "fail":
                self.add(label, "failed")
            else:
                self.add(label, "skipped", skip_reason(case))

    def read_gtest(self, folder, name):
        program = name[:-len(".gtest.xml")]
        for case in ElementTree.parse(os.path.join(folder, name)).getroot().iter("testcase"):
            label = "%s/%s.%s" % (program, case.get("classname"), case.get("name"))
            if case.find("failure") is not None:
                self.add(label, "failed")
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped = case.find("skipped")
                self.add(label, "skipped", skipped.get("message", "") if skipped is not None else "")
            else:
                self.add(label, "passed")

    def read_outcomes(self, path):
        with open(path) as rows:
            for row in rows:
                fields = row.rstrip("\n").split("\t")
                if len(fields) >= 2:
                    self.add(fields[0], fields[1], fields[2] if len(fields) > 2 else "")


def main():
    folder = sys.argv[1]
    count = Count()
    for name in sorted(os.listdir(folder)):
        if name.endswith(".ctest.xml"):
            count.read_ctest(folder, name)
        elif name.endswith(".gtest.xml"):
            count.read_gtest(folder, name)
    outcomes = os.path.join(folder, "outcomes.tsv")
    if os.path.isfile(outcomes):
        count.read_outcomes(outcomes)

    for label, reason in count.skipped:
        print("skipped %s: %s" % (label, reason))
    for label in count.failed:
        print("FAILED %s" % label)
    line = "%d passed, %d failed" % (count.passed, len(count.failed))
    if count.skipped:
        line += ", %d skipped" % len(count.skipped)
    print(line)
    return 1 if count.failed or count.passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
