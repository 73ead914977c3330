#!/usr/bin/env bash
# The whole project with Extended computed in software, on this x86 host,
# and the whole test suite over it.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake g++ libgtest-dev strace python3 mandoc groff-base man-db
cmake -S . -B build-soft -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DMEAN_SOFT_EXTENDED=ON
cmake --build build-soft -j2
# The count guard (label long) takes minutes and does nothing with reals
# that the rest of the suite does not; the native stage runs it.
ctest --test-dir build-soft --output-on-failure -j2 -LE long
