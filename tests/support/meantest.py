"""What the Python test runners share.

- Program: a built program and how it starts (directly, or through a
  runner command such as an emulator or wine), run with its standard
  handles of the kinds a case asks for; a run that has not ended within
  the program's time is ended and raises NoEnd, which a runner counts as
  one failed case.
- PROMPT and result_line: the program's two output lines.
- parse_report, mask_report and masked_report: a failure report's parts,
  the report with its addresses masked, and the masked report of a
  failure.
- Tally: the line of each case and the closing line "N passed, M failed".
- windows_path: a path as wine's programs see it.
- runner_arguments: the --runner and --timeout options of a runner.

Standard library only; each runner puts this folder on its module path.
"""

import contextlib
import copy
import os
import re
import shutil
import subprocess
import tempfile

PROMPT = b"ZADEJTE CISLA A UKONCETE ZAPORNYM\r\n"


def result_line(field, count):
    """The result line with the mean field (a text) and the count."""
    return b"ari. prumer je %s z %s hodnot\r\n" % (field.encode("ascii"), str(count).encode("ascii"))


# A failure report: the head line with the class, the module and the
# address, the message line, and an empty line.  An address has 8 hex
# digits, or more where it does not fit in 8.
REPORT = re.compile(
    rb"\AException (\S+) in module ([^\r\n]+) at ([0-9A-F]{8,})\.\r\n(.*)\r\n\r\n\Z", re.S)
# An address inside the message, as an access violation names them.
MESSAGE_ADDRESS = re.compile(rb"address [0-9A-F]{8,}")


def parse_report(err):
    """(class, module, address, message) of a failure report, or None when
    err is not one."""
    m = REPORT.match(err)
    return m.groups() if m else None


def masked_report(cls, module, message):
    """The report of a failure of the class, in the module, with the message
    (bytes each), its address masked as mask_report masks it."""
    return b"Exception %s in module %s at XXXXXXXX.\r\n%s\r\n\r\n" % (cls, module, message)


def mask_report(err, module=None):
    """The report with each of its addresses as XXXXXXXX and, when module is
    given, the module named so in its head and in its message.  Anything
    that is not a report is returned as it is."""
    parts = parse_report(err)
    if parts is None:
        return err
    cls, name, _, message = parts
    if module is not None:
        message = message.replace(b"'" + name + b"'", b"'" + module + b"'")
        name = module
    return masked_report(cls, name, MESSAGE_ADDRESS.sub(b"address XXXXXXXX", message))


class NoEnd(Exception):
    """A run that had not ended within its time; it has been ended."""

    def __init__(self, seconds, command):
        super().__init__("no end within %g s: %s" % (seconds, " ".join(command)))


class Run:
    """What a run gave: its standard output (empty where it went to a device
    or nowhere), its standard error and its exit status."""

    def __init__(self, out, err, status):
        self.out, self.err, self.status = out, err, status

    def report(self):
        return parse_report(self.err)

    def __repr__(self):
        return "stdout %r, stderr %r, status %d" % (self.out, self.err, self.status)


class Program:
    """A built program, started through the runner command (words split at
    blanks; none: directly), each run ended after timeout seconds."""

    def __init__(self, path, runner="", timeout=60.0):
        self.path = os.path.abspath(path)
        self.runner = runner.split()
        self.timeout = timeout
        if self.runner:
            # wine's own diagnostics stay out of the program's standard error.
            os.environ.setdefault("WINEDEBUG", "-all")

    def command(self, *args):
        return self.runner + [self.path] + list(args)

    def at(self, path):
        """The same program started from another path."""
        other = copy.copy(self)
        other.path = os.path.abspath(path)
        return other

    def run(self, data=b"", args=(), input_kind="pipe", output="pipe", close_stderr=False):
        """Runs the program with data on standard input and with standard
        input and output of the kinds given; standard error goes to a pipe,
        or is closed.  Raises NoEnd when the run has to be ended.

        input_kind: pipe, file, closed.
        output: pipe, file, devnull, devfull, closed, gone (a pipe whose
        reader has gone).
        """
        with contextlib.ExitStack() as stack:
            work = []

            def scratch(name):
                if not work:
                    work.append(tempfile.mkdtemp(prefix="mean-run-"))
                    stack.callback(shutil.rmtree, work[0])
                return os.path.join(work[0], name)

            closing = []  # descriptors the program starts without
            stdin = subprocess.PIPE
            if input_kind == "file":
                with open(scratch("in"), "wb") as f:
                    f.write(data)
                stdin = stack.enter_context(open(scratch("in"), "rb"))
            elif input_kind == "closed":
                stdin = subprocess.DEVNULL
                closing.append(0)
            stdout = subprocess.PIPE
            if output == "file":
                stdout = stack.enter_context(open(scratch("out"), "wb"))
            elif output == "devnull":
                stdout = stack.enter_context(open(os.devnull, "wb"))
            elif output == "devfull":
                stdout = stack.enter_context(open("/dev/full", "wb"))
            elif output == "closed":
                stdout = subprocess.DEVNULL
                closing.append(1)
            elif output == "gone":
                read_end, stdout = os.pipe()
                os.close(read_end)
                stack.callback(os.close, stdout)
            stderr = subprocess.PIPE
            if close_stderr:
                stderr = subprocess.DEVNULL
                closing.append(2)

            def close_descriptors():
                for fd in closing:
                    os.close(fd)

            command = self.command(*args)
            with subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=stderr,
                                  preexec_fn=close_descriptors if closing else None) as proc:
                try:
                    out, err = proc.communicate(data if input_kind == "pipe" else None,
                                                timeout=self.timeout)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                    raise NoEnd(self.timeout, command) from None
            if output == "file":
                with open(scratch("out"), "rb") as f:
                    out = f.read()
            return Run(out or b"", err or b"", proc.returncode)


class Tally:
    """The passed and failed cases of a runner, and its closing line."""

    def __init__(self):
        self.passed = self.failed = 0

    def add(self, passed):
        if passed:
            self.passed += 1
        else:
            self.failed += 1
        return passed

    def case(self, name, problems, note=""):
        """Prints the case's line, and under a failed case each of its
        problems.  Returns whether the case passed."""
        if problems:
            print("FAIL %s" % name)
            for p in problems:
                print("     %s" % p)
        else:
            print("ok   %s%s" % (name, note))
        return self.add(not problems)

    def close(self):
        """Prints "N passed, M failed"; the runner's exit status."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def problems_of(case):
    """The problems of a case, a function that returns a list of them; a run
    of it that had to be ended is one."""
    try:
        return case()
    except NoEnd as e:
        return [str(e)]


def windows_path(path):
    """The path as wine sees it on its drive Z:, the root of the file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def runner_arguments(argv, timeout):
    """The options --runner CMD and --timeout SECONDS that start a runner's
    command line (argv), and the arguments after them: (CMD or "", the
    timeout, or the one given, the rest)."""
    args = argv[1:]
    runner = ""
    while len(args) >= 2 and args[0] in ("--runner", "--timeout"):
        if args[0] == "--runner":
            runner = args[1]
        else:
            timeout = float(args[1])
        args = args[2:]
    return runner, timeout, args
