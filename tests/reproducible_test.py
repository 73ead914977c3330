#!/usr/bin/env python3
"""Makes the packages of a build tree twice and compares them byte for
byte: first with cpack in BUILD_DIR as it is, then, at least two seconds
later, from a copy of SOURCE_DIR's files in another folder, configured as
BUILD_DIR is (its toolchain file, build type and MEAN_ options) and built
with the program alone.  Where two packages differ it says what differs:
the entries of the archives that are not the same (name, order, time,
owner, mode, content), and whether a file holds a folder of either build.
It also checks, on each package of the first build, that an archive lists
its entries in name order and gives each the packages' time: doc/changelog's
latest entry, or SOURCE_DATE_EPOCH where it is set.

Usage: reproducible_test.py BUILD_DIR SOURCE_DIR GENERATOR...

GENERATOR is a CPack generator: DEB, RPM, TGZ or ZIP.  Prints one line per
check and a closing line "N passed, M failed"; exits 1 on any failure, and
77 (skipped) when no generator can run here (RPM needs rpmbuild).
"""

import datetime
import email.utils
import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

sys.dont_write_bytecode = True  # leave the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from meantest import Tally  # noqa: E402

# What a generator needs beyond CMake, and its packages' ending.
NEEDS = {"DEB": [], "RPM": ["rpmbuild", "rpm", "rpm2cpio"], "TGZ": ["tar", "gzip"], "ZIP": []}
ENDINGS = {"DEB": ".deb", "RPM": ".rpm", "TGZ": ".tar.gz", "ZIP": ".zip"}
# How many differences are told per package.
MOST = 20


def run(command, cwd=None):
    proc = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if proc.returncode != 0:
        raise SystemExit("FAIL: %s (status %d):\n%s"
                         % (" ".join(command), proc.returncode, proc.stdout.decode(errors="replace")))
    return proc.stdout


def cache(build):
    values = {}
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            m = re.match(r"([A-Za-z_0-9]+):([A-Z]+)=(.*)$", line)
            if m:
                values[m.group(1)] = (m.group(2), m.group(3))
    return values


def packages_time(source):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    with open(os.path.join(source, "doc", "changelog")) as f:
        for line in f:
            if line.startswith(" -- "):
                return int(email.utils.parsedate_to_datetime(line.split("  ", 1)[1]).timestamp())
    raise SystemExit("FAIL: doc/changelog has no entry")


def copy_sources(source, target):
    """The files of the working tree that git knows and does not ignore, or
    every file but the build trees where it is no git checkout."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    if listed.returncode == 0:
        for name in listed.stdout.decode().split("\0"):
            if name and os.path.isfile(os.path.join(source, name)):
                os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
                shutil.copy2(os.path.join(source, name), os.path.join(target, name))
    else:
        shutil.copytree(source, target, ignore=shutil.ignore_patterns("build*", ".git"))


def file_system(path):
    return subprocess.run(["stat", "-f", "-c", "%T", path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode().strip()


def second_place(build):
    """A folder for the second build: on /dev/shm where that is a file
    system of another kind than the first build's with room enough (what
    CPack makes can depend on the file system), else in the temporary
    folder."""
    shm = "/dev/shm"
    if (os.path.isdir(shm) and os.access(shm, os.W_OK)
            and file_system(shm) != file_system(build)):
        room = os.statvfs(shm)
        if room.f_bavail * room.f_frsize > 512 * 1024 * 1024:
            return tempfile.mkdtemp(prefix="mean-reproducible-", dir=shm)
    return tempfile.mkdtemp(prefix="mean-reproducible-")


def make_packages(build, generators, out):
    for generator in generators:
        run(["cpack", "-G", generator, "-B", out], cwd=build)
    return {g: [e for e in sorted(os.listdir(out)) if e.endswith(ENDINGS[g])] for g in generators}


# An entry of a package: its name, what is told of it besides its content
# (a dict), its time (or None) and its content (bytes, or None).
class Entry:
    def __init__(self, name, meta, mtime, content):
        self.name, self.meta, self.mtime, self.content = name, meta, mtime, content


def tar_entries(data, prefix):
    entries = []
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:*") as archive:
        for member in archive.getmembers():
            content = archive.extractfile(member).read() if member.isfile() else None
            meta = {"type": member.type, "mode": oct(member.mode), "owner": "%s/%s %d/%d" % (
                member.uname, member.gname, member.uid, member.gid), "size": member.size,
                "link": member.linkname}
            entries.append(Entry(prefix + member.name, meta, member.mtime, content))
    return entries


def gzip_tar_entries(data, prefix):
    # The gzip header: flags, time (bytes 4 to 7), extra flags, system.
    header = Entry(prefix + "(gzip header)", {"header": data[:10].hex()}, None, None)
    return [header] + tar_entries(gzip.decompress(data), prefix)


def ar_entries(data):
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("no ar archive")
    entries, at = [], 8
    while at < len(data):
        head = data[at:at + 60]
        name = head[:16].decode().strip().rstrip("/")
        size = int(head[48:58])
        content = data[at + 60:at + 60 + size]
        meta = {"owner": head[28:40].decode().split(), "mode": head[40:48].decode().strip(),
                "size": size}
        entries.append(Entry(name, meta, int(head[16:28]), content))
        if ".tar" in name:
            entries += tar_entries(content, name + ":")
        at += 60 + size + (size & 1)
    return entries


def zip_entries(data):
    entries = []
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        for info in archive.infolist():
            meta = {"time": info.date_time, "system": info.create_system,
                    "attributes": hex(info.external_attr), "compression": info.compress_type,
                    "extra": info.extra.hex(), "crc": hex(info.CRC)}
            mtime = int(datetime.datetime(*info.date_time,
                                          tzinfo=datetime.timezone.utc).timestamp())
            entries.append(Entry(info.filename, meta, mtime, archive.read(info)))
    return entries


def cpio_entries(data, prefix):
    """The entries of a cpio archive in the "new ASCII" format, as
    rpm2cpio writes a package's payload."""
    entries, at = [], 0
    while at + 110 <= len(data) and data[at:at + 6] in (b"070701", b"070702"):
        fields = [int(data[at + 6 + 8 * i:at + 14 + 8 * i], 16) for i in range(13)]
        mode, uid, gid, mtime, size, name_size = (fields[1], fields[2], fields[3], fields[5],
                                                  fields[6], fields[11])
        name = data[at + 110:at + 110 + name_size - 1].decode()
        at = (at + 110 + name_size + 3) & ~3
        if name == "TRAILER!!!":
            break
        entries.append(Entry(prefix + name, {"mode": oct(mode), "owner": "%d/%d" % (uid, gid),
                                             "size": size}, mtime, data[at:at + size]))
        at = (at + size + 3) & ~3
    return entries


def rpm_entries(path):
    header = subprocess.run(["rpm", "-qp", "--xml", path], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
    entries = []
    for tag in re.findall(r'<rpmTag name="([^"]+)">(.*?)</rpmTag>', header, re.S):
        entries.append(Entry("header:" + tag[0], {"value": tag[1].strip()}, None, None))
    payload = subprocess.run(["rpm2cpio", path], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout
    return entries + cpio_entries(payload, "payload:")


def entries_of(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".deb"):
        return ar_entries(data)
    if path.endswith(".rpm"):
        return rpm_entries(path)
    if path.endswith(".tar.gz"):
        return gzip_tar_entries(data, "")
    if path.endswith(".zip"):
        return zip_entries(data)
    return [Entry(os.path.basename(path), {}, None, data)]


def first_other_line(a, b):
    """The first line that differs between two texts, or nothing where
    either is no text."""
    try:
        lines = list(zip(a.decode("utf-8").splitlines(), b.decode("utf-8").splitlines()))
    except UnicodeDecodeError:
        return ""
    return next(("; the line %r / %r" % pair for pair in lines if pair[0] != pair[1]), "")


def differences(first, second, folders):
    """What differs between the entries of two packages, one line each."""
    told = []
    a, b = entries_of(first), entries_of(second)
    names_a, names_b = [e.name for e in a], [e.name for e in b]
    for name in sorted(set(names_a) ^ set(names_b)):
        told.append("%s only in the %s build" % (name, "first" if name in names_a else "second"))
    common_a = [n for n in names_a if n in names_b]
    common_b = [n for n in names_b if n in names_a]
    if common_a != common_b:
        at = next(i for i, (x, y) in enumerate(zip(common_a, common_b)) if x != y)
        told.append("the entries come in another order from the %dth on: %s / %s"
                    % (at + 1, common_a[at:at + 3], common_b[at:at + 3]))
    by_name = {e.name: e for e in b}
    for entry in a:
        other = by_name.get(entry.name)
        if other is None:
            continue
        for key in sorted(set(entry.meta) | set(other.meta)):
            if entry.meta.get(key) != other.meta.get(key):
                told.append("%s: %s %s / %s" % (entry.name, key, entry.meta.get(key),
                                                other.meta.get(key)))
        if entry.mtime != other.mtime:
            told.append("%s: time %s / %s" % (entry.name, entry.mtime, other.mtime))
        if entry.content != other.content and entry.content is not None:
            at = next((i for i, (x, y) in enumerate(zip(entry.content, other.content or b""))
                       if x != y), min(len(entry.content), len(other.content or b"")))
            held = [f for f in folders if f.encode() in entry.content + (other.content or b"")]
            told.append("%s: content differs from byte %d%s%s" % (
                entry.name, at, "; holds " + ", ".join(held) if held else "",
                first_other_line(entry.content, other.content or b"")))
    if not told:
        told.append("the bytes differ, though every entry is the same")
    return told


def order_and_time_problems(path, packages_time):
    """An archive's entries in name order (each folder's entries sorted),
    each with the packages' time."""
    problems = []
    # The entries of the files a package holds: not the RPM header's, not
    # the parts of a Debian package, whose order the format fixes (and
    # which ar's deterministic mode writes with no time).
    entries = [e for e in entries_of(path) if not e.name.startswith("header:")
               and not e.name.endswith("(gzip header)")
               and not (path.endswith(".deb") and ":" not in e.name)]
    groups = {}
    for entry in entries:
        archive, _, name = entry.name.rpartition(":")
        groups.setdefault(archive, []).append(name)
    for archive, names in groups.items():
        def key(name):
            return name.rstrip("/").split("/")
        if names != sorted(names, key=key):
            problems.append("%s lists its entries out of name order: %s"
                            % (archive or os.path.basename(path), names))
    for entry in entries:
        # A zip's time has a resolution of two seconds.
        if entry.mtime is not None and abs(entry.mtime - packages_time) > 1:
            problems.append("%s: time %d, the packages' time is %d"
                            % (entry.name, entry.mtime, packages_time))
    return problems


def main(argv):
    if len(argv) < 4:
        print(next(line for line in __doc__.splitlines() if line.startswith("Usage:")),
              file=sys.stderr)
        return 2
    build, source = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    generators = []
    for generator in argv[3:]:
        missing = [t for t in NEEDS[generator] if shutil.which(t) is None]
        if missing:
            print("skipped: %s packages: %s not installed" % (generator, ", ".join(missing)))
        else:
            generators.append(generator)
    if not generators:
        return 77
    when = packages_time(source)
    values = cache(build)
    options = []
    for name, (kind, value) in sorted(values.items()):
        if name == "CMAKE_TOOLCHAIN_FILE" and value:
            options.append("-D%s=%s" % (name, value.replace(source + "/", "@SOURCE@/")))
        elif name == "CMAKE_BUILD_TYPE" or name.startswith("MEAN_"):
            options.append("-D%s:%s=%s" % (name, kind, value))
    if "CMAKE_TOOLCHAIN_FILE" not in values and "CMAKE_CXX_COMPILER" in values:
        options.append("-DCMAKE_CXX_COMPILER=%s" % values["CMAKE_CXX_COMPILER"][1])

    tally = Tally()
    work = tempfile.mkdtemp(prefix="mean-reproducible-")
    places = [work]
    try:
        first = os.path.join(work, "first")
        started = time.monotonic()
        made = make_packages(build, generators, first)
        # The second build: its own copy of the sources, two folders deeper
        # and with other names than the first, built at least two seconds
        # later (a zip's times have a resolution of two seconds).
        places.append(second_place(build))
        copy = os.path.join(places[-1], "another", "folder", "sources")
        second_build = os.path.join(places[-1], "another", "build-of-the-copy")
        copy_sources(source, copy)
        options = [o.replace("@SOURCE@", copy) for o in options]
        run(["cmake", "-S", copy, "-B", second_build] + options)
        run(["cmake", "--build", second_build, "-j2"])
        time.sleep(max(0.0, 2.1 - (time.monotonic() - started)))
        second = os.path.join(places[-1], "second")
        made_again = make_packages(second_build, generators, second)
        print("     second build: %s (%s; the first: %s), configured with %s"
              % (second_build, file_system(second_build), file_system(build), " ".join(options)))
        folders = [source, build, copy, second_build]
        for generator in generators:
            names = made[generator]
            if not names or names != made_again[generator]:
                tally.case("cpack -G %s makes the same package twice" % generator,
                           ["made %s, then %s" % (names, made_again[generator])])
                continue
            for name in names:
                a, b = os.path.join(first, name), os.path.join(second, name)
                same = subprocess.run(["cmp", "-s", a, b]).returncode == 0
                problems = [] if same else differences(a, b, folders)
                if len(problems) > MOST:
                    problems = problems[:MOST] + ["(%d more)" % (len(problems) - MOST)]
                tally.case("%s: the same bytes from both builds" % name, problems)
                tally.case("%s: entries in name order, each of the packages' time %s"
                           % (name, datetime.datetime.fromtimestamp(
                               when, datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")),
                           order_and_time_problems(a, when))
    finally:
        for place in places:
            shutil.rmtree(place, ignore_errors=True)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
