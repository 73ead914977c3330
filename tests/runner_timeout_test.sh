#!/usr/bin/env bash
# The two case runners, tests/conformance/run_conformance.py and
# tests/windows/run_cases.py, on a program that never ends: every run that
# takes longer than --timeout is ended and is a failed case with a line
# that says so, never a traceback; the runner ends with a non-zero status,
# and no run is left behind.
#
# Usage: tests/runner_timeout_test.sh SOURCE_DIR
set -uo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The program: it notes its process id, then waits for ever.
cat >"$scratch/hang" <<HANG
#!/bin/sh
echo \$\$ >>"$scratch/started"
exec sleep 3600
HANG
chmod +x "$scratch/hang"

# Runs one runner; checks its output, its status and what it left running.
check() {
  local name=$1
  shift
  rm -f "$scratch/started"
  python3 "$@" >"$scratch/out" 2>&1
  local status=$?
  [ $status -eq 1 ] || { cat "$scratch/out"; fail "$name: status $status"; }
  grep -q Traceback "$scratch/out" && { cat "$scratch/out"; fail "$name: a traceback"; }
  grep -q "no end within 0.2 s" "$scratch/out" || { cat "$scratch/out"; fail "$name: no timeout line"; }
  tail -n 1 "$scratch/out" | grep -qE '^0 passed, [1-9][0-9]* failed$' ||
    fail "$name: closing line '$(tail -n 1 "$scratch/out")'"
  [ -s "$scratch/started" ] || fail "$name: the program never ran"
  local pid
  while read -r pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      fail "$name: a run was left running (process $pid)"
    fi
  done <"$scratch/started"
  echo "ok: $name, $(wc -l <"$scratch/started") runs ended: $(tail -n 1 "$scratch/out")"
}

check run_conformance.py "$source/conformance/run_conformance.py" --timeout 0.2 "$scratch/hang" 0
check run_cases.py "$source/windows/run_cases.py" --timeout 0.2 "$scratch/hang" "$scratch/hang"
