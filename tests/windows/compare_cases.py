#!/usr/bin/env python3
"""Runs a chosen set of cases against a Windows mean.exe and fault_probe.exe
inside one wine process tree (case_runner.exe starts each case) and compares
each with what the Linux build's mean and fault_probe give on the same
input: standard output byte for byte, the exit status, and the failure
report with its addresses aside and the module named as the Windows file.

Usage: compare_cases.py [--runner CMD] [--show-start-mode] [--emulated]
                        [--timeout S] [--parallel N]
                        LINUX_MEAN LINUX_PROBE CASE_RUNNER MEAN_EXE PROBE_EXE

CMD (split at blanks) starts CASE_RUNNER, for example "/usr/lib/wine/wine";
N runners (2 by default) share the cases out and run side by side.
--emulated leaves out the faults that qemu-i386 hands to wine as others.
--show-start-mode adds the case that shows the x87 start mode at work: the
same input under the probe's "mean-in-start-mode" (the mode a 32-bit
Windows process starts with), which must give another result than the
program (give it only where the x87 unit, or its emulator,
honours the precision control).  Prints one line per case and a closing
line "N passed, M failed"; exits 1 on any failure, and 3 when the runner ran
no case at all (wine could not start it).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # leave the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from meantest import (Program, Tally, mask_report, parse_report, problems_of,  # noqa: E402
                      windows_path)
from skipped import note  # noqa: E402

# The sum of 2^53 and 1 + 2^-11 lies a quarter of a 64-bit unit above the
# midpoint 2^53 + 1 of two Doubles: with a 64-bit significand it rounds to
# that midpoint, whose store rounds to even, 2^53; with a 53-bit significand
# it rounds once, up to 2^53 + 2.  So the mean is 2^52 or 2^52 + 1.
ROUNDS_TWICE = b"9007199254740992\n1.00048828125\n-1\n\n"

# name, program (mean or probe), argument, input, input kind, output kind.
# Each run under wine32 costs about a minute of processor time under
# emulation, so one run may show two things.
CASES = [
    ("pipe-invalid-lines", "mean", None, b"12.5\nabc\n1,5\n5abc\n\xe9\n+\n1e\n7\n-1\n\n", "pipe",
     "pipe"),
    ("file-widened-field", "mean", None, b"123456.5\n99999.999\n-1\n\n", "file", "file"),
    ("store-overflow", "mean", None, b"3\n1e400\n", "pipe", "pipe"),
    ("reading-overflow", "mean", None, b"1e4933\n", "pipe", "pipe"),
    ("infinity", "mean", None, b"2\n1e5120\n-1\n\n", "pipe", "pipe"),
    ("exponent-form", "mean", None, b"1e40\n-1\n\n", "pipe", "pipe"),
    ("rounds-twice", "mean", None, ROUNDS_TWICE, "pipe", "pipe"),
    ("access-violation", "probe", "null-read", b"", "pipe", "pipe"),
    ("division-by-zero", "probe", "divide", b"", "pipe", "pipe"),
    ("stack-overflow", "probe", "stack", b"", "pipe", "pipe"),
    ("help-slash", "mean", "/?", b"", "pipe", "pipe"),
]
# The Windows convention that the Linux build has no part in: /? is --help,
# whose text names the zip's manual where Linux names its manual page.
LINUX_ARGUMENT = {"/?": "--help"}
WINDOWS_MANUAL = (b"Full documentation: man mean\r\n",
                  b"Full documentation: MANUAL.txt, beside mean.exe\r\n")
# What qemu-i386 cannot set up for wine: it hands wine's fault handler a
# null read as an illegal instruction (C000001D) and an integer division by
# zero as an invalid x87 operation, so the report names another failure.
NOT_UNDER_EMULATION = {
    "access-violation": "qemu-i386 hands wine a null read as an illegal instruction",
    "division-by-zero": "qemu-i386 hands wine an integer division by zero as an x87 fault",
}
START_MODE_CASE = ("start-mode", "probe", "mean-in-start-mode", ROUNDS_TWICE, "pipe", "pipe")

# The time a run of a Linux program may take.
LINUX_TIMEOUT = 60


def compare(name, want, windows_module, work):
    """The problems of a case: what the Windows program gave (in work, as the
    case runner left it) against want, the run of the Linux program."""
    status_path = os.path.join(work, name + ".status")
    if not os.path.exists(status_path):
        return ["the case did not end: no exit status"]
    with open(status_path) as f:
        status = int(f.read())
    with open(os.path.join(work, name + ".out"), "rb") as f:
        out = f.read()
    with open(os.path.join(work, name + ".err"), "rb") as f:
        err = f.read()
    problems = []
    if name == "start-mode":
        if out == want.out:
            problems.append("the start mode gives the program's own result: %r" % out)
        else:
            print("     the start mode gives %r" % out)
    elif out != want.out:
        problems.append("stdout %r, expected %r" % (out, want.out))
    if mask_report(err, windows_module) != mask_report(want.err, windows_module):
        problems.append("stderr %r, expected %r" % (err, want.err))
    report = parse_report(err)
    if want.err and (report is None or report[1] != windows_module):
        problems.append("the report does not name %s: %r" % (windows_module.decode(), err))
    if status != want.status:
        problems.append("exit status %d, expected %d" % (status, want.status))
    return problems


def main(argv):
    args = argv[1:]
    runner = ""
    show_start_mode = False
    emulated = False
    timeout = 900
    parallel = 2
    while args and args[0].startswith("--"):
        if args[0] == "--runner":
            runner = args[1]
            del args[:2]
        elif args[0] == "--timeout":
            timeout = int(args[1])
            del args[:2]
        elif args[0] == "--parallel":
            parallel = int(args[1])
            del args[:2]
        elif args[0] == "--emulated":
            emulated = True
            del args[:1]
        elif args[0] == "--show-start-mode":
            show_start_mode = True
            del args[:1]
        else:
            break
    if len(args) != 5:
        print("\n".join(__doc__.strip().splitlines()[6:8]), file=sys.stderr)
        return 2
    linux = {"mean": Program(args[0], timeout=LINUX_TIMEOUT),
             "probe": Program(args[1], timeout=LINUX_TIMEOUT)}
    case_runner = Program(args[2], runner)
    windows = {"mean": os.path.abspath(args[3]), "probe": os.path.abspath(args[4])}
    cases = CASES + ([START_MODE_CASE] if show_start_mode else [])
    if emulated:
        for name, why in NOT_UNDER_EMULATION.items():
            note(name, "left out under emulation: " + why)
        cases = [c for c in cases if c[0] not in NOT_UNDER_EMULATION]

    work = tempfile.mkdtemp(prefix="mean-wine-cases-")
    try:
        lines = []
        for name, program, argument, data, input_kind, output_kind in cases:
            with open(os.path.join(work, name + ".in"), "wb") as f:
                f.write(data)
            fields = [name, input_kind, output_kind, windows_path(windows[program])]
            lines.append("\t".join(fields + ([argument] if argument else [])))

        # The cases are shared out among runners that run side by side, in
        # one wine session: the first to start boots it, the others wait
        # for that.
        started = time.monotonic()
        folders = []
        for n in range(min(parallel, len(cases))):
            folder = os.path.join(work, "runner%d" % n)
            os.mkdir(folder)
            with open(os.path.join(folder, "cases"), "w") as f:
                f.write("\n".join(lines[n::parallel]) + "\n")
            for name, *_ in cases[n::parallel]:
                os.rename(os.path.join(work, name + ".in"), os.path.join(folder, name + ".in"))
            folders.append(folder)
        runs = []
        for folder in folders:
            log = open(os.path.join(folder, "runner.log"), "wb")
            runs.append((subprocess.Popen(case_runner.command(windows_path(folder)),
                                          stdin=subprocess.DEVNULL, stdout=log,
                                          stderr=subprocess.STDOUT), log))
        statuses = []
        for proc, log in runs:
            try:
                statuses.append(proc.wait(timeout=max(1, timeout - (time.monotonic() - started))))
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                statuses.append("no end within %d s" % timeout)
            log.close()
        runner_log = ""
        for folder in folders:
            with open(os.path.join(folder, "runner.log"), "rb") as f:
                runner_log += f.read().decode("utf-8", "replace")
            for entry in os.listdir(folder):
                if entry not in ("cases", "runner.log"):
                    os.rename(os.path.join(folder, entry), os.path.join(work, entry))
        print("%d runners of case_runner.exe ran %d cases in %.0f s (their own statuses: %s)"
              % (len(folders), len(cases), time.monotonic() - started,
                 ", ".join(str(s) for s in statuses)))

        if not any(os.path.exists(os.path.join(work, c[0] + ".status")) for c in cases):
            tail = " / ".join(runner_log.strip().splitlines()[-3:])
            print("wine cannot start case_runner.exe: no case ran (%s)"
                  % (tail or ", ".join(str(s) for s in statuses)))
            return 3

        tally = Tally()
        for name, program, argument, data, input_kind, output_kind in cases:
            # The start mode is compared with the program's own run of the
            # same input.
            linux_program, args = ((linux["mean"], []) if name == "start-mode" else
                                   (linux[program],
                                    [LINUX_ARGUMENT.get(argument, argument)] if argument else []))

            module = os.path.basename(windows[program]).encode()

            def problems():
                want = linux_program.run(data, args, input_kind=input_kind, output=output_kind)
                if argument == "/?":
                    want.out = want.out.replace(*WINDOWS_MANUAL)
                return compare(name, want, module, work)

            tally.case(name, problems_of(problems))
        if tally.failed:
            print("case_runner.exe said:\n" + runner_log)
        return tally.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
