# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu; the
# programs run under qemu-i386 (Debian's qemu-user) where the kernel runs no
# 32-bit code, and directly where it does.  Every program is linked
# statically, so neither way needs libraries of the target.
#
# This is the build where the compiler keeps doubles in x87 registers, with
# the 64-bit significand, as the 32-bit Windows build does.
#
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
#   cmake --build build-i686 -j2
#   ctest --test-dir build-i686 -LE long
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MEAN_LINUX_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)

# ctest and the tests start the programs through this command.  Set
# MEAN_I686_EMULATOR to an empty string where the kernel runs 32-bit code,
# and the programs run directly.
if(NOT DEFINED MEAN_I686_EMULATOR)
  find_program(MEAN_QEMU_I386 qemu-i386)
  if(MEAN_QEMU_I386)
    set(MEAN_I686_EMULATOR ${MEAN_QEMU_I386})
  else()
    set(MEAN_I686_EMULATOR qemu-i386)
  endif()
endif()
if(MEAN_I686_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MEAN_I686_EMULATOR})
endif()
