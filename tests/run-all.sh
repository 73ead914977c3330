#!/usr/bin/env bash
# Builds the program and runs the whole test suite: every stage under
# tests/stages/, in order.  Installs the Debian packages a stage needs when
# they are missing.  Ends with one line "stages: N passed, M failed" and a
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
for stage in "${stages[@]}"; do
  echo "=== stage $stage"
  start=$SECONDS
  if bash "tests/stages/$stage.sh" </dev/null; then
    passed=$((passed + 1))
    echo "=== stage $stage passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    failed_names+=("$stage")
    echo "=== stage $stage FAILED in $((SECONDS - start)) s"
  fi
done
[ $failed -gt 0 ] && echo "failed stages: ${failed_names[*]}"
echo "stages: $passed passed, $failed failed"
[ $failed -eq 0 ]
