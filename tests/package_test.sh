#!/usr/bin/env bash
# Makes one Linux package with CPack into a temporary folder, then
#   deb       checks its control data and its files, unpacks it (no
#             installation into the machine) and runs the program from it;
#   lintian   has lintian, Debian's package checker, check the .deb: no error
#             and no warning;
#   rpm       the same for the RPM package: its header, its files, the
#             program run from the unpacked files;
#   rpmlint   has rpmlint check the .rpm: no finding but those that
#             doc/rpmlintrc overrides, each with its reason;
#   tgz       checks the files of the .tar.gz, unpacks it and runs the
#             program from there.
# Exit status 77 (skipped) when a tool the check needs is not installed.
#
# Usage: tests/package_test.sh BUILD_DIR SOURCE_DIR VERSION deb|lintian|rpm|rpmlint|tgz
# MEAN_EMULATOR, when set, is the command that runs a cross-built program;
# MEAN_DEB_ARCHITECTURE and MEAN_RPM_ARCHITECTURE the target's architecture
# as each package names it (the machine's when unset).
set -euo pipefail
build=$1 source=$2 version=$3 check=$4
read -r -a emulator <<<"${MEAN_EMULATOR:-}"
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
  done
}
case $check in
  deb) need dpkg-deb ;;
  lintian) need dpkg-deb lintian ;;
  rpm) need rpmbuild rpm2cpio cpio ;;
  rpmlint) need rpmbuild rpmlint ;;
  tgz) ;;
  *) echo "unknown check $check"; exit 2 ;;
esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Makes the package of the CPack generator, which must be the one file
# named.
make_package() {
  local generator=$1 name=$2
  (cd "$build" && cpack -G "$generator" -B "$scratch/out") >"$scratch/log" 2>&1 ||
    { cat "$scratch/log"; fail "cpack -G $generator"; }
  package=$scratch/out/$name
  [ -f "$package" ] || fail "no $name; made: $(ls "$scratch/out")"
  echo "made $name"
}

# The files (not folders) of a listing, one a line, sorted.
sorted_files() { LC_ALL=C sort; }

# The unpacked manual page is doc/mean.1 compressed as gzip -9n does: the
# best compression (extra flags 2), no file name (flags 0) and no time (0)
# in the header.
check_gzip_header() {
  local header
  header=$(od -An -tx1 -N10 "$1" | tr -d ' \n')
  [ "$header" = 1f8b08000000000002"${header:18:2}" ] || fail "$1: gzip header $header"
}

# The program of an unpacked package runs, stripped, and says its version.
check_program() {
  local program=$1
  [ -x "$program" ] || fail "$program is not executable"
  command -v readelf >/dev/null || fail "readelf not installed (binutils)"
  if readelf -d "$program" | grep -q NEEDED; then
    fail "the program needs shared libraries, but the package depends on none"
  fi
  readelf -S "$program" | grep -q '\.symtab' && fail "the packaged program is not stripped"
  printf '3\n-1\n\n' | "${emulator[@]}" "$program" >"$scratch/run"
  printf 'ZADEJTE CISLA A UKONCETE ZAPORNYM\r\nari. prumer je     3.00 z 1 hodnot\r\n' >"$scratch/expected"
  cmp "$scratch/expected" "$scratch/run" || fail "unpacked program's output: $(od -c "$scratch/run")"
  "${emulator[@]}" "$program" --version >"$scratch/run"
  printf 'mean %s\r\n' "$version" >"$scratch/expected"
  cmp "$scratch/expected" "$scratch/run" || fail "unpacked program's --version: $(od -c "$scratch/run")"
  # Stripped, the failure report still names it.
  local status=0
  "${emulator[@]}" "$program" --version >&- 2>"$scratch/err" || status=$?
  [ $status -eq 1 ] || fail "--version with standard output closed: status $status"
  grep -qE $'^Exception EInOutError in module mean at [0-9A-F]{8}\\.\r$' "$scratch/err" ||
    fail "--version with standard output closed: $(od -c "$scratch/err")"
}

deb_arch=${MEAN_DEB_ARCHITECTURE:-$(dpkg --print-architecture 2>/dev/null || true)}
rpm_arch=${MEAN_RPM_ARCHITECTURE:-$(uname -m)}

case $check in
  lintian)
    make_package DEB "mean_${version}_${deb_arch}.deb"
    # Overridden findings are shown (O:) with the reason the package gives.
    status=0
    lintian --show-overrides "$package" >"$scratch/lintian" 2>&1 || status=$?
    cat "$scratch/lintian"
    [ "$status" -eq 0 ] || fail "lintian status $status"
    if grep -qE '^[EW]: ' "$scratch/lintian"; then
      fail "lintian finds errors or warnings"
    fi
    echo "ok: lintian takes $(basename "$package")"
    ;;

  deb)
    make_package DEB "mean_${version}_${deb_arch}.deb"
    field() { dpkg-deb -f "$package" "$1"; }
    [ "$(field Package)" = mean ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = "$deb_arch" ] || fail "Architecture: $(field Architecture)"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    [ -n "$(field Description)" ] || fail "no Description"
    # The program is static: it needs no package, not even libc.
    [ -z "$(field Depends)" ] || fail "Depends: $(field Depends)"

    files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $6}' | sorted_files)
    echo "$files"
    expected='./usr/bin/mean
./usr/share/doc/mean/changelog.gz
./usr/share/doc/mean/copyright
./usr/share/lintian/overrides/mean
./usr/share/man/man1/mean.1.gz'
    [ "$files" = "$expected" ] || fail "package files:"$'\n'"$files"

    dpkg-deb -x "$package" "$scratch/root"
    for gz in usr/share/man/man1/mean.1.gz usr/share/doc/mean/changelog.gz; do
      check_gzip_header "$scratch/root/$gz"
    done
    gzip -dc "$scratch/root/usr/share/man/man1/mean.1.gz" | cmp - "$source/doc/mean.1" ||
      fail "the packaged manual page differs from doc/mean.1"
    # The copyright file is LICENSE in Debian's form: the holders of its
    # copyright line, and its text, each line indented by one blank and an
    # empty line as " .".
    copyright=$scratch/root/usr/share/doc/mean/copyright
    holders=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
    grep -qxF "Copyright: $holders" "$copyright" || fail "the copyright file does not name $holders"
    diff <(grep '^ ' "$copyright") \
      <(sed '1,/^Copyright (c) /d' "$source/LICENSE" | sed '1{/^$/d}' | sed 's/^$/./; s/^/ /') ||
      fail "the copyright file's licence text is not LICENSE's"
    # The changelog's latest entry is this version.
    latest=$(gzip -dc "$scratch/root/usr/share/doc/mean/changelog.gz" | head -n 1)
    [[ $latest == "mean ($version) "* ]] || fail "changelog's latest entry: $latest"
    check_program "$scratch/root/usr/bin/mean"
    echo "ok: $(basename "$package")"
    ;;

  rpm | rpmlint)
    make_package RPM "mean-${version}-1.${rpm_arch}.rpm"
    if [ "$check" = rpmlint ]; then
      # Every finding, then the check: none may remain but those that
      # doc/rpmlintrc overrides, each with its reason there.
      echo "rpmlint's findings, before the overrides:"
      rpmlint "$package" >"$scratch/findings" 2>&1 || true
      grep -E '^mean[^ ]*: [EW]: ' "$scratch/findings" || echo "(none)"
      status=0
      rpmlint -r "$source/doc/rpmlintrc" "$package" >"$scratch/rpmlint" 2>&1 || status=$?
      cat "$scratch/rpmlint"
      [ "$status" -eq 0 ] || fail "rpmlint status $status"
      grep -qE '[0-9]+ packages and [0-9]+ specfiles checked; 0 errors, 0 warnings' \
        "$scratch/rpmlint" || fail "rpmlint finds errors or warnings"
      echo "ok: rpmlint takes $(basename "$package")"
      exit 0
    fi
    query() { rpm -qp --qf "$1" "$package" 2>/dev/null; }
    [ "$(query '%{NAME} %{VERSION} %{RELEASE} %{ARCH}')" = "mean $version 1 $rpm_arch" ] ||
      fail "name, version, release, architecture: $(query '%{NAME} %{VERSION} %{RELEASE} %{ARCH}')"
    [ "$(query '%{LICENSE}')" = MIT ] || fail "License: $(query '%{LICENSE}')"
    # A Group of its own, not CPack's default; a URL, or the recipe that
    # CPack gave rpmbuild (in its staging folder) says why there is none.
    group=$(query '%{GROUP}')
    [ -n "$group" ] && [ "$group" != unknown ] || fail "Group: $group"
    staging=$scratch/out/_CPack_Packages/Linux/RPM
    [ "$(query '%{URL}')" != "(none)" ] || grep -rq '^# No URL tag: ' "$staging" ||
      fail "no URL, and no recipe in $staging says why"
    [ -n "$(query '%{SUMMARY}')" ] && [ -n "$(query '%{DESCRIPTION}')" ] ||
      fail "no summary or description"
    # The program is static: it requires nothing but rpm's own features.
    requires=$(rpm -qp --requires "$package" 2>/dev/null | grep -v '^rpmlib(' || true)
    [ -z "$requires" ] || fail "requires: $requires"
    # The changelog's latest entry is this version.
    latest=$(rpm -qp --changelog "$package" 2>/dev/null | head -n 1)
    [[ $latest == "* "*" - $version-1" ]] || fail "changelog's latest entry: $latest"

    files=$(rpm -qpl "$package" 2>/dev/null | sorted_files)
    echo "$files"
    # Its own folder of documents is the package's; the system's folders
    # are not.
    expected='/usr/bin/mean
/usr/share/doc/mean
/usr/share/doc/mean/LICENSE
/usr/share/man/man1/mean.1.gz'
    [ "$files" = "$expected" ] || fail "package files:"$'\n'"$files"
    licences=$(rpm -qp --licensefiles "$package" 2>/dev/null)
    [ "$licences" = /usr/share/doc/mean/LICENSE ] || fail "licence files: $licences"

    mkdir "$scratch/root"
    (cd "$scratch/root" && rpm2cpio "$package" | cpio -idm --quiet) || fail "rpm2cpio | cpio"
    check_gzip_header "$scratch/root/usr/share/man/man1/mean.1.gz"
    gzip -dc "$scratch/root/usr/share/man/man1/mean.1.gz" | cmp - "$source/doc/mean.1" ||
      fail "the packaged manual page differs from doc/mean.1"
    cmp "$source/LICENSE" "$scratch/root/usr/share/doc/mean/LICENSE" ||
      fail "the packaged LICENSE differs"
    check_program "$scratch/root/usr/bin/mean"
    echo "ok: $(basename "$package")"
    ;;

  tgz)
    top=mean-$version-linux-$rpm_arch
    make_package TGZ "$top.tar.gz"
    files=$(tar -tzf "$package" | grep -v '/$' | sorted_files)
    echo "$files"
    expected="$top/bin/mean
$top/share/doc/mean/LICENSE
$top/share/man/man1/mean.1"
    [ "$files" = "$expected" ] || fail "archive files:"$'\n'"$files"
    mkdir "$scratch/root"
    tar -xzf "$package" -C "$scratch/root"
    cmp "$source/doc/mean.1" "$scratch/root/$top/share/man/man1/mean.1" ||
      fail "the packaged manual page differs from doc/mean.1"
    cmp "$source/LICENSE" "$scratch/root/$top/share/doc/mean/LICENSE" ||
      fail "the packaged LICENSE differs"
    check_program "$scratch/root/$top/bin/mean"
    echo "ok: $(basename "$package")"
    ;;
esac
