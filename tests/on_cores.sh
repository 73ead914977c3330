#!/usr/bin/env bash
# Runs a command on the cores given (taskset -c CORES), or skips (status 77)
# where taskset is missing or the process may not use those cores.
# Usage: tests/on_cores.sh CORES COMMAND...
set -uo pipefail
cores=$1
shift
if ! command -v taskset >/dev/null; then
  echo "skipped: taskset is not installed"
  exit 77
fi
if ! taskset -c "$cores" true 2>/dev/null; then
  echo "skipped: this process may not run on cores $cores"
  exit 77
fi
exec taskset -c "$cores" "$@"
