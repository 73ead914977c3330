/*
 * Runs a built program as a child process, feeds its input and collects its output and exit
 * status; it also fills padded buffers for scan tests and compares reals bit for bit. RunProgram
 * opens the pipes, files or socket, forks, and wires descriptors 0 to 2 in the child before
 * ExecInChild replaces it. The parent meanwhile feeds and drains the pipes, then reaps the child.
 * The order of closes matters, because reading a pipe ends only when every copy of its write end
 * is closed.
 */
#include "tests/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starting the built programs as processes: POSIX systems only.
#if !defined(_WIN32)

void PrintTo(OutputKind kind, std::ostream* os) {
  switch (kind) {
    case OutputKind::kPipe:
      *os << "pipe";
      return;
    case OutputKind::kFile:
      *os << "file";
      return;
    case OutputKind::kDevNull:
      *os << "devnull";
      return;
    case OutputKind::kDevFull:
      *os << "devfull";
      return;
    case OutputKind::kClosed:
      *os << "closed";
      return;
    case OutputKind::kGonePipe:
      *os << "gonepipe";
      return;
  }
}

namespace {

// Reads until end of file. An interrupted read is retried; another error ends the loop like an end
// of file, and what was read so far is returned. The descriptor stays open for the caller to
// close.
std::string ReadAll(int fd) {
  std::string data;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  return data;
}

std::string TempPath() {
  // A writable array, because mkstemp puts the chosen name over the X's. It also creates the file,
  // which reserves the name; the caller must unlink it.
  char path[] = "/tmp/mean_test_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return path;
}

}  // namespace

#ifndef MEAN_EMULATOR
#define MEAN_EMULATOR ""
#endif

std::vector<std::string> EmulatorCommand() {
  std::vector<std::string> words;
  std::istringstream command(MEAN_EMULATOR);
  // Splits at white space only, with no quoting: "emu -L /lib" gives three words, and a path with
  // a blank in it would be cut in two.
  for (std::string word; command >> word;) words.push_back(word);
  return words;
}

std::vector<std::string> ProgramCommand(const std::string& binary,
                                        const std::vector<std::string>& args) {
  std::vector<std::string> command = EmulatorCommand();
  command.push_back(binary);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (access((dir + "/strace").c_str(), X_OK) == 0) return dir + "/strace";
  }
  return "";
}

std::string StraceCannotTraceBecause(const std::string& strace, bool all_calls_own) {
  if (strace.empty()) return "strace is not installed";
  if (UnderEmulation()) return "strace would see the emulator's system calls, not the program's";
  if (all_calls_own && !kOwnCallsOnly)
    return "the sanitizers' run-time makes system calls of its own";
  return "";
}

void ExecInChild(const std::vector<std::string>& command) {
  // Drops what the child inherited or opened only to duplicate, so the program starts with the
  // standard handles alone.
  for (int fd = 3; fd < 256; ++fd) close(fd);
  std::vector<char*> argv;
  // The pointers lead into the strings of command, which must stay unchanged until execvp.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // _exit rather than exit: the child must not run the parent's exit handlers or flush its copied
  // output buffers a second time.
  _exit(127);
}

bool WaitUntilAsleep(pid_t pid) {
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  // Asleep in three looks in a row, 20 ms apart: not a passing wait of the
  // emulator's own.
  int asleep = 0;
  for (int look = 0; look < 1000 && asleep < 3; ++look) {
    std::ifstream stat(stat_path);
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const std::size_t name_end = line.rfind(") ");
    // A process that has gone leaves no line to read, so the search fails here.
    if (name_end == std::string::npos) return false;
    // In "42 (a b) S 1" the last ") " is at index 7, so the state is at index 9. Any state but S
    // starts the count again.
    asleep = line[name_end + 2] == 'S' ? asleep + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return asleep == 3;
}

RunResult RunProgram(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& input, InputKind input_kind, OutputKind output_kind,
                     bool close_stderr, ChildSetUp set_up) {
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if (pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  std::string in_path;
  std::string out_path;
  if (input_kind == InputKind::kPipe && pipe(in_pipe) != 0) throw std::runtime_error("pipe");
  int reset_socket = -1;
  if (input_kind == InputKind::kResetSocket) {
    // The peer sends the input and leaves a byte of its own unread: when it
    // closes, the reader gets its bytes, and then the reset of the
    // connection instead of an end.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) throw std::runtime_error("socketpair");
    // Nothing reads yet, so the input must fit in the socket's buffer, or this write would wait
    // for ever.
    if (write(ends[0], input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
        write(ends[1], "x", 1) != 1) {
      throw std::runtime_error("write failed");
    }
    close(ends[0]);
    reset_socket = ends[1];
  }
  if (input_kind == InputKind::kFile) {
    in_path = TempPath();
    const int fd = open(in_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      throw std::runtime_error("write failed");
    }
    close(fd);
  }
  if ((output_kind == OutputKind::kPipe || output_kind == OutputKind::kGonePipe) &&
      pipe(out_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (output_kind == OutputKind::kFile) out_path = TempPath();
  if (output_kind == OutputKind::kGonePipe) {
    // Closed before the fork, so no process holds a read end and the program's first write already
    // finds the pipe broken.
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  const std::vector<std::string> command = ProgramCommand(binary, args);
  const pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec, and the feeder of an earlier run ignores
    // SIGPIPE for the whole test process. The program must start with the default action.
    signal(SIGPIPE, SIG_DFL);
    switch (input_kind) {
      case InputKind::kPipe:
        dup2(in_pipe[0], 0);
        close(in_pipe[0]);
        close(in_pipe[1]);
        break;
      case InputKind::kFile:
        dup2(open(in_path.c_str(), O_RDONLY), 0);
        break;
      case InputKind::kClosed:
        close(0);
        break;
      case InputKind::kResetSocket:
        dup2(reset_socket, 0);
        break;
    }
    switch (output_kind) {
      case OutputKind::kPipe:
        dup2(out_pipe[1], 1);
        close(out_pipe[0]);
        close(out_pipe[1]);
        break;
      case OutputKind::kGonePipe:
        dup2(out_pipe[1], 1);
        close(out_pipe[1]);
        break;
      case OutputKind::kFile:
        dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        break;
      case OutputKind::kDevNull:
        dup2(open("/dev/null", O_WRONLY), 1);
        break;
      case OutputKind::kDevFull:
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
      case OutputKind::kClosed:
        close(1);
        break;
    }
    dup2(err_pipe[1], 2);
    close(err_pipe[0]);
    close(err_pipe[1]);
    if (close_stderr) close(2);
    // Runs after the redirections, so limits set here do not hinder them.
    if (set_up != nullptr) set_up();
    ExecInChild(command);
  }
  if (reset_socket >= 0) close(reset_socket);

  // The parent's own copies of the write ends must go, or the reads below would never see an end.
  close(err_pipe[1]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  std::thread feeder;
  if (input_kind == InputKind::kPipe) {
    close(in_pipe[0]);
    // Feeding from a thread lets the parent read at the same time. With input and output both
    // larger than a pipe holds, a single thread would block writing while the program blocks on
    // its own output.
    feeder = std::thread([fd = in_pipe[1], &input] {
      // A program that stops reading early then makes write fail, which ends the loop, instead of
      // killing the tests.
      signal(SIGPIPE, SIG_IGN);
      std::size_t done = 0;
      while (done < input.size()) {
        const ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      // Closing the last write end is what gives the program its end of input.
      close(fd);
    });
  }
  RunResult result;
  std::thread out_reader;
  // Both outputs are drained at once: a program stuck on a full output pipe would never close its
  // standard error.
  if (out_pipe[0] >= 0) out_reader = std::thread([&] { result.out = ReadAll(out_pipe[0]); });
  result.err = ReadAll(err_pipe[0]);
  if (out_reader.joinable()) out_reader.join();
  if (feeder.joinable()) feeder.join();
  close(err_pipe[0]);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit status 3 gives 3; death by SIGKILL, signal 9, gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (output_kind == OutputKind::kFile) {
    const int fd = open(out_path.c_str(), O_RDONLY);
    result.out = ReadAll(fd);
    close(fd);
    unlink(out_path.c_str());
  }
  if (!in_path.empty()) unlink(in_path.c_str());
  return result;
}

#endif  // !defined(_WIN32)

void TextInPaddedBytes::Put(const std::string& text) {
  const auto size = static_cast<std::int32_t>(text.size());
  // Checked before anything is copied: 256 bytes still fit, 257 throw.
  if (size > kCapacity) throw std::length_error("a text beyond the padded bytes");
  std::memcpy(bytes_.Data(), text.data(), text.size());
  bytes_.PlaceBound(size);
  // For "12 " the bound is at index 3 and the sevens start at 4. A scan that ran past the bound
  // would take them as digits and give a wrong result, and they also cover leftovers of a longer
  // text put before.
  for (std::int32_t i = size + 1; i <= kCapacity + TPaddedBytes<kCapacity>::kRoomAfter; ++i) {
    bytes_.Data()[i] = '7';
  }
}

std::string ResultLine(const std::string& mean_field, const std::string& count) {
  return "ari. prumer je " + mean_field + " z " + count + " hodnot\r\n";
}

std::string MaskAddress(const std::string& report) {
  // Needs at least eight upper-case digits, then a full stop and CR LF. A longer address also
  // becomes eight X's, and only the first match is replaced.
  static const std::regex address(" at [0-9A-F]{8,}\\.\r\n");
  return std::regex_replace(report, address, " at XXXXXXXX.\r\n",
                            std::regex_constants::format_first_only);
}

std::string Describe(Extended value) {
  const ExtendedBits bits = BitsOf(value);
  char text[64];
  // The hexadecimal part is exact; the decimal part goes through a double, so two reals that
  // differ may show the same value there.
  std::snprintf(text, sizeof text, "%04X:%016llX (%.21g)", static_cast<unsigned>(bits.SignExponent),
                static_cast<unsigned long long>(bits.Significand), ToDouble(value));
  return text;
}

::testing::AssertionResult SameBits(Extended expected, Extended actual) {
  // Compares bits, not values: == would also call a NaN different from itself.
  if (BitsOf(expected) == BitsOf(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected " << Describe(expected) << ", got " << Describe(actual);
}
