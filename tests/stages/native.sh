#!/usr/bin/env bash
# The native build and its whole test suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake g++ libgtest-dev strace python3 mandoc groff-base man-db
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j
ctest --test-dir build --output-on-failure -j2
