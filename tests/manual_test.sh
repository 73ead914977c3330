#!/usr/bin/env bash
# Checks the manual page with one tool.  Exit status 77 (skipped) when the
# tool is not installed.
#
# Usage: tests/manual_test.sh mandoc|groff|man|version|keys|examples|copyright PAGE VERSION
#        [PROGRAM|LICENSE]
#   mandoc   `mandoc -Tlint` finds nothing
#   groff    `groff -ww -man -z` warns of nothing
#   man      `man -l` renders it with no message, with every section
#   version  its title line names the project's version
#   keys     the keys that end the input at a terminal are told for each
#            system: Ctrl-D on a Unix terminal, and Ctrl-Z (which suspends a
#            job on a Unix terminal) only as Ctrl-Z then Enter on the
#            Windows console; PAGE may be any text, the README too
#   examples every command in the rendered EXAMPLES section, run with the
#            built PROGRAM as `mean`, writes the lines shown after it
#   copyright its COPYRIGHT section begins with the copyright line of
#            LICENSE
# MEAN_EMULATOR, when set, is the command that runs a cross-built program.
set -uo pipefail
check=$1 page=$2 version=$3 program=${4:-}

need() {
  command -v "$1" >/dev/null || { echo "skipped: $1 not installed"; exit 77; }
}
fail() {
  echo "FAIL: $*"
  exit 1
}

case $check in
  mandoc)
    need mandoc
    messages=$(mandoc -Tlint "$page" 2>&1)
    status=$?
    [ $status -eq 0 ] && [ -z "$messages" ] || fail "mandoc -Tlint (status $status): $messages"
    ;;
  groff)
    need groff
    messages=$(groff -ww -man -z "$page" 2>&1)
    status=$?
    [ $status -eq 0 ] && [ -z "$messages" ] || fail "groff -ww -man -z (status $status): $messages"
    ;;
  man)
    need man
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    MANWIDTH=80 MANPAGER=cat PAGER=cat man -l "$page" >"$scratch/out" 2>"$scratch/err"
    status=$?
    [ $status -eq 0 ] && [ ! -s "$scratch/err" ] ||
      fail "man -l (status $status): $(cat "$scratch/err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "EXIT STATUS" ENVIRONMENT \
      DIAGNOSTICS AUTHORS COPYRIGHT "SEE ALSO"; do
      grep -qx "$section" "$scratch/out" || fail "no section $section in the rendered page"
    done
    grep -q '^ *mean - ' "$scratch/out" || fail "no NAME line 'mean - ...'"
    ;;
  version)
    title=$(grep -m1 '^\.TH ' "$page")
    [[ $title == *"\"mean $version\""* ]] || fail "title line '$title' does not name mean $version"
    ;;
  keys)
    # The text as one line, so that a phrase may run across a line end.
    text=$(tr -s '\n ' '  ' <"$page")
    count() { grep -o "$1" <<<"$text" | wc -l; }
    [ "$(count 'Ctrl-D on a Unix terminal')" -gt 0 ] || fail "Ctrl-D on a Unix terminal is not named"
    z=$(count 'Ctrl-Z')
    windows=$(count 'Ctrl-Z then Enter on the Windows console')
    [ "$z" -eq "$windows" ] ||
      fail "Ctrl-Z named $z times, $windows of them as Ctrl-Z then Enter on the Windows console"
    ;;
  examples)
    need man
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    # The built program as `mean`, first in PATH.
    mkdir "$scratch/bin"
    printf '#!/bin/sh\nexec %s %s "$@"\n' "${MEAN_EMULATOR:-}" "$program" >"$scratch/bin/mean"
    chmod +x "$scratch/bin/mean"
    MANWIDTH=250 MANPAGER=cat PAGER=cat LC_ALL=C man -l "$page" 2>/dev/null |
      sed -n '/^EXAMPLES$/,/^[A-Z]/p' >"$scratch/examples"
    # A line "$ command" in an example, then the lines it writes, up to an
    # empty line.
    commands=0
    while IFS= read -r line; do
      if [[ $line =~ ^\ +\$\ (.*)$ ]]; then
        command=${BASH_REMATCH[1]}
        expected=""
        while IFS= read -r output && [ -n "$output" ]; do
          expected+="${output#"${output%%[! ]*}"}"$'\n'
        done
        actual=$(cd "$scratch" && PATH=$scratch/bin:$PATH bash -c "$command" 2>&1)$'\n'
        [ "$actual" = "$expected" ] || fail "\$ $command"$'\n'"writes: $actual"$'\n'"shown: $expected"
        commands=$((commands + 1))
      fi
    done <"$scratch/examples"
    [ $commands -gt 0 ] || fail "no example command in the rendered EXAMPLES section"
    echo "ran $commands example commands"
    ;;
  copyright)
    line=$(grep -m1 '^Copyright (c) ' "${4:?LICENSE}")
    first=$(sed -n '/^\.SH COPYRIGHT$/{n;p;q}' "$page")
    [ -n "$line" ] && [ "$first" = "$line." ] ||
      fail "the COPYRIGHT section begins '$first', LICENSE's line is '$line'"
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
