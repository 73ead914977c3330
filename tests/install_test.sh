#!/usr/bin/env bash
# Installs the built program into a temporary prefix, as `cmake --install`
# does for a user, and into a staging folder through DESTDIR, as a
# distribution's packaging does; checks what lands where and runs the
# installed program.
#
# Usage: tests/install_test.sh BUILD_DIR SOURCE_DIR
# MEAN_EMULATOR, when set, is the command that runs a cross-built program.
set -euo pipefail
build=$1 source=$2
read -r -a emulator <<<"${MEAN_EMULATOR:-}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Exactly these files, under the prefix.
installed_files() {
  (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
}
expected='bin/mean
share/doc/mean/LICENSE
share/man/man1/mean.1'

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/log" || { cat "$scratch/log"; fail "install"; }
actual=$(installed_files "$prefix")
[ "$actual" = "$expected" ] || fail "installed files:"$'\n'"$actual"
[ -x "$prefix/bin/mean" ] || fail "bin/mean is not executable"
cmp "$source/doc/mean.1" "$prefix/share/man/man1/mean.1" || fail "installed manual page differs"
cmp "$source/LICENSE" "$prefix/share/doc/mean/LICENSE" || fail "the installed LICENSE differs"
[ "$(stat -c %a "$prefix/share/man/man1/mean.1")" = 644 ] || fail "manual page mode not 644"
# A release build installs the program stripped.
config=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
if [[ $config == Release || $config == MinSizeRel ]]; then
  command -v readelf >/dev/null || fail "readelf not installed (binutils)"
  readelf -S "$prefix/bin/mean" | grep -q '\.symtab' && fail "the installed program is not stripped"
fi

# The installed program runs the dialogue.
printf '3\n-1\n\n' | "${emulator[@]}" "$prefix/bin/mean" >"$scratch/out"
printf 'ZADEJTE CISLA A UKONCETE ZAPORNYM\r\nari. prumer je     3.00 z 1 hodnot\r\n' >"$scratch/expected"
cmp "$scratch/expected" "$scratch/out" || fail "installed program's output: $(od -c "$scratch/out")"

# A staged install keeps the prefix below DESTDIR.
DESTDIR=$scratch/stage cmake --install "$build" --prefix /usr/local >"$scratch/log" ||
  { cat "$scratch/log"; fail "staged install"; }
actual=$(installed_files "$scratch/stage/usr/local")
[ "$actual" = "$expected" ] || fail "staged files:"$'\n'"$actual"
[ -z "$(find "$scratch/stage" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside usr/"
echo "ok: installed $(echo "$expected" | wc -l) files"
