#!/usr/bin/env python3
"""The same run on one core, on two, and on every core.

Usage: affinity_test.py [--runner CMD] [--timeout SECONDS] PROGRAM [COUNT]

A regular file on standard input is read on every core the process may use.
This runs the conformance test's anchor inputs and COUNT of its random ones
(300 by default) as regular files, each behind a megabyte of empty lines and
with long runs of empty lines between its lines, so that its lines fall into
the chunks of several threads while what they come to stays the same (empty
lines are passed over).  Each runs under `taskset -c 0`, `taskset -c 0,1` and
with no affinity set; the three runs must write the same bytes, end with the
same status and report, and leave the file at the same offset, and their
output and status must be those of the input alone, on a pipe.  Prints the
first mismatches and a closing line "N passed, M failed"; exits 77 where
taskset is missing or the process may not use cores 0 and 1.  A run ends
after SECONDS (120 by default).
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "conformance"), os.path.join(HERE, "support")]
import run_conformance  # noqa: E402
from meantest import runner_arguments  # noqa: E402

DEFAULT_COUNT = 300
TIMEOUT = 120
SEED = 20270105
AFFINITIES = (["taskset", "-c", "0"], ["taskset", "-c", "0,1"], [])
PADDING = b"\n" * (1 << 20)
GAP = b"\n" * 70000  # longer than a chunk of the program's


def padded(data, rng):
    """The input behind the padding, with a gap after some of its line ends."""
    lines = data.split(b"\n")
    out = [PADDING]
    for i, line in enumerate(lines):
        out.append(line)
        if i + 1 < len(lines):
            out.append(b"\n")
            if rng.random() < 0.3:
                out.append(GAP)
    return b"".join(out)


def silent(r):
    """A run with status 1 and no output at all, not even the prompt: wine,
    under load, now and then starts a process whose standard handles cannot
    be written.  Such a run is made once more."""
    return r.returncode == 1 and not r.stdout and not r.stderr


def run_on_file(command, data, timeout):
    """Runs the command with the data as its standard input, a regular file:
    its output, status, report and the offset it leaves."""
    with tempfile.TemporaryFile() as file:
        file.write(data)
        for _ in range(2):
            file.seek(0)
            r = subprocess.run(command, stdin=file, capture_output=True, timeout=timeout)
            if not silent(r):
                break
        return r.stdout, r.returncode, r.stderr, os.lseek(file.fileno(), 0, os.SEEK_CUR)


def run_on_pipe(command, data, timeout):
    for _ in range(2):
        r = subprocess.run(command, input=data, capture_output=True, timeout=timeout)
        if not silent(r):
            break
    return r.stdout, r.returncode, r.stderr


def main(argv):
    runner, timeout, args = runner_arguments(argv, TIMEOUT)
    runner = runner.split()
    program = args[0]
    count = int(args[1]) if len(args) > 1 else DEFAULT_COUNT
    if shutil.which("taskset") is None:
        print("skipped: taskset is not installed")
        return 77
    if not {0, 1} <= os.sched_getaffinity(0):
        print("skipped: this process may not use cores 0 and 1")
        return 77
    rng = random.Random(SEED)
    inputs = run_conformance.anchor_inputs()
    inputs += [run_conformance.random_input(rng) for _ in range(count)]
    passed = failed = 0
    for data in inputs:
        file_data = padded(data, rng)
        alone = run_on_pipe(runner + [program], data, timeout)
        runs = [run_on_file(affinity + runner + [program], file_data, timeout)
                for affinity in AFFINITIES]
        problems = []
        if any(run != runs[0] for run in runs[1:]):
            problems.append("the runs differ: " + "; ".join(
                "%s: status %d, offset %d, %r" % (" ".join(affinity) or "every core", run[1], run[3],
                                                 run[0][-60:])
                for affinity, run in zip(AFFINITIES, runs)))
        if runs[0][:3] != alone[:3]:
            problems.append("on a file %r (status %d), alone on a pipe %r (status %d)" %
                            (runs[0][0][-60:], runs[0][1], alone[0][-60:], alone[1]))
        if problems:
            failed += 1
            if failed <= 10:
                print("input %r: %s" % (data[:80], " / ".join(problems)))
        else:
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
