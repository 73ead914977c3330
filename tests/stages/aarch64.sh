#!/usr/bin/env bash
# The 64-bit ARM build: cross-built with Debian's g++-aarch64-linux-gnu,
# linked statically, and its whole test suite run under qemu-aarch64.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user libgtest-dev python3 \
  binutils
source tests/stages/common.sh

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

build_and_test build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
