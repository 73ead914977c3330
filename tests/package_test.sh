#!/usr/bin/env bash
# Makes the Debian package with CPack into a temporary folder, then
#   contents  checks its control data and its contents, unpacks it (no
#             installation into the machine) and runs the program from it;
#   lintian   has lintian, Debian's package checker, check it: no error and
#             no warning.
# Exit status 77 (skipped) when dpkg-deb, or lintian for its check, is not
# installed.
#
# Usage: tests/package_test.sh BUILD_DIR SOURCE_DIR VERSION contents|lintian
# MEAN_EMULATOR, when set, is the command that runs a cross-built program;
# MEAN_DEB_ARCHITECTURE the package's architecture when it is not the
# machine's.
set -euo pipefail
build=$1 source=$2 version=$3 check=$4
read -r -a emulator <<<"${MEAN_EMULATOR:-}"
command -v dpkg-deb >/dev/null || { echo "skipped: dpkg-deb not installed"; exit 77; }
if [ "$check" = lintian ]; then
  command -v lintian >/dev/null || { echo "skipped: lintian not installed"; exit 77; }
fi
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

if [ "$check" = lintian ]; then
  # Overridden findings are shown (O:) with the reason the package gives.
  lintian --show-overrides "$deb" >"$scratch/lintian" 2>&1 || status=$?
  cat "$scratch/lintian"
  [ "${status:-0}" -eq 0 ] || fail "lintian status ${status:-0}"
  if grep -qE '^[EW]: ' "$scratch/lintian"; then
    fail "lintian finds errors or warnings"
  fi
  echo "ok: lintian takes $(basename "$deb")"
  exit 0
fi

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
./usr/share/doc/mean/changelog.gz
./usr/share/doc/mean/copyright
./usr/share/lintian/overrides/mean
./usr/share/man/man1/mean.1.gz'
[ "$files" = "$expected" ] || fail "package files:"$'\n'"$files"

dpkg-deb -x "$deb" "$scratch/root"
# Compressed as gzip -9n does: the best compression (extra flags 2), no file
# name (flags 0) and no time (0) in the header.
for gz in usr/share/man/man1/mean.1.gz usr/share/doc/mean/changelog.gz; do
  header=$(od -An -tx1 -N10 "$scratch/root/$gz" | tr -d ' \n')
  [ "$header" = 1f8b08000000000002"${header:18:2}" ] || fail "$gz: gzip header $header"
done
gzip -dc "$scratch/root/usr/share/man/man1/mean.1.gz" | cmp - "$source/doc/mean.1" ||
  fail "the packaged manual page differs from doc/mean.1"
# The changelog's latest entry is this version.
latest=$(gzip -dc "$scratch/root/usr/share/doc/mean/changelog.gz" | head -n 1)
[[ $latest == "mean ($version) "* ]] || fail "changelog's latest entry: $latest"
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
