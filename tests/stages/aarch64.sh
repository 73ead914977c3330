#!/usr/bin/env bash
# The 64-bit ARM build: cross-built with Debian's g++-aarch64-linux-gnu,
# linked statically, and its whole test suite run under qemu-aarch64.  The
# count guard (2^31 lines, label long) is left out: under emulation it would
# take hours.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user libgtest-dev python3 \
  binutils

# The emulator must run a program of the target before anything is built.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main() { return 42; }\n' >"$probe_dir/probe.c"
aarch64-linux-gnu-gcc -static -o "$probe_dir/probe" "$probe_dir/probe.c"
status=0
qemu-aarch64 "$probe_dir/probe" || status=$?
if [ "$status" -ne 42 ]; then
  echo "qemu-aarch64 cannot run an aarch64 program here (status $status)" >&2
  exit 1
fi

cmake -S . -B build-aarch64 -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
cmake --build build-aarch64 -j2
ctest --test-dir build-aarch64 --output-on-failure -j2 -LE long
