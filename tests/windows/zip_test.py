#!/usr/bin/env python3
"""Makes the Windows zip of a mingw-w64 build with CPack and checks it as a
Windows user gets it: its name, its files, the README.txt, MANUAL.txt
(the manual page as text) and LICENSE.txt with CR LF line ends, and
mean.exe's version resource and manifest, read back with pefile.  Unpacks
it into UNPACK_DIR (emptied first) and, with --runner, runs the unpacked
mean.exe there: --version, and /? naming MANUAL.txt.  (readme_test.py runs
the README's commands.)

Usage: zip_test.py [--runner CMD] BUILD_DIR SOURCE_DIR UNPACK_DIR

CMD (split at blanks) starts a Windows program, for example
"/usr/lib/wine/wine64".  The version is the project's, from BUILD_DIR's
CMake cache.  Prints one line per check and a closing line
"N passed, M failed"; exits 1 on any failure.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import pefile

sys.dont_write_bytecode = True  # leave the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from meantest import Program, Tally, problems_of  # noqa: E402

# IMAGE_FILE_HEADER.Machine of each build.
MACHINES = {32: 0x014C, 64: 0x8664}
RT_MANIFEST = 24


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            m = re.match(r"%s:[A-Z]+=(.*)$" % re.escape(name), line)
            if m:
                return m.group(1)
    raise SystemExit("%s: no %s in CMakeCache.txt" % (build, name))


def make_zip(build, out):
    """The packages that cpack -G ZIP makes in out."""
    proc = subprocess.run(["cpack", "-G", "ZIP", "-B", out], cwd=build, capture_output=True,
                          text=True)
    if proc.returncode != 0:
        raise SystemExit("cpack -G ZIP failed:\n" + proc.stdout + proc.stderr)
    return sorted(e for e in os.listdir(out) if e.endswith(".zip"))


def crlf_problems(name, data):
    """Every line of the text ends in CR LF, and it is ASCII."""
    problems = []
    if not data.endswith(b"\r\n"):
        problems.append("%s does not end in CR LF" % name)
    if data.replace(b"\r\n", b"").find(b"\n") >= 0 or data.replace(b"\r\n", b"").find(b"\r") >= 0:
        problems.append("%s has a line end other than CR LF" % name)
    if any(b > 0x7E or (b < 0x20 and b not in (0x0A, 0x0D)) for b in data):
        problems.append("%s holds bytes outside printable ASCII" % name)
    return problems


def version_resource(pe):
    """(fixed file version, fixed product version, {string: value},
    [(language, code page)]) of the PE file's version resource."""
    fixed = pe.VS_FIXEDFILEINFO[0]
    strings = {}
    translations = []
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
            elif entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    translation = var.entry.get(b"Translation")
                    if translation:
                        language, code_page = translation.split()
                        translations.append((int(language, 16), int(code_page, 16)))
    return ((fixed.FileVersionMS, fixed.FileVersionLS),
            (fixed.ProductVersionMS, fixed.ProductVersionLS), strings, translations)


def manifests(pe):
    """The texts of the PE file's RT_MANIFEST resources, by their ids."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != RT_MANIFEST:
            continue
        for resource in kind.directory.entries:
            for language in resource.directory.entries:
                data = language.data.struct
                found[resource.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


def main(argv):
    args = argv[1:]
    runner = ""
    if len(args) >= 2 and args[0] == "--runner":
        runner = args[1]
        args = args[2:]
    if len(args) != 3:
        print(__doc__.strip().splitlines()[6], file=sys.stderr)
        return 2
    build, source, unpack = args
    version = cache_value(build, "CMAKE_PROJECT_VERSION")
    machine_bits = 64 if "x86_64" in cache_value(build, "CMAKE_CXX_COMPILER") else 32
    top = "mean-%s-win%d" % (version, machine_bits)
    with open(os.path.join(source, "LICENSE"), "rb") as f:
        licence_text = f.read()
    copyright_line = re.search(rb"^Copyright .*$", licence_text, re.M).group(0).decode()
    major, minor, patch = (int(n) for n in version.split("."))

    tally = Tally()
    check = tally.case

    out = tempfile.mkdtemp(prefix="mean-zip-")
    try:
        made = make_zip(build, out)
        check("cpack -G ZIP makes %s.zip alone" % top,
              [] if made == [top + ".zip"] else ["made %r" % made])
        if made != [top + ".zip"]:
            return 1
        with zipfile.ZipFile(os.path.join(out, made[0])) as archive:
            names = sorted(n for n in archive.namelist() if not n.endswith("/"))
            print("     files: %s" % ", ".join(names))
            want = sorted("%s/%s" % (top, n)
                          for n in ("LICENSE.txt", "MANUAL.txt", "README.txt", "mean.exe"))
            check("its files: mean.exe, README.txt, MANUAL.txt, LICENSE.txt in %s/" % top,
                  [] if names == want else ["files %r, expected %r" % (names, want)])
            shutil.rmtree(unpack, ignore_errors=True)
            archive.extractall(unpack)
    finally:
        shutil.rmtree(out, ignore_errors=True)
    folder = os.path.join(unpack, top)

    with open(os.path.join(folder, "README.txt"), "rb") as f:
        readme = f.read()
    problems = crlf_problems("README.txt", readme)
    first = readme.split(b"\r\n", 1)[0]
    if first != b"mean %s for Windows" % version.encode():
        problems.append("first line %r does not name the version" % first)
    # How to run it from cmd and PowerShell, and what a failure leaves.
    for part in (b"mean < numbers.txt", b"type numbers.txt | mean", b"Get-Content numbers.txt",
                 b"Ctrl-Z then Enter", b"%ERRORLEVEL%", b"$LASTEXITCODE", b"mean /?",
                 b"MANUAL.txt", b"C:\\" + top.encode() + b"> "):
        if part not in readme:
            problems.append("README.txt does not tell %r" % part)
    check("README.txt: CR LF, the version, cmd and PowerShell in %s" % top, problems)

    with open(os.path.join(folder, "MANUAL.txt"), "rb") as f:
        manual = f.read()
    problems = crlf_problems("MANUAL.txt", manual)
    lines = manual.split(b"\r\n")
    if not lines[0].startswith(b"MEAN(1)"):
        problems.append("first line %r" % lines[0])
    with open(os.path.join(source, "doc", "mean.1"), "rb") as f:
        headings = re.findall(rb"^\.SH (.+)$", f.read(), re.M)
    for heading in headings:
        if heading.strip(b'"') not in lines:
            problems.append("MANUAL.txt has no section %r" % heading)
    if not re.search(rb"^mean %s  " % re.escape(version.encode()), manual, re.M):
        problems.append("MANUAL.txt's last line does not name mean %s" % version)
    check("MANUAL.txt: doc/mean.1 as plain text, CR LF, every section", problems)

    with open(os.path.join(folder, "LICENSE.txt"), "rb") as f:
        licence = f.read()
    problems = crlf_problems("LICENSE.txt", licence)
    if licence.replace(b"\r\n", b"\n") != licence_text:
        problems.append("LICENSE.txt is not LICENSE")
    check("LICENSE.txt: LICENSE with CR LF", problems)

    exe = os.path.join(folder, "mean.exe")
    pe = pefile.PE(exe)
    problems = []
    if pe.FILE_HEADER.Machine != MACHINES[machine_bits]:
        problems.append("machine %#x" % pe.FILE_HEADER.Machine)
    file_version, product_version, strings, translations = version_resource(pe)
    fixed = ((major << 16) | minor, patch << 16)
    if file_version != fixed or product_version != fixed:
        problems.append("fixed file and product versions %r %r, expected %r"
                        % (file_version, product_version, fixed))
    want = {
        "FileVersion": version,
        "ProductVersion": version,
        "ProductName": "mean",
        "OriginalFilename": "mean.exe",
        "InternalName": "mean",
        "LegalCopyright": copyright_line,
    }
    for key, value in want.items():
        if strings.get(key) != value:
            problems.append("%s %r, expected %r" % (key, strings.get(key), value))
    if not strings.get("FileDescription"):
        problems.append("no FileDescription")
    if translations != [(0x0409, 1200)]:
        problems.append("translations %r" % translations)
    print("     version resource: %s" % ", ".join("%s=%s" % kv for kv in sorted(strings.items())))
    check("mean.exe's version resource: version %s, name, description, copyright" % version,
          problems)

    problems = []
    found = manifests(pe)
    if list(found) != [1]:
        problems.append("manifests %r, expected one of id 1" % list(found))
    else:
        text = found[1]
        if b'level="asInvoker"' not in text:
            problems.append("the manifest asks for no asInvoker: %r" % text)
        # What would change the program's behaviour.
        for setting in (b"activeCodePage", b"longPathAware", b"supportedOS"):
            if setting in text:
                problems.append("the manifest sets %s" % setting.decode())
    check("mean.exe's manifest: asInvoker, nothing that changes behaviour", problems)

    if runner:
        mean = Program(exe, runner, timeout=120)

        def run(arguments, data=b""):
            r = mean.run(data, arguments)
            return r.out, r.err, r.status

        def version_line():
            got = run(["--version"])
            return [] if got == (b"mean %s\r\n" % version.encode(), b"", 0) else ["%r %r %d" % got]

        def slash_help():
            help_out = run(["--help"])
            slash = run(["/?"])
            problems = ([] if slash == help_out and slash[0].startswith(b"Usage: mean\r\n")
                        and slash[2] == 0 else ["/?: %r, --help: %r" % (slash, help_out)])
            # The manual of the zip, not the manual page of a Linux system.
            if b"\r\nFull documentation: MANUAL.txt, beside mean.exe\r\n" not in slash[0]:
                problems.append("the help does not name MANUAL.txt: %r" % slash[0])
            if b"man mean" in slash[0]:
                problems.append("the help names man mean")
            return problems

        check("unpacked mean.exe --version", problems_of(version_line))
        check("unpacked mean.exe /? writes the help as --help does, naming MANUAL.txt",
              problems_of(slash_help))

    return tally.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
