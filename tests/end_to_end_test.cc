// The built programs run as processes: the mean program on pipes, files,
// devices and a pseudo-terminal, its failure reports, the fault probe's
// reports, and the system calls that the console streams make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

std::string Prompt() { return kPromptLine; }

const std::string kOverflowReport =
    "Exception EOverflow in module mean at XXXXXXXX.\r\nFloating point overflow.\r\n\r\n";

std::string IoErrorReport(const std::string& code) {
  return "Exception EInOutError in module mean at XXXXXXXX.\r\nI/O error " + code + ".\r\n\r\n";
}

// The 8 hex digits of a report's address.
std::string AddressOf(const std::string& report) {
  static const std::regex address(" at ([0-9A-F]{8})\\.\r\n");
  std::smatch match;
  if (!std::regex_search(report, match, address)) return "";
  return match[1];
}

// ---------------------------------------------------------------------------
// Results of complete runs

struct MeanCase {
  const char* name;
  std::string input;
  const char* field;
  const char* count;
};

void PrintTo(const MeanCase& c, std::ostream* os) { *os << c.name; }

class MeanResultTest : public ::testing::TestWithParam<MeanCase> {};

TEST_P(MeanResultTest, WritesPromptAndResult) {
  const RunResult r = RunMean(GetParam().input);
  EXPECT_EQ(r.out, Prompt() + ResultLine(GetParam().field, GetParam().count));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MeanResultTest,
    ::testing::Values(MeanCase{"NegativeFirst", "-1\n", "    0.00", "0"},
                      MeanCase{"InvalidLineSkipped", "12.5\nabc\n7\n-1\n", "    9.75", "2"},
                      MeanCase{"MeanRounded", "1\n2\n2\n-1\n", "    1.67", "3"},
                      MeanCase{"MeanWiderThanField", "123456.5\n-1\n", "123456.50", "1"},
                      MeanCase{"SecondTokenIgnored", "4 8\n-1\n", "    4.00", "1"},
                      MeanCase{"NegativeSecondTokenIgnored", "4 -1\n-1\n", "    4.00", "1"},
                      MeanCase{"NegativeWithInvalidSecondToken", "-5 abc\n", "    0.00", "0"},
                      MeanCase{"NegativeGluedToText", "-5abc\n3\n-1\n", "    3.00", "1"},
                      MeanCase{"NumberGluedToText", "12abc\n-1\n", "    0.00", "0"},
                      MeanCase{"DecimalComma", "12,5\n-1\n", "    0.00", "0"},
                      MeanCase{"Zero", "0\n-1\n", "    0.00", "1"},
                      MeanCase{"NegativeZeroIsNotNegative", "-0\n-1\n", "    0.00", "1"},
                      MeanCase{"NegativeUnderflowToZero", "-1e-400\n-1\n", "    0.00", "1"},
                      MeanCase{"NegativeDenormalEnds", "-1e-320\n5\n-1\n", "    0.00", "0"},
                      MeanCase{"Infinity", "1e5120\n-1\n", "    +Inf", "1"},
                      MeanCase{"NegativeInfinityEnds", "-1e5120\n", "    0.00", "0"},
                      MeanCase{"ExponentNotation", "1e40\n-1\n", " 1.0E+0040", "1"},
                      MeanCase{"EmptyAndBlankLines", "\n1\n\n   \n\t \n3\n\n-1\n", "    2.00", "2"},
                      MeanCase{"InputEndsWithoutNegative", "1\n2\n3\n", "    2.00", "3"},
                      MeanCase{"EmptyInput", "", "    0.00", "0"},
                      MeanCase{"LastNumberWithoutLineEnd", "5", "    5.00", "1"},
                      MeanCase{"NegativeWithoutLineEnd", "-1", "    0.00", "0"},
                      MeanCase{"LinesAfterNegativeIgnored", "1\n-1\n100\n200\n", "    1.00", "1"},
                      MeanCase{"CrLfLines", "1\r\n3\r\n-1\r\n", "    2.00", "2"},
                      MeanCase{"LineLongerThanBuffer",
                               std::string(150, ' ') + "6" + std::string(150, ' ') + "\n2\n-1\n",
                               "    4.00", "2"},
                      MeanCase{"EndOfInputByte", "12\x1A\n99\n-1\n", "   12.00", "1"}),
    [](const ::testing::TestParamInfo<MeanCase>& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// Kinds of standard input and output

// A run with standard input and output of the kinds given: what reaches
// standard output, and either nothing on standard error and exit status 0
// or the report of the I/O error with the code and exit status 1.
struct DeviceCase {
  const char* name;
  InputKind input_kind;
  OutputKind output_kind;
  std::string input;
  std::string out;
  const char* code = nullptr;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class MeanDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(MeanDeviceTest, Runs) {
  const DeviceCase& c = GetParam();
  const RunResult r = RunMean(c.input, c.input_kind, c.output_kind);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(MaskAddress(r.err), c.code == nullptr ? "" : IoErrorReport(c.code));
  EXPECT_EQ(r.status, c.code == nullptr ? 0 : 1);
}

// A line longer than a read, and the lines after it.
const std::string kLongLineInput = "3\n" + std::string(200, ' ') + "4 5\n\n2.5\n-7\n\n";
const std::string kLongLineOutput = Prompt() + ResultLine("    3.17", "3");

INSTANTIATE_TEST_SUITE_P(
    Kinds, MeanDeviceTest,
    ::testing::Values(
        DeviceCase{"PipeToPipe", InputKind::kPipe, OutputKind::kPipe, kLongLineInput,
                   kLongLineOutput},
        DeviceCase{"FileToPipe", InputKind::kFile, OutputKind::kPipe, kLongLineInput,
                   kLongLineOutput},
        // The file holds the 71 bytes of the two lines.
        DeviceCase{"PipeToFile", InputKind::kPipe, OutputKind::kFile, kLongLineInput,
                   kLongLineOutput},
        DeviceCase{"PipeToDevNull", InputKind::kPipe, OutputKind::kDevNull, kLongLineInput, ""},
        DeviceCase{"ClosedInput", InputKind::kClosed, OutputKind::kPipe, "", Prompt(), "104"},
        DeviceCase{"ConnectionResetAtThePause", InputKind::kResetSocket, OutputKind::kPipe,
                   "1\n-1\n", Prompt() + ResultLine("    1.00", "1"), "64"},
        // Reset inside a line: the line it cuts does not count, and neither
        // does any line before it; the run ends there.
        DeviceCase{"ConnectionResetInANumber", InputKind::kResetSocket, OutputKind::kPipe, "5\n12",
                   Prompt(), "64"},
        DeviceCase{"ConnectionResetInTheRestOfALine", InputKind::kResetSocket, OutputKind::kPipe,
                   "5\n7 abc", Prompt(), "64"},
        DeviceCase{"ClosedOutput", InputKind::kPipe, OutputKind::kClosed, kLongLineInput, "",
                   "105"},
        DeviceCase{"FullDevice", InputKind::kPipe, OutputKind::kDevFull, kLongLineInput, "", "112"},
        DeviceCase{"GoneReader", InputKind::kPipe, OutputKind::kGonePipe, kLongLineInput, "",
                   "232"}),
    [](const ::testing::TestParamInfo<DeviceCase>& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// Failure reports

struct OverflowCase {
  const char* name;
  const char* input;
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

class MeanOverflowTest : public ::testing::TestWithParam<std::tuple<OverflowCase, OutputKind>> {};

TEST_P(MeanOverflowTest, PromptThenReport) {
  const auto& [overflow, output] = GetParam();
  const RunResult r = RunMean(overflow.input, InputKind::kPipe, output);
  EXPECT_EQ(r.out, Prompt());
  EXPECT_EQ(MaskAddress(r.err), kOverflowReport);
  EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MeanOverflowTest,
    ::testing::Combine(::testing::Values(OverflowCase{"ValueBeyondDouble", "1e400\n"},
                                         OverflowCase{"SumBeyondDouble", "1e308\n1e308\n"},
                                         OverflowCase{"NegativeBeyondDouble", "-1e400\n"},
                                         OverflowCase{"BeyondExtended", "1e4933\n"}),
                       ::testing::Values(OutputKind::kPipe, OutputKind::kFile)),
    [](const ::testing::TestParamInfo<std::tuple<OverflowCase, OutputKind>>& param_info) {
      return std::string(std::get<0>(param_info.param).name) + "_" +
             ::testing::PrintToString(std::get<1>(param_info.param));
    });

TEST(MeanFailureTest, OverflowsAreRaisedWhereTheyHappen) {
  // The store of the value, the store of the sum, and the reading itself.
  const std::string value = AddressOf(RunMean("1e400\n").err);
  const std::string sum = AddressOf(RunMean("1e308\n1e308\n").err);
  const std::string reading = AddressOf(RunMean("1e4933\n").err);
  ASSERT_NE(value, "");
  ASSERT_NE(sum, "");
  ASSERT_NE(reading, "");
  EXPECT_NE(value, sum);
  EXPECT_NE(value, reading);
  EXPECT_NE(sum, reading);
}

TEST(MeanFailureTest, OutputFailuresAtThePromptAndAtTheEndComeFromTheirOwnPlaces) {
  // The prompt's check raises the failure of a full device and that of a
  // closed output; a failure at the end of the run comes from elsewhere.
  const RunResult full = RunMean("1\n-1\n\n", InputKind::kPipe, OutputKind::kDevFull);
  const RunResult closed = RunMean("1\n-1\n\n", InputKind::kPipe, OutputKind::kClosed);
  const RunResult gone = RunMean("1\n-1\n\n", InputKind::kPipe, OutputKind::kGonePipe);
  EXPECT_EQ(AddressOf(full.err), AddressOf(closed.err));
  EXPECT_NE(AddressOf(full.err), AddressOf(gone.err));
}

// The function of the program whose code holds a module-relative address,
// as the symbol table names it (with a suffix such as " [clone .cold]" for
// a part placed apart), or "" when none does.
std::string FunctionAt(const std::string& binary, std::uintptr_t address) {
  const std::string command = std::string(MEAN_NM) + " -C -S --defined-only " + binary;
  FILE* symbols = popen(command.c_str(), "r");
  if (symbols == nullptr) return "";
  std::string found;
  char line[4096];
  while (found.empty() && std::fgets(line, sizeof line, symbols) != nullptr) {
    // "value size type name"
    std::istringstream fields(line);
    std::string value;
    std::string size;
    std::string type;
    if (!(fields >> value >> size >> type) || (type != "t" && type != "T")) continue;
    const auto start = static_cast<std::uintptr_t>(std::stoull(value, nullptr, 16));
    if (address < start || address - start >= std::stoull(size, nullptr, 16)) continue;
    std::getline(fields >> std::ws, found);
    found.erase(found.find_last_not_of("\r\n") + 1);
  }
  pclose(symbols);
  return found;
}

TEST(MeanFailureTest, EachCheckIsReportedInTheFunctionThatMadeIt) {
  // Each of these ends in its check, where a compiler may turn the call of
  // the last statement into a jump: the report must still name the place
  // of the check, not the caller's.
  const struct {
    const char* function;
    RunResult run;
  } checks[] = {
      {"HelpProgram()",
       RunProgram(MEAN_BINARY, {"--help"}, "", InputKind::kPipe, OutputKind::kDevFull)},
      {"VersionProgram()",
       RunProgram(MEAN_BINARY, {"--version"}, "", InputKind::kPipe, OutputKind::kDevFull)},
      // The read of the final pause fails.
      {"MeanProgram()", RunMean("1\n-1\n", InputKind::kResetSocket)},
  };
  std::set<std::string> addresses;
  for (const auto& check : checks) {
    SCOPED_TRACE(check.function);
    ASSERT_EQ(check.run.status, 1) << check.run.err;
    const std::string address = AddressOf(check.run.err);
    ASSERT_NE(address, "") << check.run.err;
    addresses.insert(address);
    const std::string function =
        FunctionAt(MEAN_BINARY, static_cast<std::uintptr_t>(std::stoull(address, nullptr, 16)));
    EXPECT_EQ(function.rfind(check.function, 0), 0u)
        << "the report's address " << address << " lies in \"" << function << "\"";
  }
  EXPECT_EQ(addresses.size(), 3u);
}

TEST(MeanFailureTest, FailedWriteOutBeforeTheReportIsReportedInstead) {
  // The prompt is still pending when 1e400 fails; writing it out to a pipe
  // without a reader fails, and that failure is the one reported, from
  // inside the report step.
  const RunResult r = RunMean("1e400\n", InputKind::kPipe, OutputKind::kGonePipe);
  EXPECT_EQ(MaskAddress(r.err), IoErrorReport("232"));
  EXPECT_EQ(r.status, 1);
  const RunResult at_end = RunMean("12.5\n-1\n\n", InputKind::kPipe, OutputKind::kGonePipe);
  const RunResult overflow = RunMean("1e400\n");
  EXPECT_NE(AddressOf(r.err), AddressOf(at_end.err));
  EXPECT_NE(AddressOf(r.err), AddressOf(overflow.err));
}

TEST(MeanFailureTest, ClosedStandardErrorStillEndsWith1) {
  const RunResult r =
      RunProgram(MEAN_BINARY, {}, "1e400\n", InputKind::kPipe, OutputKind::kPipe, true);
  EXPECT_EQ(r.out, Prompt());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// ---------------------------------------------------------------------------
// Processor faults

std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  if (start < report.size()) lines.push_back(report.substr(start));
  return lines;
}

// The sanitizers take the probe's deliberate faults as their own findings
// and end the probe before its handler can report them.
#if defined(MEAN_SANITIZE)
#define SKIP_DELIBERATE_FAULTS() \
  GTEST_SKIP() << "deliberate faults are the sanitizers' findings in this build"
#else
#define SKIP_DELIBERATE_FAULTS() static_cast<void>(0)
#endif

// An access violation: the report names the kind of access and, for the
// read of a null pointer, the address read.
struct AccessFaultCase {
  const char* name;
  const char* argument;
  const char* access;
};
void PrintTo(const AccessFaultCase& c, std::ostream* os) { *os << c.argument; }

class AccessFaultTest : public ::testing::TestWithParam<AccessFaultCase> {};

TEST_P(AccessFaultTest, Reported) {
  SKIP_DELIBERATE_FAULTS();
  const RunResult r = RunProgram(FAULT_PROBE_BINARY, {GetParam().argument}, "");
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> lines = ReportLines(MaskAddress(r.err));
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0], "Exception EAccessViolation in module fault_probe at XXXXXXXX.");
  EXPECT_EQ(lines[1].rfind("Access violation at address ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(std::string("in module 'fault_probe'. ") + GetParam().access),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[2], "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AccessFaultTest,
    ::testing::Values(AccessFaultCase{"NullRead", "null-read", "Read of address 00000000"},
                      AccessFaultCase{"ReadOnlyWrite", "read-only-write", "Write of address "}),
    [](const ::testing::TestParamInfo<AccessFaultCase>& param_info) {
      return std::string(param_info.param.name);
    });

struct FaultCase {
  const char* argument;
  const char* report;
  const char* not_here = nullptr;  // why this processor cannot commit the fault
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.argument; }

#if defined(__aarch64__)
constexpr const char* kNoDivideFault =
    "an aarch64 integer division by zero gives 0 and raises no fault";
#else
constexpr const char* kNoDivideFault = nullptr;
#endif
#if defined(__i386__) || defined(__x86_64__)
constexpr const char* kNoFloatFault = nullptr;
#else
constexpr const char* kNoFloatFault =
    "the probe unmasks an x87 condition; floating-point traps are optional on this processor";
#endif

class FaultClassTest : public ::testing::TestWithParam<FaultCase> {};

// qemu-i386 computes the x87 unit's results but turns none of its unmasked
// conditions into a fault.
const char* NotUnderEmulation(const FaultCase& c) {
  if (UnderEmulation() && std::string(c.argument) == "float-overflow") {
    return "the emulator raises no x87 condition as a fault";
  }
  return nullptr;
}

TEST_P(FaultClassTest, Reported) {
  SKIP_DELIBERATE_FAULTS();
  if (GetParam().not_here != nullptr) GTEST_SKIP() << GetParam().not_here;
  if (NotUnderEmulation(GetParam()) != nullptr) GTEST_SKIP() << NotUnderEmulation(GetParam());
  const RunResult r = RunProgram(FAULT_PROBE_BINARY, {GetParam().argument}, "");
  EXPECT_EQ(MaskAddress(r.err), GetParam().report);
  EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultClassTest,
    ::testing::Values(FaultCase{"divide",
                                "Exception EDivByZero in module fault_probe at XXXXXXXX.\r\n"
                                "Division by zero.\r\n\r\n",
                                kNoDivideFault},
                      FaultCase{"stack",
                                "Exception EStackOverflow in module fault_probe at XXXXXXXX.\r\n"
                                "Stack overflow.\r\n\r\n"},
                      FaultCase{"float-overflow",
                                "Exception EOverflow in module fault_probe at XXXXXXXX.\r\n"
                                "Floating point overflow.\r\n\r\n",
                                kNoFloatFault},
                      FaultCase{"out-of-memory",
                                "Exception EOutOfMemory in module fault_probe at XXXXXXXX.\r\n"
                                "Out of memory.\r\n\r\n"}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) {
      const std::string argument = param_info.param.argument;
      if (argument == "divide") return std::string("Divide");
      if (argument == "stack") return std::string("Stack");
      if (argument == "float-overflow") return std::string("FloatOverflow");
      return std::string("OutOfMemory");
    });

// ---------------------------------------------------------------------------
// A pseudo-terminal: each line reaches the terminal at its line end.

// Kills the child unless it has been waited for.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Reads from fd until `want` bytes have arrived in total; false on timeout
// or end.
bool ReadUntil(int fd, std::string& got, std::size_t want, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.size() < want) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[256];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The exit status, or -1 when the child has not ended within the time.
int WaitWithTimeout(Child& child, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      child.pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Runs command (mean, possibly under a tracer) on a terminal: the prompt
// must arrive before any input is typed, the result line before the last
// line is typed.
void TerminalSession(const std::vector<std::string>& command) {
  constexpr int kTimeoutMs = 5000;
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios mode{};
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  cfmakeraw(&mode);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);

  Child child;
  child.pid = fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(err_pipe[1], 2);
    ExecInChild(command);
  }
  close(slave);
  close(err_pipe[1]);

  std::string got;
  ASSERT_TRUE(ReadUntil(master, got, Prompt().size(), kTimeoutMs))
      << "the prompt must reach the terminal before any input; got \"" << got << "\"";
  EXPECT_EQ(got, Prompt());

  ASSERT_TRUE(WriteAll(master, "12.5\n7\n-1\n"));
  const std::string result = ResultLine("    9.75", "2");
  got.clear();
  ASSERT_TRUE(ReadUntil(master, got, result.size(), kTimeoutMs))
      << "the result line must reach the terminal before the last line; got \"" << got << "\"";
  EXPECT_EQ(got, result);

  ASSERT_TRUE(WriteAll(master, "\n"));
  EXPECT_EQ(WaitWithTimeout(child, kTimeoutMs), 0);

  std::string err;
  char chunk[256];
  for (ssize_t n; (n = read(err_pipe[0], chunk, sizeof chunk)) > 0;) {
    err.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(err, "");
  close(err_pipe[0]);
  close(master);
}

TEST(MeanTerminalTest, EachLineArrivesAtItsEnd) { TerminalSession(ProgramCommand(MEAN_BINARY)); }

// ---------------------------------------------------------------------------
// System calls seen by strace

struct Call {
  std::string name;  // read or write
  int fd;
  long count;   // bytes asked for or handed over
  long result;  // bytes transferred, or -1
};

class MeanSystemCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strace_ = FindStrace();
    if (const std::string why = StraceCannotTraceBecause(strace_, false); !why.empty()) {
      GTEST_SKIP() << why;
    }
    char path[] = "/tmp/mean_trace_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    trace_path_ = path;
  }
  void TearDown() override {
    if (!trace_path_.empty()) unlink(trace_path_.c_str());
  }

  // Runs mean under strace with input on a pipe and output on a file; fills
  // calls_.
  RunResult Trace(const std::string& input) {
    const RunResult r =
        RunProgram(strace_, {"-f", "-e", "trace=read,write", "-o", trace_path_, MEAN_BINARY}, input,
                   InputKind::kPipe, OutputKind::kFile);
    ReadTrace();
    return r;
  }

  void ReadTrace() {
    static const std::regex call(R"(^(?:\d+\s+)?(read|write)\((\d+), .*, (\d+)\)\s+= (-?\d+))");
    std::ifstream trace(trace_path_);
    for (std::string line; std::getline(trace, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, call)) continue;
      calls_.push_back({m[1], std::stoi(m[2]), std::stol(m[3]), std::stol(m[4])});
    }
  }

  std::string strace_;
  std::string trace_path_;
  std::vector<Call> calls_;
};

TEST_F(MeanSystemCallTest, ReadsOf128AndOneWriteAtTheEnd) {
  const RunResult r = Trace("12.5\n7\n-1\n\n");
  if (calls_.empty()) GTEST_SKIP() << "strace cannot trace here: " << r.err;
  EXPECT_EQ(r.out, Prompt() + ResultLine("    9.75", "2"));
  EXPECT_EQ(r.status, 0);

  int reads = 0;
  int writes = 0;
  std::size_t last_read = 0;
  std::size_t write_at = 0;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (c.name == "read" && c.fd == 0) {
      EXPECT_EQ(c.count, 128);
      ++reads;
      last_read = i;
    }
    if (c.name == "write" && c.fd == 1) {
      EXPECT_EQ(c.count, 71);
      EXPECT_EQ(c.result, 71);
      ++writes;
      write_at = i;
    }
    EXPECT_FALSE(c.name == "write" && c.fd == 2) << "nothing goes to standard error";
  }
  EXPECT_GE(reads, 1);
  EXPECT_EQ(writes, 1);
  EXPECT_GT(write_at, last_read) << "the output is written after the last read";
}

TEST_F(MeanSystemCallTest, PromptIsWrittenBeforeTheReport) {
#if defined(MEAN_SANITIZE)
  GTEST_SKIP() << "the sanitizers' run-time makes writes of its own";
#endif
  const RunResult r = Trace("1e400\n");
  if (calls_.empty()) GTEST_SKIP() << "strace cannot trace here: " << r.err;
  EXPECT_EQ(r.status, 1);
  std::vector<const Call*> writes;
  for (const Call& c : calls_) {
    if (c.name == "write") writes.push_back(&c);
  }
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0]->fd, 1);
  EXPECT_EQ(writes[0]->count, 35);
  EXPECT_EQ(writes[1]->fd, 2);
  EXPECT_EQ(writes[1]->count, static_cast<long>(kOverflowReport.size() - 2));
  EXPECT_EQ(writes[2]->fd, 2);
  EXPECT_EQ(writes[2]->count, 2);
}

TEST_F(MeanSystemCallTest, OnATerminalThePromptIsOneWriteBeforeTheFirstRead) {
  TerminalSession({strace_, "-f", "-e", "trace=read,write", "-o", trace_path_, MEAN_BINARY});
  ReadTrace();
  if (calls_.empty()) GTEST_SKIP() << "strace cannot trace here";
  std::vector<const Call*> io;
  for (const Call& c : calls_) {
    if ((c.name == "read" && c.fd == 0) || (c.name == "write" && c.fd == 1)) io.push_back(&c);
  }
  ASSERT_GE(io.size(), 3u);
  EXPECT_EQ(io[0]->name, "write");
  EXPECT_EQ(io[0]->count, 35);
  EXPECT_EQ(io[1]->name, "read");
  // The result line is one write of its own, before the final pause reads.
  int result_writes = 0;
  for (std::size_t i = 1; i < io.size(); ++i) {
    if (io[i]->name == "read") {
      EXPECT_LE(io[i]->count, 128);
      continue;
    }
    ++result_writes;
    EXPECT_EQ(io[i]->count, static_cast<long>(ResultLine("    9.75", "2").size()));
    ASSERT_LT(i + 1, io.size());
    EXPECT_EQ(io[i + 1]->name, "read") << "the final pause reads after the result line";
  }
  EXPECT_EQ(result_writes, 1);
}

}  // namespace
