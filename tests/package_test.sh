#!/usr/bin/env bash
# Makes the Debian package with CPack into a temporary folder, checks its
# control data and its contents, unpacks it (no installation into the
# machine) and runs the program from it.  Exit status 77 (skipped) when
# dpkg-deb is not installed.
#
# Usage: tests/package_test.sh BUILD_DIR VERSION
# MEAN_EMULATOR, when set, is the command that runs a cross-built program;
# MEAN_DEB_ARCHITECTURE the package's architecture when it is not the
# machine's.
set -euo pipefail
build=$1 version=$2
read -r -a emulator <<<"${MEAN_EMULATOR:-}"
command -v dpkg-deb >/dev/null || { echo "skipped: dpkg-deb not installed"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

(cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/log" 2>&1 ||
  { cat "$scratch/log"; fail "cpack -G DEB"; }
arch=${MEAN_DEB_ARCHITECTURE:-$(dpkg --print-architecture)}
deb=$scratch/out/mean_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mean ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The program is static: it needs no package, not even libc.
[ -z "$(field Depends)" ] || fail "Depends: $(field Depends)"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
expected='./usr/bin/mean
./usr/share/doc/mean/copyright
./usr/share/man/man1/mean.1'
[ "$files" = "$expected" ] || fail "package files:"$'\n'"$files"

dpkg-deb -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/mean
[ -x "$program" ] || fail "usr/bin/mean is not executable"
command -v readelf >/dev/null || fail "readelf not installed (binutils)"
if readelf -d "$program" | grep -q NEEDED; then
  fail "the program needs shared libraries, but the package depends on none"
fi

printf '3\n-1\n\n' | "${emulator[@]}" "$program" >"$scratch/run"
printf 'ZADEJTE CISLA A UKONCETE ZAPORNYM\r\nari. prumer je     3.00 z 1 hodnot\r\n' >"$scratch/expected"
cmp "$scratch/expected" "$scratch/run" || fail "unpacked program's output: $(od -c "$scratch/run")"
"${emulator[@]}" "$program" --version >"$scratch/run"
printf 'mean %s\r\n' "$version" >"$scratch/expected"
cmp "$scratch/expected" "$scratch/run" || fail "unpacked program's --version: $(od -c "$scratch/run")"
# Stripped, as packaged programs are; the failure report still names it.
readelf -S "$program" | grep -q '\.symtab' && fail "the packaged program is not stripped"
status=0
"${emulator[@]}" "$program" --version >&- 2>"$scratch/err" || status=$?
[ $status -eq 1 ] || fail "--version with standard output closed: status $status"
grep -qE $'^Exception EInOutError in module mean at [0-9A-F]{8}\\.\r$' "$scratch/err" ||
  fail "--version with standard output closed: $(od -c "$scratch/err")"
echo "ok: $(basename "$deb")"
