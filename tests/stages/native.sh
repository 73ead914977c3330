#!/usr/bin/env bash
# The native build and its whole test suite.  The tree is first configured
# and built as a user's first build makes it, with the README's command:
# the program alone, which needs no GoogleTest (it is hidden from CMake
# here) and builds no test.  Then the same tree gets the test suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake g++ libgtest-dev libbenchmark-dev strace python3 mandoc groff-base man-db lintian \
  rpm rpmlint cpio
# -U drops the choice an earlier run left in the tree, so the default holds.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -UBUILD_TESTING -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
cmake --build build -j2
build/mean --version
if cmake --build build --target mean_tests >/dev/null 2>&1; then
  echo "the first build has the test suite's targets: it must build the program alone"
  exit 1
fi
echo "first build: the program alone, without GoogleTest"
cmake -S . -B build -DBUILD_TESTING=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
