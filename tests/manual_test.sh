#!/usr/bin/env bash
# Checks the manual page with one tool.  Exit status 77 (skipped) when the
# tool is not installed.
#
# Usage: tests/manual_test.sh mandoc|groff|man|version PAGE VERSION
#   mandoc   `mandoc -Tlint` finds nothing
#   groff    `groff -ww -man -z` warns of nothing
#   man      `man -l` renders it with no message, with every section
#   version  its title line names the project's version
set -uo pipefail
check=$1 page=$2 version=$3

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
      DIAGNOSTICS; do
      grep -qx "$section" "$scratch/out" || fail "no section $section in the rendered page"
    done
    grep -q '^ *mean - ' "$scratch/out" || fail "no NAME line 'mean - ...'"
    ;;
  version)
    title=$(grep -m1 '^\.TH ' "$page")
    [[ $title == *"\"mean $version\""* ]] || fail "title line '$title' does not name mean $version"
    ;;
  *)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
