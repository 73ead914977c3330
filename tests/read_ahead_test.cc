// What another process sees of standard input after a run: on a regular
// file the offset the run leaves, on a pipe the bytes left in it.  Both must
// be exactly what reads of 128 bytes leave, whichever way the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

constexpr std::size_t kReadSize = 128;

std::string Repeat(const std::string& text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

// Lines after the run's last line, long enough to span several reads.
const std::string kRest = Repeat("left for the next reader\n", 20);

struct OffsetCase {
  const char* name;
  std::string head;       // every byte the stream looks at (the skipped prefix too)
  std::string tail;       // the bytes after them
  std::size_t start = 0;  // where the descriptor stands when the run starts
  int status = 0;
  std::vector<std::string> command = {MEAN_BINARY};
  bool write_only = false;  // the descriptor cannot be read
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

// Where reads of 128 bytes from `start` stand once the stream has looked at
// every byte before `through`: after the last whole read, or at the end.
std::size_t OffsetAfterReads(std::size_t start, std::size_t through, std::size_t size) {
  const std::size_t reads = (through - start + kReadSize - 1) / kReadSize;
  return std::min(size, start + reads * kReadSize);
}

// A token that ends exactly at the end of the first read, so that the blank
// after it comes with the second.
std::string AtEndOfFirstRead(const std::string& before, const std::string& token) {
  return before + std::string(kReadSize - before.size() - token.size(), '\n') + token;
}

// Lines of "1" up to `at`, and an empty line or none to get there.
std::string OnesUpTo(std::size_t at) {
  std::string lines = Repeat("1\n", at / 2);
  if (at % 2 != 0) lines += "\n";
  return lines;
}

std::vector<OffsetCase> Cases() {
  std::vector<OffsetCase> cases;
  cases.push_back({"NormalEnd", "1\n2.5\n-1\npause\n", kRest});
  cases.push_back({"NormalEndFromAnOffset", "skipped\n3\n-1\n\n", kRest, 8});
  cases.push_back({"PauseLineInTheSecondRead", AtEndOfFirstRead("4\n", "-1") + "\npause\n", kRest});
  cases.push_back({"InvalidLines", "abc\n1,5\n+\n12x\n7\n-1\n\n", kRest});
  cases.push_back({"OverflowReport", AtEndOfFirstRead("5\n", "1e400") + "\n", kRest, 0, 1});
  cases.push_back({"EndOfInputByte", "12\n\x1A", "9\n-1\n" + kRest});
  cases.push_back({"InputWithoutNegative", "1\n2\n" + kRest + "3", ""});
  cases.push_back(
      {"ProcessorFault", "7\n", kRest, 0, 1, {FAULT_PROBE_BINARY, "null-read-after-line"}});
  cases.push_back({"FailedRead", "head", kRest, 4, 1, {MEAN_BINARY}, true});
  // Inside the blocks that a file read ahead hands over at once: the 0x1A
  // byte first in a later block, a negative number across a block's end,
  // and a final pause that ends right at a block's end.
  cases.push_back(
      {"EndOfInputByteFirstInALaterBlock", OnesUpTo(3 * kReadSize) + "\x1A", "9\n-1\n" + kRest});
  cases.push_back(
      {"NegativeNumberAcrossALaterBlockEnd", OnesUpTo(5 * kReadSize - 2) + "-15\npause\n", kRest});
  cases.push_back(
      {"PauseEndingAtALaterBlockEnd", OnesUpTo(7 * kReadSize - 9) + "-1\npause\n", kRest});
  // Far longer than any block read ahead: the negative number lies deep
  // inside, and so does the end of the final pause.
  cases.push_back({"FarLongerThanTheReadAhead", Repeat("1.5\n", 100000) + "-1\npause\n",
                   Repeat("2\n", 100000)});
  // Files large enough to be read on every core where the process may use
  // more than one: each run ends deep inside, where the stream itself takes
  // the line that ends it.
  const std::string ones = Repeat("1\n", 700000);
  cases.push_back({"LargeFileNegativeNumber", ones + "-1\npause\n", Repeat("2\n", 100000)});
  cases.push_back({"LargeFileSumOverflow", ones + "1e308\n1e308\n", Repeat("2\n", 1000), 0, 1});
  cases.push_back({"LargeFileReadOverflow", ones + "1e5000\n", Repeat("2\n", 1000), 0, 1});
  cases.push_back({"LargeFileEndOfInputByte", ones + "\x1A", "9\n-1\n" + kRest});
  cases.push_back({"LargeFileWithoutNegative", ones + "3", ""});
  cases.push_back({"LargeFileFromAnOffset", "skipped\n" + ones + "-1\n\n", kRest, 8});
  return cases;
}

// Runs the command (a built program, through the emulator in a cross build)
// with the descriptor as its standard input, standard output on `output`
// and standard error on `error` (or /dev/null); returns its exit status.
int RunOn(const std::vector<std::string>& command, int input, int output = -1, int error = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(input, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(output >= 0 ? output : null, 1);
    dup2(error >= 0 ? error : null, 2);
    std::vector<std::string> words = EmulatorCommand();
    words.insert(words.end(), command.begin(), command.end());
    ExecInChild(words);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadRest(int fd) {
  std::string rest;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
    rest.append(chunk, static_cast<std::size_t>(n));
  return rest;
}

class OffsetTest : public ::testing::TestWithParam<OffsetCase> {
 protected:
  std::string Expected() const {
    const OffsetCase& c = GetParam();
    const std::string content = c.head + c.tail;
    const std::size_t offset = OffsetAfterReads(c.start, c.head.size(), content.size());
    return content.substr(offset);
  }
};

// A file in /tmp with this content; removed by the destructor.
struct TempFile {
  explicit TempFile(const std::string& content) {
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
  ~TempFile() { unlink(path); }
  char path[32] = "/tmp/mean_read_ahead_XXXXXX";
};

class FileOffsetTest : public OffsetTest {};

TEST_P(FileOffsetTest, IsWhereReadsOf128LeaveIt) {
  const OffsetCase& c = GetParam();
  const std::string content = c.head + c.tail;
  const TempFile file(content);
  const int input = open(file.path, c.write_only ? O_WRONLY : O_RDONLY);
  ASSERT_GE(input, 0);
  ASSERT_EQ(lseek(input, static_cast<off_t>(c.start), SEEK_SET), static_cast<off_t>(c.start));

  EXPECT_EQ(RunOn(c.command, input), c.status);
  // The descriptor shares its offset with the program's standard input.
  const off_t offset = lseek(input, 0, SEEK_CUR);
  close(input);
  const int reader = open(file.path, O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(lseek(reader, offset, SEEK_SET), offset);
  const std::string rest = ReadRest(reader);
  close(reader);
  EXPECT_EQ(rest, Expected()) << "left at " << offset << " of " << content.size();
}

// A pipe is never read ahead: a second reader finds the rest in it.
class PipeRestTest : public OffsetTest {};

TEST_P(PipeRestTest, GoesToASecondReader) {
  const OffsetCase& c = GetParam();
  const std::string content = c.head + c.tail;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // The skipped prefix is taken by the first reader before the run starts.
  ASSERT_EQ(write(pipe_ends[1], content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  close(pipe_ends[1]);
  std::string prefix(c.start, '\0');
  ASSERT_EQ(read(pipe_ends[0], prefix.data(), c.start), static_cast<ssize_t>(c.start));

  EXPECT_EQ(RunOn(c.command, pipe_ends[0]), c.status);
  const std::string rest = ReadRest(pipe_ends[0]);
  close(pipe_ends[0]);
  EXPECT_EQ(rest, Expected());
}

// The cases whose input can be read and fits into a pipe at once, so that
// every read of 128 bytes gets 128.
std::vector<OffsetCase> PipeCases() {
  std::vector<OffsetCase> cases;
  for (const OffsetCase& c : Cases()) {
    if (!c.write_only && c.head.size() + c.tail.size() <= 60000) cases.push_back(c);
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<OffsetCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Endings, FileOffsetTest, ::testing::ValuesIn(Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Endings, PipeRestTest, ::testing::ValuesIn(PipeCases()), CaseName);

// Standard output or error on standard input's own open file (`<>file
// >&0`): what is written lands where reads of 128 bytes leave the shared
// offset, and the offset ends after it.
struct SharedFileCase {
  const char* name;
  std::string head;  // every byte the stream looks at
  std::string tail;
  bool output_shares;
  bool error_shares;
  std::string written;  // what the run writes there, its address masked
  int status;
};

void PrintTo(const SharedFileCase& c, std::ostream* os) { *os << c.name; }

const std::string kOverflowReport =
    "Exception EOverflow in module mean at XXXXXXXX.\r\nFloating point overflow.\r\n\r\n";

class SharedFileTest : public ::testing::TestWithParam<SharedFileCase> {};

TEST_P(SharedFileTest, WritesWhereReadsOf128LeaveTheOffset) {
  const SharedFileCase& c = GetParam();
  std::string content = c.head + c.tail;
  const TempFile file(content);
  const int shared = open(file.path, O_RDWR);
  ASSERT_GE(shared, 0);
  EXPECT_EQ(
      RunOn({MEAN_BINARY}, shared, c.output_shares ? shared : -1, c.error_shares ? shared : -1),
      c.status);
  const std::size_t at = OffsetAfterReads(0, c.head.size(), content.size());
  EXPECT_EQ(lseek(shared, 0, SEEK_CUR), static_cast<off_t>(at + c.written.size()));
  close(shared);
  const int reader = open(file.path, O_RDONLY);
  ASSERT_GE(reader, 0);
  const std::string after = MaskAddress(ReadRest(reader));
  close(reader);
  const std::string expected = content.replace(at, c.written.size(), c.written);
  // Shown from a little before the place of the write.
  const std::size_t from = at > 16 ? at - 16 : 0;
  EXPECT_TRUE(after == expected) << "the file from byte " << from << ": \""
                                 << after.substr(std::min(from, after.size()), 160)
                                 << "\"\n  instead of \"" << expected.substr(from, 160) << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SharedFileTest,
    ::testing::Values(
        SharedFileCase{"Output", "5\n-1\n\n", std::string(300, '#'), true, false,
                       kPromptLine + ResultLine("    5.00", "1"), 0},
        SharedFileCase{"Error", "1e400\n", std::string(300, '#'), false, true, kOverflowReport, 1},
        SharedFileCase{"OutputAndError", AtEndOfFirstRead("5\n", "1e400") + "\n",
                       std::string(300, '#'), true, true, kPromptLine + kOverflowReport, 1},
        SharedFileCase{"OutputAfterMoreThanABlock", Repeat("1.5\n", 20000) + "-1\n\n", kRest, true,
                       false, kPromptLine + ResultLine("    1.50", "20000"), 0}),
    [](const ::testing::TestParamInfo<SharedFileCase>& param_info) {
      return param_info.param.name;
    });

// A file whose stated size is 0 but that has content is read all the same.
TEST(ReadAheadTest, FileThatStatesSizeZeroIsRead) {
  const int input = open("/proc/self/stat", O_RDONLY);
  if (input < 0) GTEST_SKIP() << "/proc/self/stat cannot be opened";
  char path[] = "/tmp/mean_proc_out_XXXXXX";
  const int output = mkstemp(path);
  ASSERT_GE(output, 0);
  EXPECT_EQ(RunOn({MEAN_BINARY}, input, output), 0);
  ASSERT_EQ(lseek(output, 0, SEEK_SET), 0);
  const std::string out = ReadRest(output);
  close(output);
  close(input);
  unlink(path);
  // Its one line begins with the process id of the test, a positive number.
  EXPECT_NE(out.find(" z 1 hodnot\r\n"), std::string::npos) << out;
}

// A read that fails after the first block was read ahead: failing once, the
// small read made in its place goes on and the run is whole; failing for
// good, or failing once with the put-back of the offset for the small read
// failing too, the run reports it and the offset stays after the bytes
// given.
TEST(ReadAheadTest, ReadFailingPartWayLeavesTheOffsetOfTheBytesGiven) {
  const std::string strace = FindStrace();
  if (const std::string why = StraceCannotTraceBecause(strace, true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string head = Repeat("1.5\n", 16384);  // one block of 65536 bytes
  const std::string content = head + "-1\n\n" + kRest;
  // The first lseek asks where the file stands; the second puts it back
  // after the failed read.  A 32-bit x86 program makes the call as _llseek.
  const struct {
    const char* when;
    bool put_back_fails;
    int status;
    std::size_t offset;
  } cases[] = {
      {"2", false, 0, OffsetAfterReads(0, head.size() + 4, content.size())},
      {"2+", false, 1, head.size()},
      {"2", true, 1, head.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("read fails at call ") + c.when +
                 (c.put_back_fails ? ", the put-back after it too" : ""));
    TempFile file(content);
    const int input = open(file.path, O_RDONLY);
    ASSERT_GE(input, 0);
    std::vector<std::string> command = {strace, "-qq", "-o", "/dev/null"};
    command.insert(command.end(), {"-e", std::string("inject=read:error=EIO:when=") + c.when});
    if (c.put_back_fails) {
      command.insert(command.end(), {"-e", "inject=lseek,_llseek:error=EIO:when=2"});
    }
    command.push_back(MEAN_BINARY);
    const int status = RunOn(command, input);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(lseek(input, 0, SEEK_CUR), static_cast<off_t>(c.offset));
    close(input);
  }
}

// Signals that end the process by default, sent while the program waits
// in a write (standard output is a pipe that is already full): the offset
// is put back where reads of 128 bytes leave it before the signal ends the
// process.  The output goes out at the end of the run, after the input's
// own put-back, or before the report of a failure, where only the signal
// puts the offset back.
TEST(ReadAheadTest, EndingSignalsPutTheOffsetBackFirst) {
  const struct {
    const char* name;
    std::string head;
  } endings[] = {{"at the normal end", "5\n-1\n\n"}, {"before a failure report", "1e400\n"}};
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    for (const auto& [name, head] : endings) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", " + name);
      const std::string content = head + Repeat("7\n", 40000);
      TempFile file(content);
      const int input = open(file.path, O_RDONLY);
      ASSERT_GE(input, 0);
      int output[2];
      ASSERT_EQ(pipe(output), 0);
      fcntl(output[1], F_SETFL, O_NONBLOCK);
      const std::string filler(4096, 'x');
      while (write(output[1], filler.data(), filler.size()) > 0) {
      }
      fcntl(output[1], F_SETFL, 0);
      const pid_t pid = fork();
      if (pid == 0) {
        dup2(input, 0);
        dup2(output[1], 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        // The signals act as they do by default, whatever this process does
        // with them.
        signal(signal_number, SIG_DFL);
        std::vector<std::string> words = EmulatorCommand();
        words.push_back(MEAN_BINARY);
        ExecInChild(words);
      }
      close(output[1]);
      EXPECT_TRUE(WaitUntilAsleep(pid)) << "the program never waited in its write";
      kill(pid, signal_number);
      int status = 0;
      waitpid(pid, &status, 0);
      close(output[0]);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      EXPECT_EQ(lseek(input, 0, SEEK_CUR),
                static_cast<off_t>(OffsetAfterReads(0, head.size(), content.size())));
      close(input);
    }
  }
}

// The offset cannot be put back at the end of the run: the result line is
// written, and then the failure is reported.
TEST(ReadAheadTest, FailedPutBackIsReportedAfterTheResultLine) {
  const std::string strace = FindStrace();
  if (const std::string why = StraceCannotTraceBecause(strace, true); !why.empty()) {
    GTEST_SKIP() << why;
  }
  TempFile file("5\n-1\n\n" + kRest);
  TempFile out("");
  TempFile err("");
  const int input = open(file.path, O_RDONLY);
  const int output = open(out.path, O_WRONLY);
  const int error = open(err.path, O_WRONLY);
  ASSERT_GE(input, 0);
  // The first lseek asks where the file stands; the second puts it back.  A
  // 32-bit x86 program makes the call as _llseek.
  const int status = RunOn({strace, "-qq", "-o", "/dev/null", "-e",
                            "inject=lseek,_llseek:error=EIO:when=2", MEAN_BINARY},
                           input, output, error);
  close(input);
  close(output);
  close(error);
  std::ifstream out_file(out.path, std::ios::binary);
  std::ifstream err_file(err.path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(out_file)), {});
  const std::string report((std::istreambuf_iterator<char>(err_file)), {});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(written, kPromptLine + ResultLine("    5.00", "1"));
  EXPECT_EQ(MaskAddress(report),
            "Exception EInOutError in module mean at "
            "XXXXXXXX.\r\nI/O error 1117.\r\n\r\n");
}

// The bytes a process has read so far, of any file, at any place.
std::int64_t BytesReadBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string field; io >> field;) {
    std::int64_t value = 0;
    io >> value;
    if (field == "rchar:") return value;
  }
  return 0;
}

// A file that grows while it is read: the bytes added after the run began
// are read as with reads of 128 bytes, since only a read of 0 ends the input.
// The file is large enough that a run on every core is still reading it
// when it grows.
TEST(ReadAheadTest, FileGrowingDuringTheRunIsReadToItsNewEnd) {
  const std::size_t lines = 20000000;
  const std::string added = Repeat("3\n", 1000) + "-1\n\n";
  TempFile file(Repeat("1\n", lines));
  const int input = open(file.path, O_RDONLY);
  ASSERT_GE(input, 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input, 0);
    dup2(out[1], 1);
    std::vector<std::string> words = EmulatorCommand();
    words.push_back(MEAN_BINARY);
    ExecInChild(words);
  }
  close(out[1]);
  // Once the program has begun to read (reads at any place move no offset),
  // the file grows.
  // rchar counts the loader's reads at exec too: 1 MiB is past those, far
  // short of the file; after 10 s the run is judged as it stands.
  for (int waits = 0; waits < 100000 && BytesReadBy(pid) < (1 << 20); ++waits) usleep(100);
  const int appender = open(file.path, O_WRONLY | O_APPEND);
  ASSERT_GE(appender, 0);
  ASSERT_EQ(write(appender, added.data(), added.size()), static_cast<ssize_t>(added.size()));
  close(appender);
  const std::int64_t read_when_grown = BytesReadBy(pid);
  const std::string printed = ReadRest(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::size_t size = lines * 2 + added.size();
  if (read_when_grown >= static_cast<std::int64_t>(lines * 2)) {
    GTEST_SKIP() << "the run had read the whole file before it grew";
  }
  EXPECT_NE(printed.find("z 20001000 hodnot"), std::string::npos) << printed;
  EXPECT_EQ(lseek(input, 0, SEEK_CUR), static_cast<off_t>(OffsetAfterReads(0, size, size)));
  close(input);
}

// strace shows every read of standard input on a pipe asking for at most
// 128 bytes.
TEST(ReadAheadTest, PipeIsReadInPiecesOf128) {
  const std::string strace = FindStrace();
  if (const std::string why = StraceCannotTraceBecause(strace, false); !why.empty()) {
    GTEST_SKIP() << why;
  }
  char trace_path[] = "/tmp/mean_pipe_trace_XXXXXX";
  close(mkstemp(trace_path));
  const std::string input = Repeat("3\n", 500) + "-1\n\n" + kRest;
  const RunResult r = RunProgram(strace, {"-e", "trace=read", "-o", trace_path, MEAN_BINARY}, input,
                                 InputKind::kPipe, OutputKind::kPipe);
  std::ifstream trace(trace_path);
  static const std::regex call(R"(^read\(0, .*, (\d+)\)\s+= (-?\d+))");
  int reads = 0;
  for (std::string line; std::getline(trace, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    ++reads;
    EXPECT_LE(std::stol(m[1]), 128) << line;
  }
  unlink(trace_path);
  if (reads == 0) GTEST_SKIP() << "strace cannot trace here: " << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("3.00 z 500 hodnot"), std::string::npos) << r.out;
  // 1004 bytes up to the final pause: 8 reads of 128.
  EXPECT_EQ(reads, 8);
}

}  // namespace
