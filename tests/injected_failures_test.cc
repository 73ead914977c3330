// Failures of real system calls, injected into the running program by
// strace: each read and each write of a typical run fails in turn, with each
// error a device can give.  The run must end (no hang), with the exit
// status, the report and the output written before the failure that the
// failure calls for; interrupted and would-block calls are retried.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// How the program is connected.
enum class Connection { kPipeInFileOut, kFileInPipeOut, kTerminal };

const char* NameOf(Connection setup) {
  switch (setup) {
    case Connection::kPipeInFileOut:
      return "pipe in, file out";
    case Connection::kFileInPipeOut:
      return "file in, pipe out";
    case Connection::kTerminal:
      return "terminal";
  }
  return "";
}

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
  bool hung = false;
};

std::string TempFile(const std::string& contents) {
  char path[] = "/tmp/mean_inject_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
    close(fd);
    return "";
  }
  close(fd);
  return path;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs argv with the input and output connected as setup says; a run that
// has not ended after 20 seconds is killed and marked as hung.
Outcome RunConnected(Connection setup, const std::vector<std::string>& argv,
                     const std::string& input) {
  Outcome outcome;
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return outcome;
  int in_fd = -1;
  int out_fd = -1;
  int read_fd = -1;  // where the parent reads standard output from
  std::string in_path;
  std::string out_path;
  int master = -1;
  switch (setup) {
    case Connection::kPipeInFileOut: {
      // The whole input waits in the pipe before the program starts, so each
      // read takes as much as it asks for.
      int in_pipe[2];
      if (pipe(in_pipe) != 0) return outcome;
      if (write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        return outcome;
      }
      close(in_pipe[1]);
      in_fd = in_pipe[0];
      out_path = TempFile("");
      out_fd = open(out_path.c_str(), O_WRONLY | O_TRUNC);
      break;
    }
    case Connection::kFileInPipeOut: {
      in_path = TempFile(input);
      in_fd = open(in_path.c_str(), O_RDONLY);
      int out_pipe[2];
      if (pipe(out_pipe) != 0) return outcome;
      out_fd = out_pipe[1];
      read_fd = out_pipe[0];
      break;
    }
    case Connection::kTerminal: {
      master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return outcome;
      const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
      if (slave < 0) return outcome;
      // Lines as typed, no echo, and the program's bytes as written.
      termios mode{};
      tcgetattr(slave, &mode);
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
      mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(slave, TCSANOW, &mode);
      in_fd = slave;
      out_fd = slave;
      read_fd = master;
      break;
    }
  }

  const pid_t pid = fork();
  if (pid == 0) {
    if (setup == Connection::kTerminal) {
      setsid();
      ioctl(in_fd, TIOCSCTTY, 0);
    }
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_pipe[1], 2);
    ExecInChild(argv);
  }
  close(err_pipe[1]);
  close(in_fd);
  if (out_fd != in_fd) close(out_fd);
  if (setup == Connection::kTerminal) {
    // Typed all at once: the terminal hands the program one line per read.
    if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      outcome.hung = true;
    }
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<pollfd> watch = {{err_pipe[0], POLLIN, 0}};
  if (read_fd >= 0) watch.push_back({read_fd, POLLIN, 0});
  std::size_t open_count = watch.size();
  int status = 0;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      outcome.hung = true;
      break;
    }
    if (open_count > 0) {
      if (poll(watch.data(), watch.size(), static_cast<int>(left < 100 ? left : 100)) < 0) continue;
      for (std::size_t i = 0; i < watch.size(); ++i) {
        if (watch[i].fd < 0 || watch[i].revents == 0) continue;
        char chunk[4096];
        const ssize_t n = read(watch[i].fd, chunk, sizeof chunk);
        if (n > 0) {
          (i == 0 ? outcome.err : outcome.out).append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
          watch[i].fd = -1;  // the end: a pty master gives EIO once the program has gone
          --open_count;
        }
      }
    } else {
      usleep(1000);
    }
    // The terminal's master stays open after the program has ended.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      for (pollfd& p : watch) {
        if (p.fd < 0) continue;
        fcntl(p.fd, F_SETFL, O_NONBLOCK);
        char chunk[4096];
        for (ssize_t n; (n = read(p.fd, chunk, sizeof chunk)) > 0;) {
          (p.fd == err_pipe[0] ? outcome.err : outcome.out)
              .append(chunk, static_cast<std::size_t>(n));
        }
      }
    }
  }
  close(err_pipe[0]);
  if (read_fd >= 0) close(read_fd);
  if (!outcome.hung)
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!out_path.empty()) {
    outcome.out = ReadFileText(out_path);
    unlink(out_path.c_str());
  }
  if (!in_path.empty()) unlink(in_path.c_str());
  return outcome;
}

// The typical runs.  On a pipe or a file every read takes 128 bytes, and
// the input is laid out so that each read begins a line: 32 values of 1.5 in
// two reads, the ending -1 in the third, the final pause's empty line in the
// fourth.  A terminal hands over one line per read.  The values before the
// read that fails count; the output lines are the prompt and the result.
struct TypicalRun {
  std::string input;
  int reads;
  int writes;
  // The result line when the input ends (broken pipe) at read n, from 1.
  std::vector<std::string> result_ending_at;
};

TypicalRun TypicalRunFor(Connection setup) {
  if (setup == Connection::kTerminal) {
    return {"12.5\n7\n-1\n\n",
            4,
            2,
            {ResultLine("    0.00", "0"), ResultLine("   12.50", "1"), ResultLine("    9.75", "2"),
             ResultLine("    9.75", "2")}};
  }
  std::string input;
  for (int i = 0; i < 32; ++i) input += "1.5    \n";
  input += "-1" + std::string(125, ' ') + "\n";
  input += "\n";
  return {input,
          4,
          1,
          {ResultLine("    0.00", "0"), ResultLine("    1.50", "16"), ResultLine("    1.50", "32"),
           ResultLine("    1.50", "32")}};
}

std::string IoReport(int code) {
  return "Exception EInOutError in module mean at XXXXXXXX.\r\nI/O error " + std::to_string(code) +
         ".\r\n\r\n";
}

// An error to inject and the system code the program must report for it;
// 0: the call is retried and the run goes on as if nothing had happened.
struct InjectedError {
  const char* name;
  int read_code;
  int write_code;
};
constexpr InjectedError kErrors[] = {
    {"EIO", 1117, 1117}, {"ENOSPC", 112, 112}, {"EPIPE", 109, 232},
    {"EBADF", 6, 6},     {"EINTR", 0, 0},      {"EAGAIN", 0, 0},
};

TEST(InjectedFailuresTest, EachReadAndWriteOfATypicalRunFailsInTurn) {
  const std::string strace = FindStrace();
  if (const std::string why = StraceCannotTraceBecause(strace, true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string prompt = kPromptLine;
  for (const Connection setup :
       {Connection::kPipeInFileOut, Connection::kFileInPipeOut, Connection::kTerminal}) {
    const TypicalRun typical = TypicalRunFor(setup);
    const std::string clean_out = prompt + typical.result_ending_at.back();

    // The run without failures, and its reads and writes as strace sees them.
    const std::string trace_path = TempFile("");
    const Outcome clean = RunConnected(
        setup, {strace, "-f", "-qq", "-o", trace_path, "-e", "trace=read,write", MEAN_BINARY},
        typical.input);
    std::ifstream trace(trace_path);
    int reads = 0;
    int writes = 0;
    for (std::string line; std::getline(trace, line);) {
      if (line.find("read(") != std::string::npos) ++reads;
      if (line.find("write(") != std::string::npos) ++writes;
    }
    unlink(trace_path.c_str());
    if (reads == 0) GTEST_SKIP() << "strace cannot trace here: " << clean.err;
    ASSERT_EQ(clean.status, 0) << NameOf(setup) << ": " << clean.err;
    ASSERT_EQ(clean.out, clean_out) << NameOf(setup);
    // A regular file is read ahead in large blocks: its reads do not follow
    // the lines, so only what holds for any read is checked there.
    const bool read_ahead = setup == Connection::kFileInPipeOut;
    if (!read_ahead) {
      ASSERT_EQ(reads, typical.reads) << NameOf(setup) << ": the layout of the typical run";
    }
    ASSERT_EQ(writes, typical.writes) << NameOf(setup);

    for (const InjectedError& error : kErrors) {
      for (const bool reading : {true, false}) {
        const int calls = reading ? reads : typical.writes;
        for (int n = 1; n <= calls; ++n) {
          const std::string injection = std::string(reading ? "read" : "write") +
                                        ":error=" + error.name + ":when=" + std::to_string(n);
          SCOPED_TRACE(std::string(NameOf(setup)) + ", " + injection);
          const Outcome r = RunConnected(
              setup,
              {strace, "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + injection, MEAN_BINARY},
              typical.input);
          ASSERT_FALSE(r.hung) << "the run did not end";
          const int code = reading ? error.read_code : error.write_code;
          std::string out;
          int status = 1;
          std::string err;
          if (code == 0) {
            // Retried: nothing changes.
            out = clean_out;
            status = 0;
          } else if (reading && code == 109) {
            // A broken pipe is the end of the input: the entry ends there.
            out = prompt + typical.result_ending_at[static_cast<std::size_t>(n - 1)];
            status = 0;
          } else if (reading) {
            // The result line is written once the entry has ended (the last
            // read is the final pause).
            out = n == calls ? clean_out : prompt;
            err = IoReport(code);
          } else {
            // On a terminal each line is a write of its own; elsewhere both
            // go out in one write at the end, and are lost with it.
            out = setup == Connection::kTerminal && n == 2 ? prompt : "";
            err = IoReport(code);
          }
          if (reading && read_ahead && code != 0) {
            // A failure reports the code and keeps what was written before
            // it.  A failed read ahead is made again as a plain read, so the
            // run goes on whole; the end of the input ends the entry early.
            if (r.status == 1) {
              EXPECT_EQ(MaskAddress(r.err), IoReport(code));
              EXPECT_EQ(clean_out.compare(0, r.out.size(), r.out), 0) << r.out;
              EXPECT_GE(r.out.size(), prompt.size());
            } else {
              EXPECT_EQ(r.status, 0);
              EXPECT_EQ(r.err, "");
              if (code == 109) {
                EXPECT_EQ(r.out.compare(0, prompt.size(), prompt), 0) << r.out;
              } else {
                EXPECT_EQ(r.out, clean_out);
              }
            }
            continue;
          }
          EXPECT_EQ(r.status, status);
          EXPECT_EQ(r.out, out);
          EXPECT_EQ(MaskAddress(r.err), err);
        }
      }
    }
  }
}

// Counts the reads of a clean run as strace sees them, and its output.
struct CleanRun {
  Outcome outcome;
  int reads = 0;
};

CleanRun TraceReads(const std::string& strace, Connection setup, const std::string& input) {
  CleanRun clean;
  char trace_path[] = "/tmp/mean_trace_XXXXXX";
  const int fd = mkstemp(trace_path);
  if (fd < 0) return clean;
  close(fd);
  clean.outcome = RunConnected(
      setup, {strace, "-f", "-qq", "-o", trace_path, "-e", "trace=read", MEAN_BINARY}, input);
  std::ifstream trace(trace_path);
  for (std::string line; std::getline(trace, line);) {
    if (line.find("read(") != std::string::npos) ++clean.reads;
  }
  unlink(trace_path);
  return clean;
}

std::string Lines(const std::string& line, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += line;
  return lines;
}

// Inputs whose block ends (every 128 bytes) fall inside tokens, inside the
// rest of lines, or inside short lines; each ends with -1 and the final
// pause's line in its last block, so that every read belongs to the entry.
struct Layout {
  const char* name;
  std::string input;
};
const Layout kLayouts[] = {
    {"tokens across block ends", Lines("12345678\n", 60) + "-1\n\n"},
    {"line rests across block ends", Lines("7 " + std::string(72, 'y') + "\n", 8) + "-1\n\n"},
    {"short lines", Lines("12.5\n", 100) + "-1\n\n"},
};

// A read that fails ends the run with its report, wherever it falls in a
// line: nothing read before it in the line, and nothing after it, counts.
// On a pipe every failure is reported.  A regular file is read ahead, and a
// large read that fails is made again as a small one, which takes over: a
// single failure is passed over whole, and two failures in a row are
// reported.
TEST(InjectedFailuresTest, AFailedReadAnywhereInALineEndsTheRun) {
  const std::string strace = FindStrace();
  if (const std::string why = StraceCannotTraceBecause(strace, true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string prompt = kPromptLine;
  const struct {
    const char* name;
    int code;
  } errors[] = {{"EIO", 1117}, {"EBADF", 6}};
  for (const Layout& layout : kLayouts) {
    for (const Connection setup : {Connection::kPipeInFileOut, Connection::kFileInPipeOut}) {
      const CleanRun clean = TraceReads(strace, setup, layout.input);
      if (clean.reads == 0) GTEST_SKIP() << "strace cannot trace here: " << clean.outcome.err;
      ASSERT_EQ(clean.outcome.status, 0) << layout.name << ": " << clean.outcome.err;
      ASSERT_EQ(clean.outcome.out.compare(0, prompt.size(), prompt), 0);
      const bool read_ahead = setup == Connection::kFileInPipeOut;
      for (const auto& error : errors) {
        for (int n = 1; n <= clean.reads; ++n) {
          for (const bool twice : {false, true}) {
            if (twice && !read_ahead) continue;
            const std::string when =
                std::to_string(n) + (twice ? ".." + std::to_string(n + 1) : "");
            const std::string injection = std::string("read:error=") + error.name + ":when=" + when;
            SCOPED_TRACE(std::string(layout.name) + ", " + NameOf(setup) + ", " + injection);
            const Outcome r = RunConnected(
                setup,
                {strace, "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + injection, MEAN_BINARY},
                layout.input);
            ASSERT_FALSE(r.hung) << "the run did not end";
            if (read_ahead && !twice) {
              EXPECT_EQ(r.status, 0);
              EXPECT_EQ(r.out, clean.outcome.out);
              EXPECT_EQ(r.err, "");
              continue;
            }
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, prompt) << "no result line after a failed read";
            EXPECT_EQ(MaskAddress(r.err), IoReport(error.code));
          }
        }
      }
    }
  }
}

// What the program does on its own when a step fails, instead of passing
// the failure on: a regular file read ahead has its offset put back for the
// stream's own read after a read ahead that fails, and a descriptor that
// would block is waited for.  When the put-back or the wait fails too, the
// run ends with that failure's report, after the prompt: going on from
// another offset would lose bytes without a word, and trying the transfer
// again at once would spin.
TEST(InjectedFailuresTest, AFailedPutBackOrWaitEndsTheRun) {
  const std::string strace = FindStrace();
  if (const std::string why = StraceCannotTraceBecause(strace, true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string prompt = kPromptLine;
  const std::string typical = TypicalRunFor(Connection::kPipeInFileOut).input;
  // Every read would block, and every wait fails.  The 64-bit ARM system has
  // no poll call of its own: its C library calls ppoll.
  const std::vector<std::string> waits_fail = {"read:error=EAGAIN", "poll,ppoll:error=ENOMEM"};
  const struct {
    const char* name;
    Connection setup;
    std::vector<std::string> injections;
    std::string input;
    std::string out;  // what reaches standard output
    int code;
  } cases[] = {
      // The first lseek asks where the file stands, the second puts it back
      // after the second read, which fails.  A 32-bit x86 program makes the
      // call as _llseek.
      {"the put-back after a failed read ahead",
       Connection::kFileInPipeOut,
       {"read:error=EIO:when=2", "lseek,_llseek:error=EIO:when=2"},
       "1\n2\n3",
       prompt,
       1117},
      {"the wait for a pipe to read", Connection::kPipeInFileOut, waits_fail, typical, prompt, 8},
      {"the wait for a file to read", Connection::kFileInPipeOut, waits_fail, typical, prompt, 8},
      // The output goes in one write at the end, and is lost with it.
      {"the wait for a file to write",
       Connection::kPipeInFileOut,
       {"write:error=EAGAIN:when=1", "poll,ppoll:error=ENOMEM"},
       typical,
       "",
       8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> command = {strace, "-f", "-qq", "-o", "/dev/null"};
    for (const std::string& injection : c.injections) {
      command.insert(command.end(), {"-e", "inject=" + injection});
    }
    command.push_back(MEAN_BINARY);
    const Outcome r = RunConnected(c.setup, command, c.input);
    EXPECT_FALSE(r.hung) << "the run did not end";
    if (r.hung) continue;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(MaskAddress(r.err), IoReport(c.code));
  }
}

TEST(InjectedFailuresTest, AWriteThatTakesNothingFailsInsteadOfLoopingForever) {
  const std::string strace = FindStrace();
  if (const std::string why = StraceCannotTraceBecause(strace, true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const TypicalRun typical = TypicalRunFor(Connection::kPipeInFileOut);
  // The device takes nothing of the output once: the write fails as on a
  // full device, rather than being tried again.
  const Outcome once = RunConnected(
      Connection::kPipeInFileOut,
      {strace, "-f", "-qq", "-o", "/dev/null", "-e", "inject=write:retval=0:when=1", MEAN_BINARY},
      typical.input);
  ASSERT_FALSE(once.hung);
  EXPECT_EQ(once.status, 1);
  EXPECT_EQ(once.out, "");
  EXPECT_EQ(MaskAddress(once.err), IoReport(112));
  // A device that never takes anything (standard error included, so the
  // report is lost too) still ends the run, as a failure.
  const Outcome always = RunConnected(
      Connection::kPipeInFileOut,
      {strace, "-f", "-qq", "-o", "/dev/null", "-e", "inject=write:retval=0:when=1+", MEAN_BINARY},
      typical.input);
  ASSERT_FALSE(always.hung) << "the write loops on a device that takes nothing";
  EXPECT_EQ(always.status, 1);
  EXPECT_EQ(always.out, "");
}

}  // namespace
