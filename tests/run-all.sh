#!/usr/bin/env bash
# Builds the program and runs the whole test suite: every stage under
# tests/stages/, in order.  Installs the Debian packages a stage needs when
# they are missing.  Each stage ends with the tests it skipped, one line
# each with the reason (tests/support/skipped.py collects them in the file
# MEAN_SKIPPED names).  Ends with one line "stages: N passed, M failed" and a
# non-zero status when any stage failed.
#
# Usage: tests/run-all.sh [STAGE...]   (default: every stage)
set -uo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
if [ ${#stages[@]} -eq 0 ]; then
  stages=(native windows soft-x86 aarch64 i686 sanitize fuzz)
fi

passed=0
failed=0
failed_names=()
MEAN_SKIPPED=$(mktemp)
export MEAN_SKIPPED
trap 'rm -f "$MEAN_SKIPPED"' EXIT
for stage in "${stages[@]}"; do
  echo "=== stage $stage"
  start=$SECONDS
  : >"$MEAN_SKIPPED"
  if bash "tests/stages/$stage.sh" </dev/null; then
    passed=$((passed + 1))
    outcome=passed
  else
    failed=$((failed + 1))
    failed_names+=("$stage")
    outcome=FAILED
  fi
  cat "$MEAN_SKIPPED"
  skipped=$(wc -l <"$MEAN_SKIPPED")
  case $skipped in
    0) skipped="no test skipped" ;;
    1) skipped="1 test skipped (above)" ;;
    *) skipped="$skipped tests skipped (above)" ;;
  esac
  echo "=== stage $stage $outcome in $((SECONDS - start)) s, $skipped"
done
[ $failed -gt 0 ] && echo "failed stages: ${failed_names[*]}"
echo "stages: $passed passed, $failed failed"
[ $failed -eq 0 ]
