#!/usr/bin/env bash
# The whole test suite on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, compiled with clang: it is the clang build of
# the suite too.  Any finding ends the program that made it.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake clang libclang-rt-14-dev libgtest-dev libbenchmark-dev strace python3
source tests/stages/common.sh
export CC=clang CXX=clang++
export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1
build_and_test build-sanitize -DMEAN_SANITIZE=ON
