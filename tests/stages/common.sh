# shellcheck shell=bash
# Sourced by the stages that build the whole suite in a build tree of their
# own and run it there (aarch64, i686, sanitize, soft-x86), from the project
# root.
#
#   build_and_test DIR [CMAKE OPTION...]
#       configures DIR as a Release build with the test suite and the
#       options given, builds it, and runs every test but the long ones.
#
# What such a build leaves out, and where:
# - the count guard (label long, 2^31 lines), below: minutes natively,
#   hours under the sanitizers or an emulator; it does nothing with reals
#   that the rest of the suite does not, and the native stage runs it;
# - under an emulator, the tests that trace or fail system calls with
#   strace (it would trace the emulator's calls, not the program's), the
#   runs with no free descriptor (the emulator's loader needs some), and
#   the fault probe's faults that the processor or the emulator cannot
#   commit: each test skips itself and says why (tests/test_support.cc,
#   tests/process_setup_test.cc, tests/end_to_end_test.cc).

build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "$@"
  cmake --build "$dir" -j2
  ctest --test-dir "$dir" --output-on-failure -j2 -LE long
}
