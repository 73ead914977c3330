#!/usr/bin/env bash
# The long comparison of the software Extended with the x87 unit: the same
# tests as in every run, with many more random cases per operation.
# Usage: tests/soft_extended_long.sh [CASES] [BUILD_DIR]   (default 5000000, build)
set -euo pipefail
cd "$(dirname "$0")/.."
cases=${1:-5000000}
build=${2:-build}
case "$(uname -m)" in
  x86_64 | i?86) ;;
  *) echo "soft_extended_long: no x87 unit on $(uname -m); nothing to compare" >&2; exit 1 ;;
esac
if [ ! -x "$build/tests/mean_tests" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
  cmake --build "$build" -j2 --target mean_tests
fi
echo "comparing with $cases random cases per test"
start=$SECONDS
MEAN_SOFT_EXTENDED_CASES=$cases "$build/tests/mean_tests" \
  --gtest_filter='SoftExtendedVsX87Test.*:WideArithmeticTest.*:SoftExtendedDivisorTest.*'
echo "done in $((SECONDS - start)) s"
