// Shared test fixtures: streams over the fake platform (fake_platform.h),
// and a runner for the built programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/console_stream.h"
#include "console/io_status.h"
#include "console/scan_bytes.h"
#include "core/real.h"
#include "platform/platform.h"
#include "tests/fake_platform.h"

#if !defined(_WIN32)
// The built programs as processes: POSIX systems only.

// How a built program is run.  kResetSocket: a socket that delivers the
// input and then fails, the connection reset by its peer (code 64).
enum class InputKind { kPipe, kFile, kClosed, kResetSocket };
enum class OutputKind { kPipe, kFile, kDevNull, kDevFull, kClosed, kGonePipe };

// Test names and messages show the kind of output, not its bytes.
void PrintTo(OutputKind kind, std::ostream* os);

struct RunResult {
  std::string out;  // standard output (empty for /dev/null, /dev/full, closed)
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

// The emulator's words that start a built program in a cross build (the
// build's CMAKE_CROSSCOMPILING_EMULATOR); empty in a native build.
std::vector<std::string> EmulatorCommand();
inline bool UnderEmulation() { return !EmulatorCommand().empty(); }

// The command line that starts a built program with its arguments: the
// emulator's words first in a cross build.
std::vector<std::string> ProgramCommand(const std::string& binary,
                                        const std::vector<std::string>& args = {});

// The path of strace, or "" when it is not installed.
std::string FindStrace();

// Whether the program under test makes only its own system calls: the
// sanitizers' run-time makes reads and writes of its own, so the calls of a
// run can only be counted, or failed in turn, in the static executable.
#if defined(MEAN_SANITIZE)
inline constexpr bool kOwnCallsOnly = false;
#else
inline constexpr bool kOwnCallsOnly = true;
#endif

// Why strace (at the path FindStrace gave) cannot show or fail the
// program's own system calls here, or "" when it can: not installed, or
// run under the emulator, or (when the test counts or fails calls in turn,
// all_calls_own) in the sanitizer build.
std::string StraceCannotTraceBecause(const std::string& strace, bool all_calls_own);

// In a forked child whose standard handles are set: closes every other
// descriptor and replaces the child with the command (a path, or a name
// looked up in PATH); exits with status 127 when it cannot start.
[[noreturn]] void ExecInChild(const std::vector<std::string>& command);

// Waits until the process sleeps in a system call (a read or a write that
// must wait), for at most 20 seconds; false when it never does or has gone.
bool WaitUntilAsleep(pid_t pid);

// Made in the forked child just before it starts the program: limits,
// namespaces and the like.
using ChildSetUp = void (*)();

// Runs a built program (through the emulator in a cross build) with its
// standard input and output as asked; standard error goes to a pipe.
RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& input, InputKind input_kind = InputKind::kPipe,
                     OutputKind output_kind = OutputKind::kPipe, bool close_stderr = false,
                     ChildSetUp set_up = nullptr);

inline RunResult RunMean(const std::string& input, InputKind input_kind = InputKind::kPipe,
                         OutputKind output_kind = OutputKind::kPipe) {
  return RunProgram(MEAN_BINARY, {}, input, input_kind, output_kind);
}
#endif  // !defined(_WIN32)

// The program's output lines.
inline constexpr char kPromptLine[] = "ZADEJTE CISLA A UKONCETE ZAPORNYM\r\n";
std::string ResultLine(const std::string& mean_field, const std::string& count);

// A report with its 8-digit address replaced by XXXXXXXX.
std::string MaskAddress(const std::string& report);

// A real for messages: its 80 bits in hexadecimal, and its value.
std::string Describe(Extended value);

// Equal bit for bit in the 80 bits of the format: tells -0 from +0.
::testing::AssertionResult SameBits(Extended expected, Extended actual);

// A text of up to 256 bytes in padded bytes, as the reader's scans walk
// them: the bound byte right after it, and digits in the room after that,
// which no scan may take.
class TextInPaddedBytes {
 public:
  explicit TextInPaddedBytes(const std::string& text) { Put(text); }
  void Put(const std::string& text);
  TScanPointer At(std::int32_t index) { return bytes_.At(index); }

 private:
  static constexpr std::int32_t kCapacity = 256;
  TPaddedBytes<kCapacity> bytes_;
};

// A console stream over a recording fake, with IoStatus clear before and
// after each test.
class StreamOverFake : public ::testing::Test {
 protected:
  void SetUp() override { IoStatus = 0; }
  void TearDown() override { IoStatus = 0; }

  FakePlatform fake;
  TConsoleStream stream{fake};
};
