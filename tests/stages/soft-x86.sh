#!/usr/bin/env bash
# The whole project with Extended computed in software, on this x86 host,
# and the whole test suite over it.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake g++ libgtest-dev libbenchmark-dev strace python3 mandoc groff-base man-db
source tests/stages/common.sh
build_and_test build-soft -DMEAN_SOFT_EXTENDED=ON
