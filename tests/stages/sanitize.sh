#!/usr/bin/env bash
# The whole test suite on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, compiled with clang: it is the clang build of
# the suite too.  Any finding ends the program that made it.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake clang libclang-rt-14-dev libgtest-dev strace python3
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DMEAN_SANITIZE=ON
cmake --build build-sanitize -j2
export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1
# The count guard's 2^31 lines (label long) take hours under the
# sanitizers; the native stage runs it.
ctest --test-dir build-sanitize --output-on-failure -j2 -LE long
