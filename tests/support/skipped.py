#!/usr/bin/env python3
"""Notes the tests that a stage skips, and why, one line each:
"skipped NAME: WHY".  tests/run-all.sh names a file in MEAN_SKIPPED for
each stage, collects the notes there and lists them at the stage's end;
without MEAN_SKIPPED each note is printed at once.

Usage: skipped.py XML...            the skipped tests of JUnit files, as
                                    ctest --output-junit and a GoogleTest
                                    program's --gtest_output=xml write them
       skipped.py --test NAME WHY   one test or case that was not run

A runner of this folder notes its own with note().
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# ctest's name of a test of a parameterized GoogleTest suite ends with the
# parameter: "Suite.Test/Case  # GetParam() = case".
PARAMETER = re.compile(r"\s+# GetParam\(\) = .*\Z", re.S)
# A skipped GoogleTest test's output: the site of GTEST_SKIP(), its message.
GTEST_SKIP = re.compile(r"^\S.*:\d+: Skipped\n(.*?)^\[  SKIPPED \]", re.S | re.M)


def one_line(text):
    return "; ".join(line.strip() for line in text.splitlines() if line.strip())


def note(name, why):
    """Notes one skipped test."""
    line = "skipped %s: %s" % (name, one_line(why) or "no reason given")
    path = os.environ.get("MEAN_SKIPPED")
    if path:
        with open(path, "a") as f:
            f.write(line + "\n")
    else:
        print(line, flush=True)


def reason_in_output(output):
    """Why a test that ctest ran says it skipped itself: a GoogleTest test's
    skip message, else the last line that a test script printed."""
    m = GTEST_SKIP.search(output)
    if m:
        return m.group(1)
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    return re.sub(r"^skipped: ", "", lines[-1]) if lines else ""


def skipped_in(path):
    """(name, why) of each skipped test in a JUnit file."""
    found = []
    for case in ElementTree.parse(path).iter("testcase"):
        skipped = case.find("skipped")
        if skipped is None:
            continue
        message = skipped.get("message") or ""
        if "result" in case.attrib:
            # GoogleTest's own file: the message is the site, then the text.
            found.append(("%s.%s" % (case.get("classname"), case.get("name")),
                          message.partition("\n")[2]))
        elif message.startswith("SKIP_"):
            # ctest's: the test skipped itself (SKIP_RETURN_CODE or
            # SKIP_REGULAR_EXPRESSION).  A test that ctest could not start
            # is "notrun" there too, but counted as failed.
            found.append((PARAMETER.sub("", case.get("name")),
                          reason_in_output(case.findtext("system-out") or "")))
    return found


def main(argv):
    args = argv[1:]
    if len(args) == 3 and args[0] == "--test":
        note(args[1], args[2])
        return 0
    if not args or args[0].startswith("--"):
        print("\n".join(__doc__.strip().splitlines()[5:9]), file=sys.stderr)
        return 2
    for path in args:
        for name, why in skipped_in(path):
            note(name, why)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
