#!/usr/bin/env bash
# The native build and its whole test suite.  The tree is first configured
# and built as a user's first build makes it, with the README's command:
# the program alone, which does not even look for GoogleTest and builds no
# test.  Then the same tree gets the test suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake g++ libgtest-dev libbenchmark-dev strace python3 mandoc groff-base man-db lintian \
  rpm rpmlint cpio
source tests/stages/common.sh
# -U drops what an earlier run left in the tree, so the default holds: the
# choice of the test suite, and what the search for GoogleTest cached.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -UBUILD_TESTING -U '*GTest*' -U '*GTEST*'
cmake --build build -j2
build/mean --version
if cmake --build build --target mean_tests >/dev/null 2>&1; then
  echo "the first build has the test suite's targets: it must build the program alone"
  exit 1
fi
# Any search for GoogleTest leaves its result in the cache, found or not.
if grep -iE '^[a-z_]*gtest[a-z_]*:' build/CMakeCache.txt; then
  echo "the first build looked for GoogleTest: it must need nothing but a compiler and CMake"
  exit 1
fi
echo "first build: the program alone, without GoogleTest"
cmake -S . -B build -DBUILD_TESTING=ON
cmake --build build -j2
run_ctest build -j2
