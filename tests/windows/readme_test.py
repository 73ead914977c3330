#!/usr/bin/env python3
"""Runs the cmd commands of an unpacked zip's README.txt as written, one
after the other in one cmd.exe session under wine, and compares what each
writes with what the README shows after it.

Usage: readme_test.py --runner CMD FOLDER...

FOLDER is a zip unpacked (mean-<version>-win32 or -win64, with its
README.txt); CMD (split at blanks) starts a Windows program, for example
"/usr/lib/wine/wine64", in the wine prefix of WINEPREFIX.  Each FOLDER is
copied to C:\\ of that prefix, as the README has it unpacked, and the
session starts where the README's first command does.

A README command is an indented line after a cmd prompt ("    C:\\...> ");
what follows it, up to the next prompt or the end of the indented block,
is what the README shows for it.  The checks:
- each command writes what the README shows (standard output and error
  together, the address in a failure report aside) and runs in the folder
  its prompt names;
- the bare "mean", typed at the console: the lines the README shows that
  the program does not write are what is typed, and the program writes the
  others;
- a file that "type NAME" shows before any command writes it is made with
  that content (numbers.txt) before the session;
- the commands include a pipe from "type", a redirect of the input and of
  the output, and %ERRORLEVEL% after a failure and after a normal run.
PowerShell's commands ("PS C:\\...> ") are not run: wine has no PowerShell.
A session whose failed commands all wrote nothing at all runs once more,
said in a line, as the conformance comparison does: wine, under load, now
and then starts a process whose standard handles cannot be written.
Prints one line per check and a closing line "N passed, M failed"; exits 1
on any failure.
"""

import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # leave the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from meantest import PROMPT, Tally  # noqa: E402
from skipped import note  # noqa: E402

CMD_PROMPT = re.compile(r"^    ([A-Z]:\\[^>]*)> (.+)$")
PS_PROMPT = re.compile(r"^    PS [A-Z]:\\[^>]*> (.+)$")
RESULT_LINE = re.compile(r"^ari\. prumer je +\S+ z \d+ hodnot$")
ADDRESS = re.compile(r" at [0-9A-F]{8,}\.$")
MARKER = "::readme-command::"


class Command:
    def __init__(self, folder, text):
        self.folder, self.text, self.shown = folder, text, []

    def typed(self):
        """The bare "mean": a dialogue typed at the console."""
        return self.text == "mean"


def transcript(readme):
    """The README's cmd commands in order, and the count of its PowerShell
    commands."""
    commands = []
    powershell = 0
    current = None
    for line in readme.split("\r\n"):
        cmd = CMD_PROMPT.match(line)
        if cmd:
            current = Command(cmd.group(1), cmd.group(2))
            commands.append(current)
        elif PS_PROMPT.match(line):
            powershell += 1
            current = None
        elif current is not None and (line.startswith("    ") or line == ""):
            current.shown.append(line[4:])
        else:
            current = None
    for command in commands:
        while command.shown and command.shown[-1] == "":
            command.shown.pop()
    return commands, powershell


def program_lines(lines):
    """The lines of a typed dialogue that the program writes."""
    return [line for line in lines
            if line == PROMPT.decode().rstrip("\r\n") or RESULT_LINE.match(line)]


def masked(lines):
    return [ADDRESS.sub(" at XXXXXXXX.", line) for line in lines]


def files_shown(commands):
    """{name: lines} of each file that "type NAME" shows before a command
    writes it."""
    written = set()
    shown = {}
    for command in commands:
        m = re.match(r"^type (\S+)$", command.text)
        if m and m.group(1) not in written and m.group(1) not in shown:
            shown[m.group(1)] = command.shown
        written.update(re.findall(r">\s*(\S+)", command.text))
    return shown


def kinds_problems(commands):
    """The kinds of command a README must show, each as run above."""
    problems = []
    texts = [c.text for c in commands]
    wanted = {
        "a pipe from type into mean": lambda t: re.match(r"^type \S+ \| mean$", t),
        "mean with its input redirected": lambda t: re.match(r"^mean < \S+", t),
        "mean with its output redirected": lambda t: re.match(r"^mean\b.* > \S+$", t),
    }
    for kind, matches in wanted.items():
        if not any(matches(t) for t in texts):
            problems.append("README.txt shows no %s" % kind)
    levels = [c.shown for c in commands if c.text == "echo %ERRORLEVEL%"]
    for level in ("1", "0"):
        if [level] not in levels:
            problems.append("README.txt shows no %%ERRORLEVEL%% of %s" % level)
    return problems


def run_session(runner, prefix, commands):
    """Runs the commands in one cmd.exe session started in the first
    command's folder; returns [(folder, lines)] of each command."""
    work = os.path.join(prefix, "drive_c", "mean-readme-test")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    lines = ["@echo off", "cd /d %s" % commands[0].folder]
    for command in commands:
        lines.append("echo %s%%CD%%" % MARKER)
        lines.append(command.text)
    with open(os.path.join(work, "session.bat"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
    typed = b""
    for command in commands:
        if command.typed():
            written = program_lines(command.shown)
            typed = "".join(line + "\r\n" for line in command.shown
                            if line not in written).encode() + b"\r\n"
    proc = subprocess.run(runner + ["cmd.exe", "/c", "C:\\mean-readme-test\\session.bat"],
                          input=typed, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=300)
    shutil.rmtree(work, ignore_errors=True)
    out = proc.stdout.decode("ascii", "replace").split("\r\n")
    runs = []
    for line in out:
        if line.startswith(MARKER):
            runs.append((line[len(MARKER):], []))
        elif runs:
            runs[-1][1].append(line)
        elif line:
            runs.append(("(before the first command)", [line]))
    for _, lines in runs:
        while lines and lines[-1] == "":
            lines.pop()
    return runs


def session_problems(commands, runs):
    """The problems of each command's run; none when the session ran
    another number of commands."""
    if len(runs) != len(commands):
        return [[]] * len(commands)
    results = []
    for command, (folder, lines) in zip(commands, runs):
        want = program_lines(command.shown) if command.typed() else command.shown
        problems = []
        if folder != command.folder:
            problems.append("runs in %s" % folder)
        if masked(lines) != masked(want):
            problems.append("writes %r, README.txt shows %r" % (lines, want))
        results.append(problems)
    return results


def check_folder(tally, runner, prefix, unpacked):
    name = os.path.basename(os.path.normpath(unpacked))
    with open(os.path.join(unpacked, "README.txt"), "rb") as f:
        readme = f.read().decode("ascii")
    commands, powershell = transcript(readme)
    if powershell:
        note("%s: README.txt's %d PowerShell commands" % (name, powershell),
             "wine has no PowerShell")
    tally.case("%s: README.txt shows a pipe from type, redirects, %%ERRORLEVEL%%" % name,
               kinds_problems(commands) if commands else ["README.txt shows no cmd command"])
    if not commands:
        return
    folders = {c.folder for c in commands}
    tally.case("%s: README.txt's prompts are C:\\ and C:\\%s" % (name, name),
               [] if folders <= {"C:\\", "C:\\" + name}
               else ["prompts in %s" % ", ".join(sorted(folders))])

    # The zip unpacked into C:\, as the README has it.
    target = os.path.join(prefix, "drive_c", name)
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(unpacked, target)
    for file_name, content in files_shown(commands).items():
        with open(os.path.join(target, file_name), "wb") as f:
            f.write("".join(line + "\r\n" for line in content).encode("ascii"))
    runs = run_session(runner, prefix, commands)
    results = session_problems(commands, runs)
    if any(results) and all(lines == [] for (_, lines), problems in zip(runs, results)
                            if problems):
        # Wine, under load, now and then starts a process whose standard
        # handles cannot be written: it writes nothing at all.  The program
        # writes the same each time, so a fault of its own shows again.
        print("     %s: commands that wrote nothing at all: %d; the session runs once more"
              % (name, sum(1 for problems in results if problems)))
        runs = run_session(runner, prefix, commands)
        results = session_problems(commands, runs)
    if len(runs) != len(commands):
        tally.case("%s: one cmd.exe session runs README.txt's %d commands"
                   % (name, len(commands)),
                   ["%d outputs: %r" % (len(runs), runs)])
        return
    for command, problems in zip(commands, results):
        tally.case("%s: %s> %s" % (name, command.folder, command.text), problems)
    shutil.rmtree(target, ignore_errors=True)


def main(argv):
    args = argv[1:]
    if len(args) < 3 or args[0] != "--runner":
        print(__doc__.strip().splitlines()[4], file=sys.stderr)
        return 2
    runner = args[1].split()
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    os.environ.setdefault("WINEDEBUG", "-all")
    tally = Tally()
    for unpacked in args[2:]:
        check_folder(tally, runner, prefix, unpacked)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
