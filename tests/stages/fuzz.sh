#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer, with the sanitizers) and runs
# each one for a fixed short time from its seed corpus.  A finding, a crash
# or a run that does not end fails the stage.
#
# FUZZ_SECONDS sets the time of each harness (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DMEAN_SANITIZE=ON \
  -DMEAN_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j2 --target line_fuzzer format_fuzzer run_fuzzer
exec fuzz/run-long.sh "${FUZZ_SECONDS:-60}" build-fuzz
