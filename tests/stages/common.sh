# shellcheck shell=bash
# Sourced by the stages that run a build's test suite with ctest, from the
# project root.
#
#   build_and_test DIR [CMAKE OPTION...]
#       configures DIR as a Release build with the test suite and the
#       options given, builds it, and runs every test but the long ones
#       (the aarch64, i686, sanitize and soft-x86 stages);
#   run_ctest DIR [CTEST OPTION...]
#       runs DIR's tests, then notes each test that skipped itself, with
#       its reason (tests/support/skipped.py); ctest's status.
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
  cmake --build "$dir" -j2 2>&1 | without_gtest_getaddrinfo_warning
  run_ctest "$dir" -j2 -LE long
}

run_ctest() {
  local dir=$1 status=0
  shift
  ctest --test-dir "$dir" --output-on-failure --output-junit "$PWD/$dir/ctest-results.xml" "$@" ||
    status=$?
  python3 tests/support/skipped.py "$dir/ctest-results.xml"
  return "$status"
}

# A static link of GoogleTest for Linux warns that its result streaming
# (StreamingListener, --gtest_stream_result_to) calls getaddrinfo.  That
# warning alone gives way to one line, once, that says why it cannot be
# removed; every other line passes as it is.
without_gtest_getaddrinfo_warning() {
  local note="ld warns that GoogleTest's result streaming calls getaddrinfo: gtest-port.h builds"
  note+=" the streaming into every Linux GoogleTest, with no switch to leave it out, and no test"
  note+=" here streams"
  awk -v note="$note" '
    /: in function .testing::internal::StreamingListener::SocketWriter::MakeConnection\(\).:$/ {
      held = $0
      next
    }
    held != "" && /: warning: Using .getaddrinfo. in statically linked applications/ {
      if (!said) print note
      said = 1
      held = ""
      fflush()
      next
    }
    held != "" {
      print held
      held = ""
    }
    {
      print
      fflush()
    }
    END {
      if (held != "") print held
    }'
}
