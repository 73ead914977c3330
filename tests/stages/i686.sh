#!/usr/bin/env bash
# The 32-bit x86 Linux build: cross-built with Debian's g++-i686-linux-gnu,
# linked statically, and its whole test suite run on it.  This is the build
# in which the compiler keeps doubles in x87 registers with the 64-bit
# significand, as it does in the 32-bit Windows program.  Where the kernel
# runs 32-bit code the programs run directly; elsewhere under qemu-i386.
set -euo pipefail
cd "$(dirname "$0")/../.."
tests/need-packages.sh cmake gcc-i686-linux-gnu g++-i686-linux-gnu qemu-user libgtest-dev python3 \
  binutils
source tests/x86-32/kernel.sh
source tests/stages/common.sh

if runs_32_bit_natively; then
  echo "32-bit x86 programs run directly here: the kernel runs 32-bit code"
  emulator=
else
  probe_dir=$(mktemp -d)
  trap 'rm -rf "$probe_dir"' EXIT
  write_i386_probe "$probe_dir/probe"
  if ! qemu-i386 "$probe_dir/probe"; then
    echo "qemu-i386 cannot run a 32-bit x86 program here" >&2
    exit 1
  fi
  emulator=$(command -v qemu-i386)
  echo "32-bit x86 programs run under $emulator: this kernel runs no 32-bit code"
fi

build_and_test build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake \
  -DMEAN_I686_EMULATOR="$emulator"
