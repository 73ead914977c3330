// The POSIX backend: its table from error numbers to system error codes,
// reads and writes that a signal interrupts or that a non-blocking
// descriptor makes wait, and the reads made in line and which handle gets
// them.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/posix_errors.h"

namespace {

struct ErrorCase {
  int host_error;
  bool writing;
  std::int32_t code;
};

TEST(SystemErrorCodeTest, MapsEachErrorNumber) {
  for (const ErrorCase c : {
           ErrorCase{ENOENT, false, 2},      ErrorCase{ENOTDIR, false, 3},
           ErrorCase{EMFILE, false, 4},      ErrorCase{ENFILE, false, 4},
           ErrorCase{EACCES, true, 5},       ErrorCase{EPERM, true, 5},
           ErrorCase{EROFS, true, 5},        ErrorCase{EBADF, false, 6},
           ErrorCase{ENOMEM, false, 8},      ErrorCase{EISDIR, false, 1},
           ErrorCase{EINVAL, false, 87},     ErrorCase{ENOSPC, true, 112},
           ErrorCase{EDQUOT, true, 112},     ErrorCase{EFBIG, true, 223},
           ErrorCase{EPIPE, true, 232},      ErrorCase{EPIPE, false, 109},
           ErrorCase{ECONNRESET, false, 64}, ErrorCase{EIO, false, 1117},
           ErrorCase{EIO, true, 1117},       ErrorCase{ENXIO, false, 31},
           ErrorCase{0, false, 31},
       }) {
    SCOPED_TRACE(::testing::Message()
                 << "errno " << c.host_error << (c.writing ? " write" : " read"));
    EXPECT_EQ(platform::SystemErrorCode(c.host_error, c.writing), c.code);
  }
}

// A pipe whose descriptors are closed at the end of the test.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
};

// A platform that counts the reads that reach its ReadFile.
class CountedReads final : public platform::Platform {
 public:
  platform::Handle GetStdHandle(platform::StdHandle) override { return platform::kInvalidHandle; }
  platform::FileType GetFileType(platform::Handle) override { return platform::FileType::kUnknown; }
  void CloseHandle(platform::Handle) override {}
  std::int32_t ReadFile(platform::Handle, void*, std::int32_t, std::int32_t* delivered) override {
    ++read_file_calls;
    *delivered = 0;
    return 0;
  }
  std::int32_t WriteFile(platform::Handle, const void*, std::int32_t) override { return 0; }
  int read_file_calls = 0;
};

// The two ways a descriptor is read: the backend's ReadFile, and Read of a
// descriptor that the reader reads itself.  Both must behave alike.
using ReadEntry = std::int32_t (*)(int fd, char* buffer, std::int32_t count,
                                   std::int32_t* delivered);
struct ReadWay {
  const char* name;
  ReadEntry read;
};
const ReadWay kReadWays[] = {
    {"ReadFile",
     [](int fd, char* buffer, std::int32_t count, std::int32_t* delivered) {
       return platform::HostPlatform().ReadFile(fd, buffer, count, delivered);
     }},
    {"ReadDescriptor",
     [](int fd, char* buffer, std::int32_t count, std::int32_t* delivered) {
       CountedReads counted;
       const std::int32_t error = counted.Read(fd, true, buffer, count, delivered);
       EXPECT_EQ(counted.read_file_calls, 0);
       return error;
     }},
};

// Read of a descriptor that the reader reads itself takes its bytes, its end
// and its failures from the system itself; any other handle goes to
// ReadFile.
TEST(PosixTransferTest, ReadOfADescriptorTakesTheSystemsBytesEndAndFailures) {
  Pipe p;
  ASSERT_GE(p.read_end, 0);
  ASSERT_EQ(write(p.write_end, "7\n", 2), 2);
  CountedReads counted;
  char buffer[128];
  std::int32_t delivered = -1;
  EXPECT_EQ(counted.Read(p.read_end, true, buffer, sizeof buffer, &delivered), 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(delivered)), "7\n");

  close(p.write_end);
  p.write_end = -1;
  EXPECT_EQ(counted.Read(p.read_end, true, buffer, sizeof buffer, &delivered), 0);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(counted.read_file_calls, 0);

  EXPECT_EQ(counted.Read(p.read_end, false, buffer, sizeof buffer, &delivered), 0);
  EXPECT_EQ(counted.read_file_calls, 1);

  // A descriptor that cannot be read: its failure, with nothing delivered.
  Pipe q;
  ASSERT_GE(q.write_end, 0);
  delivered = -1;
  EXPECT_EQ(counted.Read(q.write_end, true, buffer, sizeof buffer, &delivered),
            platform::kErrorInvalidHandle);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(counted.read_file_calls, 1);
}

// What the backend answers, when standard input opens, about the reader
// reading the descriptor itself: yes for a pipe, no for a regular file (read
// ahead through ReadFile).
// Asked in a child whose standard input is the descriptor, since the
// backend settles the kind of standard input once per process.
bool ReadsStandardInputItself(int descriptor) {
  const pid_t child = fork();
  if (child == 0) {
    dup2(descriptor, STDIN_FILENO);
    _exit(platform::HostPlatform().ReadsDescriptor(STDIN_FILENO) ? 10 : 20);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(WEXITSTATUS(status) == 10 || WEXITSTATUS(status) == 20) << WEXITSTATUS(status);
  return WEXITSTATUS(status) == 10;
}

TEST(PosixTransferTest, StandardInputIsReadByTheReaderUnlessItIsARegularFile) {
  Pipe p;
  ASSERT_GE(p.read_end, 0);
  EXPECT_TRUE(ReadsStandardInputItself(p.read_end));

  char path[] = "/tmp/mean_descriptor_XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  unlink(path);
  EXPECT_FALSE(ReadsStandardInputItself(file));
  close(file);

  EXPECT_FALSE(platform::HostPlatform().ReadsDescriptor(p.read_end)) << "only standard input";
}

std::atomic<int> signals_caught{0};
void CountSignal(int) { signals_caught.fetch_add(1); }

// A signal that arrives while a read waits: the read is asked again, and
// the bytes that come afterwards are delivered.
TEST(PosixTransferTest, ReadInterruptedBySignalIsAskedAgain) {
  struct sigaction action {};
  action.sa_handler = CountSignal;  // no SA_RESTART: the read returns EINTR
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  for (const ReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    signals_caught = 0;
    Pipe p;
    ASSERT_GE(p.read_end, 0);
    char buffer[128];
    std::int32_t delivered = -1;
    std::int32_t error = -1;
    std::thread reader([&] { error = way.read(p.read_end, buffer, sizeof buffer, &delivered); });
    // Interrupt the blocked read a few times, then give it its bytes.
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pthread_kill(reader.native_handle(), SIGUSR1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(p.write_end, "42\n", 3), 3);
    reader.join();

    EXPECT_EQ(signals_caught.load(), 3);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(delivered)), "42\n");
  }
  sigaction(SIGUSR1, &previous, nullptr);
}

// A non-blocking pipe whose writer sends one byte now and then: each read
// waits for its bytes instead of failing with EAGAIN.
TEST(PosixTransferTest, NonBlockingReadWaitsForSlowWriter) {
  for (const ReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    Pipe p;
    ASSERT_GE(p.read_end, 0);
    ASSERT_EQ(fcntl(p.read_end, F_SETFL, fcntl(p.read_end, F_GETFL) | O_NONBLOCK), 0);
    const std::string sent = "1.5\n";
    std::thread writer([&] {
      for (const char c : sent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (write(p.write_end, &c, 1) != 1) return;
      }
      close(p.write_end);
      p.write_end = -1;
    });
    std::string received;
    for (;;) {
      char buffer[128];
      std::int32_t delivered = -1;
      const std::int32_t error = way.read(p.read_end, buffer, sizeof buffer, &delivered);
      ASSERT_EQ(error, 0);
      if (delivered == 0) break;
      received.append(buffer, static_cast<std::size_t>(delivered));
    }
    writer.join();
    EXPECT_EQ(received, sent);
  }
}

// A full non-blocking pipe with a slow reader: the write waits until every
// byte has been taken.
TEST(PosixTransferTest, NonBlockingWriteWaitsForSlowReader) {
  Pipe p;
  ASSERT_GE(p.read_end, 0);
  ASSERT_EQ(fcntl(p.write_end, F_SETFL, fcntl(p.write_end, F_GETFL) | O_NONBLOCK), 0);
  const std::string bytes(256 * 1024, 'x');  // more than a pipe holds
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const ssize_t n = read(p.read_end, chunk, sizeof chunk);
      if (n <= 0) return;
      received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  const std::int32_t error = platform::HostPlatform().WriteFile(
      p.write_end, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  close(p.write_end);
  p.write_end = -1;
  reader.join();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(received.size(), bytes.size());
}

}  // namespace
