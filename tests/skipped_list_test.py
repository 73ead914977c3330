#!/usr/bin/env python3
"""tests/support/skipped.py on the JUnit files of ctest and of GoogleTest, as
each writes them (cut down to what counts): each test that skipped itself
is one line with its reason, and nothing else is."""

import os
import subprocess
import sys
import tempfile
import unittest

SKIPPED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "support", "skipped.py")

CTEST = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux" tests="4" failures="0" disabled="0" skipped="3">
  <testcase name="Faults/FaultClassTest.Reported/Divide  # GetParam() = divide"
      classname="Faults/FaultClassTest.Reported/Divide  # GetParam() = divide" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>Running main() from gtest_main.cc
[ RUN      ] Faults/FaultClassTest.Reported/Divide
/src/tests/end_to_end_test.cc:378: Skipped
an aarch64 integer division by zero
gives 0
[  SKIPPED ] Faults/FaultClassTest.Reported/Divide (1 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Faults/FaultClassTest.Reported/Divide
</system-out>
  </testcase>
  <testcase name="manual_mandoc" classname="manual_mandoc" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>skipped: mandoc not installed
</system-out>
  </testcase>
  <testcase name="layers" classname="layers" status="run">
    <system-out>every include points down
</system-out>
  </testcase>
  <testcase name="missing" classname="missing" status="notrun">
    <skipped message="Unable to find executable"/>
    <system-out>Unable to find executable: /nonexistent/program</system-out>
  </testcase>
</testsuite>
"""

GTEST = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="3" failures="1" disabled="0" errors="0" name="AllTests">
  <testsuite name="StdHandleTest" tests="3" failures="1" skipped="1">
    <testcase name="ReportGoesToStandardErrorInTheOemCodePage" status="run" result="skipped"
        classname="StdHandleTest">
      <skipped message="/src/tests/platform-win32_test.cc:177&#x0A;the OEM code page is 850, not 437"><![CDATA[/src/tests/platform-win32_test.cc:177
the OEM code page is 850, not 437]]></skipped>
    </testcase>
    <testcase name="InvalidHandle" status="run" result="completed" classname="StdHandleTest"/>
    <testcase name="Fails" status="run" result="completed" classname="StdHandleTest">
      <failure message="/src/tests/platform-win32_test.cc:180&#x0A;Expected equality"/>
    </testcase>
  </testsuite>
</testsuites>
"""


class SkippedListTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.log = os.path.join(self.work.name, "skipped")

    def run_skipped(self, *args, log=True):
        env = dict(os.environ)
        env.pop("MEAN_SKIPPED", None)
        if log:
            env["MEAN_SKIPPED"] = self.log
        proc = subprocess.run([sys.executable, SKIPPED, *args], env=env, capture_output=True,
                              text=True, check=True)
        return proc.stdout

    def junit(self, name, text):
        path = os.path.join(self.work.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def logged(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def test_each_skipped_test_of_each_file_is_one_line_with_its_reason(self):
        out = self.run_skipped(self.junit("ctest.xml", CTEST), self.junit("gtest.xml", GTEST))
        self.assertEqual(out, "")
        self.assertEqual(self.logged(), [
            "skipped Faults/FaultClassTest.Reported/Divide: an aarch64 integer division by zero; "
            "gives 0",
            "skipped manual_mandoc: mandoc not installed",
            "skipped StdHandleTest.ReportGoesToStandardErrorInTheOemCodePage: "
            "the OEM code page is 850, not 437",
        ])

    def test_notes_add_up_in_the_file_and_are_printed_without_one(self):
        self.run_skipped("--test", "start-mode", "the x87 precision control\nis not honoured")
        self.run_skipped("--test", "access-violation", "")
        self.assertEqual(self.logged(), [
            "skipped start-mode: the x87 precision control; is not honoured",
            "skipped access-violation: no reason given",
        ])
        self.assertEqual(self.run_skipped("--test", "a", "why", log=False), "skipped a: why\n")


if __name__ == "__main__":
    unittest.main()
