#!/usr/bin/env python3
"""Runs the Windows mean.exe and fault_probe.exe as processes, through a
runner such as wine, on pipes, files, devices and a terminal, and checks
their output, failure reports and exit status.

Usage: run_cases.py --runner CMD [--timeout SECONDS] MEAN_EXE FAULT_PROBE_EXE

CMD is split at blanks (for example "/usr/lib/wine/wine64").  Prints one line
per case and a closing line "N passed, M failed"; exits non-zero on any
failure.  What the runner cannot set up is left to the unit tests over the
fake platform: a missing standard handle (codes 104 and 105), because wine
turns a closed descriptor into a handle whose reads and writes fail.

A run that takes longer than the timeout (60 s by default) is ended, and
its case fails.
"""

import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import tty

sys.dont_write_bytecode = True  # leave the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from meantest import (PROMPT, NoEnd, Program, Tally, problems_of, result_line,  # noqa: E402
                      runner_arguments)

TIMEOUT = 60


def terminal_session(program):
    """Runs the program on a pseudo-terminal: the prompt must be on the screen
    before any input is typed, the result line before the last line is typed.
    Returns a list of problems."""
    master, slave = pty.openpty()
    # A raw terminal passes the CR through; wine's console takes it as Enter.
    tty.setraw(slave)
    # Standard error goes to a file: helper processes of the runner may keep
    # a pipe open after the program has ended.
    err_file = tempfile.TemporaryFile()
    proc = subprocess.Popen(program.command(), stdin=slave, stdout=slave, stderr=err_file, close_fds=True)
    os.close(slave)
    screen = b""

    def wait_for(line):
        nonlocal screen
        text = line.rstrip(b"\r\n")
        deadline = time.monotonic() + program.timeout
        while text not in screen and time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    screen += os.read(master, 4096)
                except OSError:
                    break
        return text in screen

    problems = []
    try:
        if not wait_for(PROMPT):
            problems.append("no prompt before the first input: %r" % screen)
            return problems
        before_input = len(screen)
        # Enter is CR on the console.
        for line in (b"12.5", b"abc", b"7", b"-1"):
            os.write(master, line + b"\r")
        if not wait_for(result_line("    9.75", 2)):
            problems.append("no result line before the last line: %r" % screen)
            return problems
        if screen.find(b"ZADEJTE") >= before_input or screen.find(b"ari. prumer") < before_input:
            problems.append("texts out of order: %r" % screen)
        if proc.poll() is not None:
            problems.append("ended before the final pause")
        os.write(master, b"\r")
        try:
            status = proc.wait(timeout=program.timeout)
        except subprocess.TimeoutExpired:
            raise NoEnd(program.timeout, program.command()) from None
        err_file.seek(0)
        err = err_file.read()
        if status != 0 or err != b"":
            problems.append("ended with %d and stderr %r" % (status, err))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
        err_file.close()
    return problems


def expect(problems, what, got, want):
    if got != want:
        problems.append("%s: got %r, expected %r" % (what, got, want))


def io_report(code):
    return ("EInOutError", b"I/O error %d." % code)


def check_failure(problems, r, cls, module, message, out=None):
    """The run ended with a report of this class, module and message."""
    report = r.report()
    if report is None:
        problems.append("no report of the expected form: %r" % r)
        return
    expect(problems, "class", report[0].decode(), cls)
    expect(problems, "module", report[1], module)
    if isinstance(message, re.Pattern):
        if not message.fullmatch(report[3]):
            problems.append("message %r does not match %r" % (report[3], message.pattern))
    else:
        expect(problems, "message", report[3], message)
    expect(problems, "status", r.status, 1)
    if out is not None:
        expect(problems, "stdout", r.out, out)


def mean_cases(mean):
    """(name, function returning a list of problems) for the mean program."""
    ok_line = PROMPT + result_line("    9.75", 2)
    typical = b"12.5\nabc\n7\n-1\n\n"

    def normal(output, input_kind="pipe"):
        def case():
            problems = []
            r = mean.run(typical, output=output, input_kind=input_kind)
            if output in ("pipe", "file"):
                expect(problems, "stdout", r.out, ok_line)
            expect(problems, "stderr", r.err, b"")
            expect(problems, "status", r.status, 0)
            return problems
        return case

    def file_of_71_bytes():
        problems = []
        r = mean.run(b"12.5\n7\n-1\n\n", output="file")
        expect(problems, "bytes in the file", len(r.out), 71)
        expect(problems, "status", r.status, 0)
        return problems

    def end_of_input(data, field, count):
        def case():
            problems = []
            r = mean.run(data)
            expect(problems, "stdout", r.out, PROMPT + result_line(field, count))
            expect(problems, "stderr", r.err, b"")
            expect(problems, "status", r.status, 0)
            return problems
        return case

    def overflow(data, output="pipe"):
        def case():
            problems = []
            r = mean.run(data, output=output)
            check_failure(problems, r, "EOverflow", b"mean.exe", b"Floating point overflow.", PROMPT)
            return problems
        return case

    def io_failure(data, output, code, out=None, input_kind="pipe"):
        def case():
            problems = []
            r = mean.run(data, output=output, input_kind=input_kind)
            cls, message = io_report(code)
            check_failure(problems, r, cls, b"mean.exe", message, out)
            return problems
        return case

    def overflows_where_they_happen():
        problems = []
        addresses = [mean.run(d).report() for d in (b"1e400\n", b"1e308\n1e308\n", b"1e4933\n")]
        if None in addresses:
            return ["a run gave no report: %r" % addresses]
        places = [a[2] for a in addresses]
        if len(set(places)) != 3:
            problems.append("the value, the sum and the reading share addresses: %r" % places)
        return problems

    def closed_stderr():
        problems = []
        r = mean.run(b"1e400\n", close_stderr=True)
        expect(problems, "stdout", r.out, PROMPT)
        expect(problems, "status", r.status, 1)
        return problems

    def invalid_bytes_in_a_token():
        problems = []
        r = mean.run(b"1\xe9\n2\n\xb5\n-1\n\n")
        expect(problems, "stdout", r.out, PROMPT + result_line("    2.00", 1))
        expect(problems, "status", r.status, 0)
        return problems

    def slash_help():
        """/? alone writes the help as --help does; any other argument
        that looks like a Windows option is ignored."""
        problems = []
        help_run = mean.run(b"", ["--help"])
        slash = mean.run(b"", ["/?"])
        expect(problems, "/? as --help", (slash.out, slash.err, slash.status),
               (help_run.out, b"", 0))
        if not help_run.out.startswith(b"Usage: mean\r\n"):
            problems.append("--help writes %r" % help_run.out)
        for arguments in (["/?", "x"], ["/h"], ["-?"]):
            r = mean.run(typical, arguments)
            expect(problems, "%s: stdout" % " ".join(arguments), r.out, ok_line)
        return problems

    def module_named(place, shown):
        """mean.exe copied to place(folder) names the module shown in its
        report."""
        def case():
            problems = []
            work = tempfile.mkdtemp(prefix="mean-win-module-")
            try:
                moved = place(work)
                os.makedirs(os.path.dirname(moved), exist_ok=True)
                shutil.copy(mean.path, moved)
                r = mean.at(moved).run(b"1e400\n")
                check_failure(problems, r, "EOverflow", shown, b"Floating point overflow.", PROMPT)
            finally:
                shutil.rmtree(work)
            return problems
        return case

    return [
        ("pipe in, pipe out", normal("pipe")),
        ("file in, file out", normal("file", "file")),
        ("pipe in, /dev/null out", normal("devnull")),
        ("file output holds 71 bytes", file_of_71_bytes),
        ("/? is --help, other arguments are ignored", slash_help),
        ("end of input ends the entry", end_of_input(b"3\n4", "    3.50", 2)),
        ("empty input", end_of_input(b"", "    0.00", 0)),
        ("0x1A ends the input", end_of_input(b"6\n\x1a8\n-1\n", "    6.00", 1)),
        ("bytes 0x80 to 0xFF make a token invalid", invalid_bytes_in_a_token),
        ("1e400 to a pipe", overflow(b"1e400\n")),
        ("1e400 to a file", overflow(b"1e400\n", "file")),
        ("sum 1e308 + 1e308", overflow(b"1e308\n1e308\n")),
        ("1e4933 overflows in the reading", overflow(b"1e4933\n")),
        ("overflows are raised where they happen", overflows_where_they_happen),
        # wine gives a closed descriptor as a handle whose writes fail with 6
        # and whose reads fail with 1.
        ("closed output", io_failure(b"1\n-1\n\n", "closed", 6)),
        ("closed input fails after the prompt", io_failure(b"", "pipe", 1, PROMPT, "closed")),
        ("/dev/full fails at the prompt", io_failure(b"1\n-1\n\n", "devfull", 112)),
        # wine's code for a pipe without a reader is 233 (Windows gives 232).
        ("gone reader at the end", io_failure(b"12.5\n-1\n\n", "gone", 233)),
        ("gone reader before a report", io_failure(b"1e400\n", "gone", 233)),
        ("closed standard error", closed_stderr),
        # The report names the file as the OEM code page (437 under wine)
        # renders it: e with diaeresis is the byte 0x89 there.
        ("module name outside ASCII",
         module_named(lambda work: os.path.join(work, "m\u00eban.exe"), b"m\x89an.exe")),
        # The system cuts a longer path where it is asked for in the usual
        # room of 261 characters; the name is still the file's own.
        ("module path longer than 260 characters",
         module_named(lambda work: os.path.join(work, *["d" * 60] * 5, "mean.exe"), b"mean.exe")),
        ("terminal: prompt first, result at its line end", lambda: terminal_session(mean)),
    ]


def probe_cases(probe):
    hex_address = rb"[0-9A-F]{8,16}"

    def fault(name, cls, message):
        def case():
            problems = []
            r = probe.run(b"", [name])
            check_failure(problems, r, cls, b"fault_probe.exe", message, b"")
            return problems
        return case

    def access(kind):
        return re.compile(
            rb"Access violation at address " + hex_address + rb" in module 'fault_probe\.exe'\. "
            + kind + rb" of address " + hex_address + rb"\.")

    return [
        ("fault: null read", fault("null-read", "EAccessViolation", access(b"Read"))),
        ("fault: read-only write", fault("read-only-write", "EAccessViolation", access(b"Write"))),
        ("fault: integer divide by zero", fault("divide", "EDivByZero", b"Division by zero.")),
        ("fault: stack overflow", fault("stack", "EStackOverflow", b"Stack overflow.")),
        ("fault: x87 overflow", fault("float-overflow", "EOverflow", b"Floating point overflow.")),
        ("fault: out of memory", fault("out-of-memory", "EOutOfMemory", b"Out of memory.")),
    ]


def main(argv):
    runner, timeout, args = runner_arguments(argv, TIMEOUT)
    if len(args) != 2:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    mean, probe = (Program(path, runner, timeout) for path in args)
    tally = Tally()
    for name, case in mean_cases(mean) + probe_cases(probe):
        started = time.monotonic()
        problems = problems_of(case)
        tally.case(name, problems, " (%.1f s)" % (time.monotonic() - started))
    return tally.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
