#!/usr/bin/env bash
# Runs every fuzz harness for SECONDS each (default 3600), one after the
# other, from its seed corpus in fuzz/corpus/<harness>/ and a working corpus
# of its own.  Prints the executions each harness reached and their sum;
# exits non-zero at the first harness with a finding (its reproducer is left
# in the working folder, as crash-*, timeout-* or oom-*).
#
# Usage: fuzz/run-long.sh [SECONDS] [BUILD_DIR]
#   BUILD_DIR holds the built harnesses (default build-fuzz; configure it
#   with -DMEAN_SANITIZE=ON -DMEAN_FUZZ=ON and clang, as tests/stages/fuzz.sh
#   does).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
build=${2:-build-fuzz}
root=$(pwd)
build=$(cd "$build" && pwd)
work=$build/fuzz-work
total=0
for harness in line_fuzzer format_fuzzer run_fuzzer; do
  mkdir -p "$work/$harness"
  log=$work/$harness.log
  # A few blocks of 128 bytes hold every shape of line: longer inputs only
  # slow the search of the line fuzzer.
  max_len=4096
  [ "$harness" = line_fuzzer ] && max_len=1024
  echo "--- $harness for $seconds s"
  (cd "$work" && ASAN_OPTIONS=abort_on_error=1 \
    "$build/fuzz/$harness" -max_total_time="$seconds" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$harness" "$root/fuzz/corpus/$harness") >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "$harness: ${runs:-0} executions, exit status $status"
  total=$((total + ${runs:-0}))
  if [ $status -ne 0 ]; then
    tail -40 "$log"
    echo "fuzz: $harness FAILED; total executions $total"
    exit 1
  fi
done
echo "fuzz: total executions $total, no finding"
