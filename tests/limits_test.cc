// Inputs at the edges of what a pipe brings: a writer that sends one byte at
// a time (every read then takes a single byte), and a line of 10 MiB.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

struct PipedRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs mean with its input written to a pipe in pieces of piece bytes, with
// a pause of pause_us microseconds after each.
PipedRun RunFedInPieces(const std::string& input, std::size_t piece, useconds_t pause_us) {
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    ExecInChild(ProgramCommand(MEAN_BINARY, {}));
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::thread writer([&] {
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t at = 0; at < input.size(); at += piece) {
      const std::size_t n = std::min(piece, input.size() - at);
      if (write(in_pipe[1], input.data() + at, n) != static_cast<ssize_t>(n)) break;
      if (pause_us > 0) usleep(pause_us);
    }
    close(in_pipe[1]);
  });
  PipedRun run;
  pollfd watch[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0 && poll(watch, 2, 30000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (watch[i].fd < 0 || watch[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(watch[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(chunk, static_cast<std::size_t>(n));
      } else {
        watch[i].fd = -1;
        --open_count;
      }
    }
  }
  writer.join();
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(LimitsTest, AWriterThatSendsOneByteAtATime) {
  // Tokens, blanks and line ends all arrive split across reads of one byte.
  const PipedRun run = RunFedInPieces("  12.5 x\r\n7e0\n1e\n-1\n\n", 1, 300);
  EXPECT_EQ(run.out, kPromptLine + ResultLine("    9.75", "2"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST(LimitsTest, ALineOf10MiBIsPassedOverLikeAnyOther) {
  // The long line's first token is invalid; its other bytes are skipped.
  const std::string input = "7" + std::string(10 << 20, 'x') + " 5\n3\n" +
                            std::string(10 << 20, ' ') + "4" + std::string(10 << 20, ' ') +
                            "\n-1\n\n";
  const PipedRun run = RunFedInPieces(input, 65536, 0);
  EXPECT_EQ(run.out, kPromptLine + ResultLine("    3.50", "2"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
