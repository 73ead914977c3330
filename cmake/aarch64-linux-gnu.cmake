# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the
# programs run under qemu-aarch64 (Debian's qemu-user).  Every program is
# linked statically, so the emulator needs no libraries of the target.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-aarch64 -j2
#   ctest --test-dir build-aarch64 -LE long
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MEAN_LINUX_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)

# ctest and the tests start the programs through this command.
find_program(MEAN_QEMU_AARCH64 qemu-aarch64)
if(NOT MEAN_QEMU_AARCH64)
  set(MEAN_QEMU_AARCH64 qemu-aarch64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${MEAN_QEMU_AARCH64})
