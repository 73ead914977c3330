// The built programs started in environments that the usual runs never
// meet: no descriptor free, no /proc, a path longer than 260 characters, a
// file-size limit, a signal sent by another process, a program file
// removed while it runs.  A report must
// still name the program and the place in its code, a limit must end in a
// report, and a sent signal must act as the system's default.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// The status of a child that could not make its set-up.
constexpr int kCannotSetUp = 125;

// Every run of these tests: the same addresses in every run, so that two
// reports can be compared byte for byte, and no core file.
void SameAddressesNoCore() {
  personality(ADDR_NO_RANDOMIZE);
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Standard input, output and error take the only descriptors there are.
void NoFreeDescriptor() {
  SameAddressesNoCore();
  const rlimit three{3, 3};
  if (setrlimit(RLIMIT_NOFILE, &three) != 0) _exit(kCannotSetUp);
}

// /proc holds nothing: an empty file system is mounted over it, in a mount
// namespace of the child's own.
void NoProc() {
  SameAddressesNoCore();
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    _exit(kCannotSetUp);
  }
}

// No file may grow beyond 0 bytes.
void NoFileSize() {
  SameAddressesNoCore();
  const rlimit zero{0, 0};
  if (setrlimit(RLIMIT_FSIZE, &zero) != 0) _exit(kCannotSetUp);
}

// How another process sends a signal.
enum class Sender { kNone, kKill, kSigqueue, kTgkill };

struct SetUpCase {
  std::string name;
  const char* binary;
  std::vector<std::string> args = {};
  std::string input = {};
  ChildSetUp set_up = SameAddressesNoCore;
  // Run from a copy whose full path has this many characters (0: where it
  // was built).
  std::size_t path_length = 0;
  OutputKind output = OutputKind::kPipe;
  // Sent once the prompt has reached the terminal.
  int signal = 0;
  Sender sender = Sender::kNone;
  // The report (address masked) and status; a null report: byte for byte
  // the report, output and status of the same run without the set-up.
  const char* report = nullptr;
  int status = 1;
  // Why the set-up may not be possible here (its child then ends with
  // kCannotSetUp), and why the case cannot run in this build at all.
  const char* cannot_set_up_because = nullptr;
  const char* not_here = nullptr;
};

void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

constexpr char kNoNamespace[] =
    "no mount namespace of its own can be made here (it needs root or CAP_SYS_ADMIN)";
#if defined(MEAN_SANITIZE)
constexpr const char* kNoStaticLink =
    "the sanitizer build links the programs dynamically: the loader needs descriptors of its own";
constexpr const char* kNoDeliberateFaults =
    "deliberate faults are the sanitizers' findings in this build";
constexpr const char* kSanitizersNeedProc =
    "without /proc the sanitizers' run-time writes warnings of its own to standard error";
#else
constexpr const char* kNoStaticLink = nullptr;
constexpr const char* kNoDeliberateFaults = nullptr;
constexpr const char* kSanitizersNeedProc = nullptr;
#endif

std::vector<SetUpCase> Cases() {
  const std::vector<std::string> null_read = {"null-read"};
  const char* const no_free_descriptor_not_here =
      UnderEmulation()
          ? "the emulator is linked dynamically: its loader needs descriptors of its own"
          : kNoStaticLink;
  std::vector<SetUpCase> cases = {
      {.name = "NoFreeDescriptorOverflow",
       .binary = MEAN_BINARY,
       .input = "1e400\n",
       .set_up = NoFreeDescriptor,
       .not_here = no_free_descriptor_not_here},
      {.name = "NoFreeDescriptorFault",
       .binary = FAULT_PROBE_BINARY,
       .args = null_read,
       .set_up = NoFreeDescriptor,
       .not_here = no_free_descriptor_not_here != nullptr ? no_free_descriptor_not_here
                                                          : kNoDeliberateFaults},
      {.name = "NoProcOverflow",
       .binary = MEAN_BINARY,
       .input = "1e400\n",
       .set_up = NoProc,
       .cannot_set_up_because = kNoNamespace,
       .not_here = kSanitizersNeedProc},
      {.name = "NoProcFault",
       .binary = FAULT_PROBE_BINARY,
       .args = null_read,
       .set_up = NoProc,
       .cannot_set_up_because = kNoNamespace,
       .not_here = kNoDeliberateFaults != nullptr ? kNoDeliberateFaults : kSanitizersNeedProc},
      {.name = "NoProcPathOf421",
       .binary = MEAN_BINARY,
       .input = "1e400\n",
       .set_up = NoProc,
       .path_length = 421,
       .cannot_set_up_because = kNoNamespace,
       .not_here = kSanitizersNeedProc},
      {.name = "FileSizeLimit",
       .binary = MEAN_BINARY,
       .input = "1\n-1\n\n",
       .set_up = NoFileSize,
       .output = OutputKind::kFile,
       .report = "Exception EInOutError in module mean at XXXXXXXX.\r\nI/O error 223.\r\n\r\n"},
  };
  // The path cut at 260 characters would name "mea", "me", a folder.
  for (const std::size_t length : {std::size_t{260}, std::size_t{261}, std::size_t{262},
                                   std::size_t{421}, std::size_t{4000}}) {
    cases.push_back({.name = "PathOf" + std::to_string(length),
                     .binary = MEAN_BINARY,
                     .input = "1e400\n",
                     .path_length = length});
  }
  const struct {
    const char* name;
    int signal;
    Sender sender;
  } sent[] = {
      {"SegvSentByKill", SIGSEGV, Sender::kKill},
      {"BusSentBySigqueue", SIGBUS, Sender::kSigqueue},
      {"FpeSentByTgkill", SIGFPE, Sender::kTgkill},
      {"IllSentByKill", SIGILL, Sender::kKill},
      // The program passes over only the SIGPIPE and SIGXFSZ of its own
      // failed writes.
      {"PipeSentByKill", SIGPIPE, Sender::kKill},
      {"XfszSentBySigqueue", SIGXFSZ, Sender::kSigqueue},
  };
  for (const auto& s : sent) {
    cases.push_back({.name = s.name,
                     .binary = MEAN_BINARY,
                     .signal = s.signal,
                     .sender = s.sender,
                     .report = "",
                     .status = 128 + s.signal});
  }
  return cases;
}

// A copy of a program under a folder of its own, at a path of exactly the
// length asked for; the folder goes with the object.
class CopyAtPathLength {
 public:
  CopyAtPathLength(const std::string& program, std::size_t length) {
    char folder[] = "/tmp/mean_path_XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    const std::string name = "/" + std::filesystem::path(program).filename().string();
    std::string folders = folder_;
    // Folders of at most 200 characters; none is left with 1 character, which
    // would take 2 with its separator.
    for (std::size_t left = length - folders.size() - name.size(); left > 0;) {
      std::size_t size = std::min<std::size_t>(left - 1, 200);
      if (left - 1 - size == 1) --size;
      folders.push_back('/');
      folders.append(size, 'd');
      left -= size + 1;
    }
    std::filesystem::create_directories(folders);
    path_ = folders + name;
    std::filesystem::copy_file(program, path_);
  }
  ~CopyAtPathLength() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// Runs the program with standard input on a pipe that stays open and
// standard output on a terminal; once the prompt has reached the terminal
// (the program's handlers are in place), sends the signal.
RunResult RunAndSendSignal(const std::vector<std::string>& command, int signal, Sender sender) {
  RunResult result;
  int master = -1;
  int slave = -1;
  int in_pipe[2];
  int err_pipe[2];
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(in_pipe) != 0 ||
      pipe(err_pipe) != 0) {
    return result;
  }
  termios mode{};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(slave, TCSANOW, &mode);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(slave, 1);
    dup2(err_pipe[1], 2);
    SameAddressesNoCore();
    ExecInChild(command);
  }
  close(slave);
  close(in_pipe[0]);
  close(err_pipe[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (result.out.find(kPromptLine) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    char chunk[256];
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) break;
    result.out.append(chunk, static_cast<std::size_t>(n));
  }
  switch (sender) {
    case Sender::kKill:
      kill(pid, signal);
      break;
    case Sender::kSigqueue:
      sigqueue(pid, signal, sigval{.sival_int = 7});
      break;
    case Sender::kTgkill:
      syscall(SYS_tgkill, pid, pid, signal);
      break;
    case Sender::kNone:
      break;
  }
  // The signal is pending before the program can run on; a program that
  // lets it pass sees the end of its input and ends, rather than waiting
  // for ever.
  close(in_pipe[1]);
  char chunk[256];
  for (ssize_t n; (n = read(err_pipe[0], chunk, sizeof chunk)) > 0;) {
    result.err.append(chunk, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(err_pipe[0]);
  close(master);
  return result;
}

class ProcessSetUpTest : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(ProcessSetUpTest, ReportsAsItShould) {
  const SetUpCase& c = GetParam();
  if (c.not_here != nullptr) GTEST_SKIP() << c.not_here;
  if (c.signal != 0) {
    const RunResult r = RunAndSendSignal(ProgramCommand(c.binary, c.args), c.signal, c.sender);
    EXPECT_EQ(r.out, kPromptLine);
    // The emulator says on its own that its program ended by a signal.
    static const std::regex emulator_note("^qemu: uncaught target signal [^\n]*\n");
    const std::string err = UnderEmulation() ? std::regex_replace(r.err, emulator_note, "") : r.err;
    EXPECT_EQ(err, c.report) << "the signal was taken for a fault of the program";
    EXPECT_EQ(r.status, c.status);
    return;
  }
  std::string binary = c.binary;
  std::unique_ptr<CopyAtPathLength> copy;
  if (c.path_length != 0) {
    copy = std::make_unique<CopyAtPathLength>(c.binary, c.path_length);
    ASSERT_EQ(copy->Path().size(), c.path_length) << copy->Path();
    binary = copy->Path();
  }
  const RunResult r =
      RunProgram(binary, c.args, c.input, InputKind::kPipe, c.output, false, c.set_up);
  if (r.status == kCannotSetUp && c.cannot_set_up_because != nullptr) {
    GTEST_SKIP() << c.cannot_set_up_because;
  }
  if (c.report != nullptr) {
    EXPECT_EQ(MaskAddress(r.err), c.report);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, c.status);
    return;
  }
  const RunResult usual =
      RunProgram(c.binary, c.args, c.input, InputKind::kPipe, c.output, false, SameAddressesNoCore);
  ASSERT_EQ(usual.status, 1) << usual.err;
  EXPECT_EQ(r.err, usual.err);
  EXPECT_EQ(r.out, usual.out);
  EXPECT_EQ(r.status, usual.status);
}

INSTANTIATE_TEST_SUITE_P(SetUps, ProcessSetUpTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SetUpCase>& param_info) {
                           return param_info.param.name;
                         });

// The program file removed while the program waits for input: the report
// names the file as the program was started.
TEST(RemovedProgramFileTest, ReportNamesTheFileAsStarted) {
  const CopyAtPathLength copy(MEAN_BINARY, 64);
  ASSERT_FALSE(copy.Path().empty());
  int in_pipe[2];
  int err_pipe[2];
  ASSERT_EQ(pipe(in_pipe), 0);
  ASSERT_EQ(pipe(err_pipe), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(open("/dev/null", O_WRONLY), 1);
    dup2(err_pipe[1], 2);
    SameAddressesNoCore();
    ExecInChild(ProgramCommand(copy.Path()));
  }
  close(in_pipe[0]);
  close(err_pipe[1]);
  const bool waited = WaitUntilAsleep(pid);
  ASSERT_EQ(unlink(copy.Path().c_str()), 0);
  const std::string input = "1e400\n";
  EXPECT_EQ(write(in_pipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in_pipe[1]);
  std::string err;
  char chunk[256];
  for (ssize_t n; (n = read(err_pipe[0], chunk, sizeof chunk)) > 0;) {
    err.append(chunk, static_cast<std::size_t>(n));
  }
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(waited) << "the program never waited for its input";
  EXPECT_EQ(MaskAddress(err),
            "Exception EOverflow in module mean at XXXXXXXX.\r\nFloating point overflow.\r\n\r\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace
