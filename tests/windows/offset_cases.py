#!/usr/bin/env python3
"""What another process sees of standard input after a run of the Windows
mean.exe: the file pointer that the run leaves on a file, which must be
exactly where reads of 128 bytes leave it, whichever way the run ends.  The
cases are those that tests/read_ahead_test.cc runs against the Linux build.
Those on a large file (1.4 MB) are read on every core the process may use,
where it may use more than one: the pool's threads read at places, which on
Windows moves the file pointer, and the run puts it back before the stream
reads again and at its end.

Usage: offset_cases.py --runner CMD CASE_RUNNER MEAN_EXE FAULT_PROBE_EXE

CMD (split at blanks) is the wine loader.  The cases run inside one wine
process tree: case_runner.exe starts each program with its standard input
on a file whose pointer it has set, and reads the pointer back with
SetFilePointerEx once the program has ended (its handle and the program's
are one open file).  With standard output or error on standard input's own
file, what is written must land where reads of 128 bytes leave the pointer.
Then a Ctrl-C, which wine hands to the program as a console event when the
process gets SIGINT: sent while the program waits in a write that comes
before any put-back, the pointer (read here through the same open file) must
be put back first, and the run must end as the same run does with standard
input a pipe, where there is nothing to put back.  Prints one line per case
and a closing line "N passed, M failed"; exits non-zero on any failure.
"""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True  # leave the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from meantest import (PROMPT, Program, Tally, result_line, runner_arguments,  # noqa: E402
                      windows_path)
from skipped import note  # noqa: E402

READ_SIZE = 128
REST = b"left for the next reader\n" * 20
LARGE = b"1\n" * 700000  # more than the least file read on every core, 1 MiB
REPORT_ADDRESS = re.compile(rb"(in module \S+ at )[0-9A-F]{8,}\.")


def offset_after_reads(start, through, size):
    """Where reads of 128 bytes from start stand once the stream has looked
    at every byte before through: after the last whole read, or at the end."""
    reads = (through - start + READ_SIZE - 1) // READ_SIZE
    return min(size, start + reads * READ_SIZE)


def at_end_of_first_read(before, token):
    """A token that ends exactly at the end of the first read."""
    return before + b"\n" * (READ_SIZE - len(before) - len(token)) + token


def ones_up_to(at):
    """Lines of "1" up to at, and an empty line or none to get there."""
    return b"1\n" * (at // 2) + (b"\n" if at % 2 else b"")


def masked(data):
    return REPORT_ADDRESS.sub(rb"\1XXXXXXXX.", data)


# name, every byte the stream looks at, the bytes after them, where the
# pointer stands at the start, the exit status, the program and its
# argument, and whether the file is opened for writing only.
OFFSET_CASES = [
    ("normal end", b"1\n2.5\n-1\npause\n", REST, 0, 0, "mean", None, False),
    ("normal end from an offset", b"skipped\n3\n-1\n\n", REST, 8, 0, "mean", None, False),
    ("pause line in the second read", at_end_of_first_read(b"4\n", b"-1") + b"\npause\n", REST,
     0, 0, "mean", None, False),
    ("invalid lines", b"abc\n1,5\n+\n12x\n7\n-1\n\n", REST, 0, 0, "mean", None, False),
    ("overflow report", at_end_of_first_read(b"5\n", b"1e400") + b"\n", REST, 0, 1, "mean", None,
     False),
    ("end-of-input byte", b"12\n\x1a", b"9\n-1\n" + REST, 0, 0, "mean", None, False),
    ("input without a negative number", b"1\n2\n" + REST + b"3", b"", 0, 0, "mean", None, False),
    ("processor fault", b"7\n", REST, 0, 1, "probe", "null-read-after-line", False),
    ("failed read", b"head", REST, 4, 1, "mean", None, True),
    # Inside the blocks that a file read ahead hands over at once.
    ("end-of-input byte first in a later block", ones_up_to(3 * READ_SIZE) + b"\x1a",
     b"9\n-1\n" + REST, 0, 0, "mean", None, False),
    ("negative number across a later block end", ones_up_to(5 * READ_SIZE - 2) + b"-15\npause\n",
     REST, 0, 0, "mean", None, False),
    ("pause ending at a later block end", ones_up_to(7 * READ_SIZE - 9) + b"-1\npause\n", REST,
     0, 0, "mean", None, False),
    ("far longer than the read-ahead", b"1.5\n" * 100000 + b"-1\npause\n", b"2\n" * 100000, 0, 0,
     "mean", None, False),
    # Large enough to be read on every core: each run ends deep inside,
    # where the stream itself takes the line that ends it.
    ("negative number in a large file", LARGE + b"-1\npause\n", b"2\n" * 100000, 0, 0, "mean",
     None, False),
    ("sum overflow in a large file", LARGE + b"1e308\n1e308\n", b"2\n" * 1000, 0, 1, "mean", None,
     False),
    ("read overflow in a large file", LARGE + b"1e5000\n", b"2\n" * 1000, 0, 1, "mean", None,
     False),
    ("end-of-input byte in a large file", LARGE + b"\x1a", b"9\n-1\n" + REST, 0, 0, "mean", None,
     False),
    ("large file without a negative number", LARGE + b"3", b"", 0, 0, "mean", None, False),
    ("large file from an offset", b"skipped\n" + LARGE + b"-1\n\n", REST, 8, 0, "mean", None,
     False),
]

OVERFLOW_REPORT = (b"Exception EOverflow in module mean.exe at XXXXXXXX.\r\n"
                   b"Floating point overflow.\r\n\r\n")

# name, every byte the stream looks at, the bytes after them, the output
# field of the case (the handles on standard input's file), what the run
# writes there (its report's address masked), the exit status.
SHARED_CASES = [
    ("output on the input's file", b"5\n-1\n\n", b"#" * 300, "input",
     PROMPT + result_line("    5.00", 1), 0),
    ("error on the input's file", b"1e400\n", b"#" * 300, "pipe,input", OVERFLOW_REPORT, 1),
    ("output and error on the input's file", at_end_of_first_read(b"5\n", b"1e400") + b"\n",
     b"#" * 300, "input,input", PROMPT + OVERFLOW_REPORT, 1),
    ("output after more than a block", b"1.5\n" * 20000 + b"-1\n\n", REST, "input",
     PROMPT + result_line("    1.50", 20000), 0),
]


def read(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


def run_in_case_runner(case_runner, programs, timeout):
    """Runs every case of both tables in one case_runner.exe; returns the
    folder of their results and the runner's own output."""
    work = tempfile.mkdtemp(prefix="mean-wine-offsets-")
    lines = []
    for name, head, tail, start, _, program, argument, write_only in OFFSET_CASES:
        kind = "writeonly" if write_only else "file"
        lines.append([name, "%s@%d" % (kind, start), "pipe", windows_path(programs[program])] +
                     ([argument] if argument else []))
        with open(os.path.join(work, name + ".in"), "wb") as f:
            f.write(head + tail)
    for name, head, tail, output, _, _ in SHARED_CASES:
        lines.append([name, "shared", output, windows_path(programs["mean"])])
        with open(os.path.join(work, name + ".in"), "wb") as f:
            f.write(head + tail)
    with open(os.path.join(work, "cases"), "w") as f:
        f.write("".join("\t".join(fields) + "\n" for fields in lines))
    # The runner's output goes to a file: the processes of the wine session
    # that the runner's start boots may hold a pipe open long after it.
    log_path = os.path.join(work, "runner.log")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(case_runner.command(windows_path(work)), stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return work, read(log_path).decode("utf-8", "replace")


def status_problems(work, name, status):
    """The problems of the case's exit status; None when it did not end."""
    got = read(os.path.join(work, name + ".status"), None)
    if got is None:
        return None
    if int(got) != status:
        return ["exit status %s, expected %d: %r" % (
            got.decode(), status, read(os.path.join(work, name + ".err")))]
    return []


def offset_problems(work, case):
    name, head, tail, start, status, *_ = case
    content = head + tail
    problems = status_problems(work, name, status)
    if problems is None:
        return ["the case did not end: no exit status"]
    want = offset_after_reads(start, len(head), len(content))
    got = int(read(os.path.join(work, name + ".offset"), b"-1"))
    if got != want:
        problems.append("file pointer left at %d of %d, expected %d" % (got, len(content), want))
    return problems


def shared_problems(work, case):
    name, head, tail, _, written, status = case
    content = head + tail
    problems = status_problems(work, name, status)
    if problems is None:
        return ["the case did not end: no exit status"]
    at = offset_after_reads(0, len(head), len(content))
    want = content[:at] + written + content[at + len(written):]
    after = masked(read(os.path.join(work, name + ".in")))
    if after != want:
        shown_from = max(0, at - 16)
        problems.append("the file from byte %d: %r, expected %r" % (
            shown_from, after[shown_from:shown_from + 160], want[shown_from:shown_from + 160]))
    got = int(read(os.path.join(work, name + ".offset"), b"-1"))
    if got != at + len(written):
        problems.append("file pointer left at %d, expected %d" % (got, at + len(written)))
    return problems


def full_pipe():
    """A pipe whose buffer is full: a write to it waits until it is read."""
    read_end, write_end = os.pipe()
    flags = fcntl.fcntl(write_end, fcntl.F_GETFL)
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags)
    return read_end, write_end


def asleep(pid):
    """Whether the process's main thread sleeps in a wait of the system."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rfind(b") ") + 2:][:1] == b"S"


def has_read(stdin, input_kind, size):
    """Whether the program has read from its standard input: the file's
    offset has moved, or the pipe holds fewer bytes than were put in it."""
    if input_kind == "file":
        return os.lseek(stdin, 0, os.SEEK_CUR) > 0
    waiting = bytearray(4)
    fcntl.ioctl(stdin, termios.FIONREAD, waiting)
    return int.from_bytes(waiting, sys.byteorder) < size


def interrupted_run(mean, data, input_kind, timeout):
    """Runs the program on data from a file or a pipe, standard output a
    full pipe, and sends SIGINT once it waits there (three looks in a row,
    20 ms apart, after it has read its input).  Returns its status, its
    standard error, and where the file's pointer stands after it (None for
    a pipe), or a problem."""
    work = tempfile.mkdtemp(prefix="mean-wine-ctrl-c-")
    out_read, out_write = full_pipe()
    stdin = None
    try:
        if input_kind == "file":
            with open(os.path.join(work, "in"), "wb") as f:
                f.write(data)
            stdin = os.open(os.path.join(work, "in"), os.O_RDONLY)
        else:
            # As much as the pipe holds at once.
            data = data[:60000]
            stdin, in_write = os.pipe()
            os.write(in_write, data)
            os.close(in_write)
        with open(os.path.join(work, "err"), "wb") as err:
            proc = subprocess.Popen(mean.command(), stdin=stdin, stdout=out_write, stderr=err)
        os.close(out_write)
        out_write = None
        deadline = time.monotonic() + timeout
        looks = 0
        while looks < 3 and time.monotonic() < deadline and proc.poll() is None:
            looks = looks + 1 if has_read(stdin, input_kind, len(data)) and asleep(proc.pid) else 0
            time.sleep(0.02)
        if looks < 3:
            proc.kill()
            proc.wait()
            return "the program never waited in its write (status %r)" % proc.returncode
        proc.send_signal(signal.SIGINT)
        try:
            status = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            return "no end within %g s of SIGINT" % timeout
        offset = os.lseek(stdin, 0, os.SEEK_CUR) if input_kind == "file" else None
        return status, read(os.path.join(work, "err")), offset
    finally:
        if stdin is not None:
            os.close(stdin)
        os.close(out_read)
        if out_write is not None:
            os.close(out_write)
        shutil.rmtree(work, ignore_errors=True)


def ctrl_c_problems(mean, timeout):
    """Ctrl-C while the program writes the output pending before the report
    of an overflow, a write that comes before any put-back."""
    head = b"1e400\n"
    data = head + b"7\n" * 40000
    default = interrupted_run(mean, data, "pipe", timeout)
    if isinstance(default, str):
        return ["with standard input a pipe: " + default]
    file_run = interrupted_run(mean, data, "file", timeout)
    if isinstance(file_run, str):
        return ["with standard input a file: " + file_run]
    problems = []
    if file_run[:2] != default[:2]:
        problems.append("the run ended with status %r and standard error %r; from a pipe, "
                        "with %r and %r" % (file_run[0], file_run[1], default[0], default[1]))
    want = offset_after_reads(0, len(head), len(data))
    if file_run[2] != want:
        problems.append("file pointer left at %d, expected %d" % (file_run[2], want))
    return problems


READ_CALL = re.compile(rb'^\d+ +read\(\d+, "4\.25\\n4\.25\\n.*, (\d+)\) += \d+', re.M)


def read_size_problems(mean, strace):
    """strace shows the reads of the input's lines: from a file, blocks of
    64 KiB; from a pipe, no read asks for more than 128 bytes."""
    data = b"4.25\n" * 100000 + b"-1\n\n"
    problems = []
    for kind, fits, said in (("file", lambda asked: max(asked) == 65536, "a read of 65536"),
                             ("pipe", lambda asked: max(asked) <= READ_SIZE, "reads of 128")):
        work = tempfile.mkdtemp(prefix="mean-wine-reads-")
        try:
            trace = os.path.join(work, "trace")
            traced = Program(mean.path, " ".join([strace, "-f", "-qq", "-e", "trace=read", "-o",
                                                  trace] + mean.runner), mean.timeout)
            r = traced.run(data, input_kind=kind, output="devnull")
            asked = [int(m.group(1)) for m in READ_CALL.finditer(read(trace))]
        finally:
            shutil.rmtree(work, ignore_errors=True)
        if r.status != 0:
            problems.append("%s: %r" % (kind, r))
        elif not asked or not fits(asked):
            problems.append("from a %s, %s expected; the reads asked for %r" % (
                kind, said, sorted(set(asked))))
    return problems


def main(argv):
    runner, timeout, args = runner_arguments(argv, 600)
    if len(args) != 3:
        print(__doc__.strip().splitlines()[5], file=sys.stderr)
        return 2
    case_runner = Program(args[0], runner)
    programs = {"mean": os.path.abspath(args[1]), "probe": os.path.abspath(args[2])}
    tally = Tally()
    started = time.monotonic()
    work, runner_log = run_in_case_runner(case_runner, programs, timeout)
    try:
        print("case_runner.exe ran %d cases in %.0f s" % (
            len(OFFSET_CASES) + len(SHARED_CASES), time.monotonic() - started))
        for case in OFFSET_CASES:
            tally.case("file pointer: " + case[0], offset_problems(work, case))
        for case in SHARED_CASES:
            tally.case("file pointer: " + case[0], shared_problems(work, case))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if tally.failed:
        print("case_runner.exe said:\n" + runner_log)
    mean = Program(programs["mean"], runner, timeout=20)
    tally.case("file pointer: put back before Ctrl-C has its default effect",
               ctrl_c_problems(mean, 20))
    strace = shutil.which("strace")
    if strace is None:
        note("a file read ahead, a pipe in reads of 128", "strace is not installed")
    else:
        tally.case("a file read ahead, a pipe in reads of 128", read_size_problems(mean, strace))
    return tally.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
