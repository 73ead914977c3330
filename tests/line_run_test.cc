// The entry loop's run of lines (ReadLineRun) over the fake platform: the
// lines it settles, the ones it leaves to ReadNumber and SkipLine, the
// blocks it reads, and, on random inputs split into random blocks with
// failed reads among them, the same values, statuses, stream positions and
// reads as plain ReadNumber and SkipLine calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "console/console_input.h"
#include "console/console_stream.h"
#include "console/io_status.h"
#include "core/failures.h"
#include "core/real.h"
#include "tests/test_support.h"

namespace {

using Kind = FakePlatform::Request::Kind;
using Reads = std::deque<FakePlatform::ReadAnswer>;

// Input bytes taken from the stream so far.
std::int64_t Taken(const FakePlatform& fake, const TConsoleStream& stream) {
  return fake.bytes_delivered - (stream.End - stream.Position);
}

// The values that one run of lines counts, in order.
std::vector<ExtendedBits> RunOnce(TConsoleStream& stream) {
  std::vector<ExtendedBits> values;
  ReadLineRun(stream, [&](Extended value) {
    values.push_back(BitsOf(value));
    return true;
  });
  return values;
}

// ReadNumber's value for the text alone.
ExtendedBits ValueOf(const std::string& text) {
  FakePlatform fake;
  fake.reads = {{text}};
  TConsoleStream stream{fake};
  const Extended value = ReadNumber(stream);
  EXPECT_EQ(TakeIoStatus(), 0) << text;
  return BitsOf(value);
}

class LineRunTest : public StreamOverFake {};

// Lines that the run counts, with ReadNumber's value to the bit.
class CountedLineTest : public LineRunTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CountedLineTest, CountsReadNumbersValue) {
  const std::string& line = GetParam();
  fake.reads = {{line + "5\n"}};
  const std::vector<ExtendedBits> values = RunOnce(stream);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], ValueOf(line));
  EXPECT_EQ(values[1], BitsOf(5.0L));
  EXPECT_EQ(IoStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CountedLineTest,
    ::testing::Values("727\n", "0\n", "22.2\n", "5.\n", ".\n", "e5\n", ".e5\n", "+5\n",
                      "164146195\n", "48625.556588464205561\n", "9.42e-1\n", "2.65e3\n",
                      "2.65E+3\n", "1e0000\n", "   12\n", "\t 12\n", "\n\n\r\n 12\n", "12\r\n",
                      "1234567890123456789\n", "12345678901234567890\n",
                      "123456789012345678901234567890\n", "1.2345678901234567890123456789\n",
                      "0.00000000000000000000012345\n", "18446744073709551615\n", "1e31\n",
                      "1.5e32\n", "1e-9999\n", "4e-4951\n",
                      // 20 digits: the last one is rounded in
                      "12345.123456789012345\n", "1234567890123456789.5\n",
                      "0.1234567890123456789\n", ".99999999100000000123\n",
                      "99999999999999999999.\n", "9999999999999999999.99\n",
                      "1.2345678901234567891e-5\n", "5e00001\n", "7.5E+31\n",
                      // 64 bytes, and a token cut after its 64th byte
                      std::string(60, '9') + "e-31\n", std::string(70, '7') + "\n",
                      // the rest of the line is skipped
                      "1 \n", "1\t\n", "1 2\n", "1\r\r\n", "12 x\n", "7 -1\n"));

// Lines whose token is no number: dropped whole, nothing counted.
class DroppedLineTest : public LineRunTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DroppedLineTest, DropsTheWholeLine) {
  fake.reads = {{GetParam() + "5\n"}};
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(5.0L)});
  EXPECT_EQ(IoStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, DroppedLineTest,
                         ::testing::Values("abc\n", "abc def\n", "1,5\n", "12x\n", "x7\n",
                                           "1.2.3\n", "1/2\n", "1e\n", "1e+\n", "1e+-5\n", "+\n",
                                           "-\n", "-5abc\n", "  abc -1\n", "\xff\n",
                                           std::string(63, 'x') + "\n",
                                           std::string(63, '1') + "x\n",
                                           std::string(80, 'x') + " 1\n"));

// Lines left to ReadNumber and SkipLine: the run stops before them.
class LeftLineTest : public LineRunTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LeftLineTest, StopsBeforeTheLine) {
  fake.reads = {{"3\n" + GetParam() + "\n5\n"}};
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(3.0L)});
  EXPECT_EQ(stream.Position, 2);
  EXPECT_EQ(IoStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, LeftLineTest,
                         ::testing::Values(
                             // negative numbers, which end the entry, and -0
                             "-1", "-0", "-1 x",
                             // scales that could pass the Double range
                             "1e32", "1e12345", "1e5000",
                             // a 0x1A byte, which ends the input where it stands
                             "\x1a", "1\x1a", "abc\x1a", "1 \x1a"));

TEST_F(LineRunTest, ReadsTheBlockUnderACutTokenAndGoesOn) {
  fake.reads = {{"1\n12"}, {"34\n  "}, {" 5"}, {"6\n"}};
  EXPECT_EQ(RunOnce(stream),
            (std::vector<ExtendedBits>{BitsOf(1.0L), BitsOf(1234.0L), BitsOf(56.0L)}));
  // Every block, and after the last line, which ends the block, the read
  // that ReadNumber would make next, which meets the end.
  EXPECT_EQ(fake.CountOf(Kind::kRead), 5);
  EXPECT_EQ(Taken(fake, stream), 12);
  ReadNumber(stream);
  EXPECT_TRUE(stream.NoToken);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 5);
}

TEST_F(LineRunTest, LeavesATokenOfMoreThan64BytesAtTheEndOfTheBlock) {
  // There is no room to keep it before the next block: ReadNumber reads its
  // first 64 bytes, and SkipLine the rest.
  const std::string digits = std::string(1, '1') + std::string(99, '0');
  std::string block = "1\n";
  block += digits;
  fake.reads = {{block}, {"0\n5\n"}};
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(1.0L)});
  EXPECT_EQ(stream.Position, 2);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 1);
  EXPECT_EQ(BitsOf(ReadNumber(stream)), ValueOf(digits.substr(0, 64)));
  SkipLine(stream);
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(5.0L)});
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(LineRunTest, LeavesATokenOf64BytesAtTheEndOfTheBlockWithoutReading) {
  // ReadNumber takes such a token as it is; the next block is SkipLine's to
  // read, and the failure of that read its failure.
  const std::string digits = std::string(1, '1') + std::string(63, '0');
  std::string block = "1\n";
  block += digits;
  fake.reads = {{block}, {"", 5}, {"\n7\n"}};
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(1.0L)});
  EXPECT_EQ(fake.CountOf(Kind::kRead), 1);
  EXPECT_EQ(BitsOf(ReadNumber(stream)), ValueOf(digits));
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 1);
  SkipLine(stream);
  EXPECT_EQ(TakeIoStatus(), 5);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 2);
}

TEST_F(LineRunTest, LeavesATokenThatTheEndOfTheInputEnds) {
  fake.reads = {{"1\n12"}};
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(1.0L)});
  EXPECT_EQ(fake.CountOf(Kind::kRead), 2);
  EXPECT_EQ(ReadNumber(stream), 12.0L);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 2) << "the end stays";
}

// A read that fails in the run belongs to the ReadNumber after it, as if
// that ReadNumber had made it: it is not made again.
TEST_F(LineRunTest, AFailedReadInsideATokenEndsItForReadNumber) {
  fake.reads = {{"1\n12"}, {"", 5}, {"\n7\n"}};
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(1.0L)});
  EXPECT_EQ(IoStatus, 0) << "the run sets no status";
  EXPECT_EQ(ReadNumber(stream), 12.0L);
  EXPECT_FALSE(stream.NoToken);
  EXPECT_EQ(TakeIoStatus(), 5);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 2);
  SkipLine(stream);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 3) << "the step after the failure reads again";
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(7.0L)});
}

TEST_F(LineRunTest, AFailedReadAtALineStartLeavesReadNumberNoToken) {
  fake.reads = {{"1\n"}, {"", 5}, {"7\n"}};
  EXPECT_EQ(RunOnce(stream), std::vector<ExtendedBits>{BitsOf(1.0L)});
  EXPECT_EQ(ReadNumber(stream), 0.0L);
  EXPECT_TRUE(stream.NoToken);
  EXPECT_EQ(TakeIoStatus(), 5);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 2);
  EXPECT_EQ(ReadNumber(stream), 7.0L);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 3);
}

TEST_F(LineRunTest, StopsAfterTheLineThatTakeRefuses) {
  fake.reads = {{"1\n2\n3\n"}};
  int taken = 0;
  ReadLineRun(stream, [&](Extended) { return ++taken < 2; });
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(stream.Position, 4);
}

// ---------------------------------------------------------------------------
// Against ReadNumber and SkipLine on random inputs

// One pass of the entry loop: ReadNumber, then SkipLine, then the status.
struct Pass {
  ExtendedBits value{};
  std::int32_t status = 0;
  bool overflow = false;
  bool no_token = false;
  // The entry loop counts the number: status 0, not negative, and a store
  // into a Double that does not overflow.
  bool counts = false;
  std::int64_t taken = -1;  // input bytes taken after the pass; -1 when not looked at
};

std::string Describe(const Pass& pass) {
  return "value " + ::testing::PrintToString(pass.value.Significand) + "/" +
         std::to_string(pass.value.SignExponent) + " status " + std::to_string(pass.status) +
         (pass.overflow ? " overflow" : "") + (pass.no_token ? " no token" : "") +
         (pass.counts ? " counts" : "") + " taken " + std::to_string(pass.taken);
}

// Makes one pass; false when the reading cannot go on (an overflow, or the
// end of the input for good).
bool MakePass(TConsoleStream& stream, const FakePlatform& fake, std::vector<Pass>& passes) {
  Pass pass;
  Extended value = 0;
  try {
    value = ReadNumber(stream);
  } catch (const EOverflow&) {
    pass.overflow = true;
  }
  pass.value = BitsOf(value);
  pass.no_token = stream.NoToken;
  if (!pass.overflow && !pass.no_token) SkipLine(stream);
  pass.status = TakeIoStatus();
  pass.counts = !pass.overflow && !pass.no_token && pass.status == 0 && value >= 0 &&
                (IsInfinite(value) || !std::isinf(ToDouble(value)));
  pass.taken = Taken(fake, stream);
  passes.push_back(pass);
  return !pass.overflow && !(pass.no_token && pass.status == 0);
}

struct Reading {
  std::vector<Pass> passes;  // without the passes of status 106
  int reads = 0;
  std::int64_t taken = 0;
};

Reading Finish(std::vector<Pass> passes, const FakePlatform& fake, const TConsoleStream& stream) {
  Reading reading;
  for (const Pass& pass : passes) {
    if (pass.status != kIoInvalidNumber) reading.passes.push_back(pass);
  }
  reading.reads = fake.CountOf(Kind::kRead);
  reading.taken = Taken(fake, stream);
  return reading;
}

constexpr int kPassLimit = 5000;

Reading ReadPassByPass(const Reads& reads) {
  FakePlatform fake;
  fake.reads = reads;
  TConsoleStream stream{fake};
  IoStatus = 0;
  std::vector<Pass> passes;
  for (int i = 0; i < kPassLimit && MakePass(stream, fake, passes); ++i) {
  }
  return Finish(std::move(passes), fake, stream);
}

// As the entry loop reads: a run of lines, then one pass, and again.  The
// run is stopped after a line now and then, so that the stream's position
// after a counted line is seen too.
Reading ReadWithRuns(const Reads& reads, std::mt19937& random) {
  FakePlatform fake;
  fake.reads = reads;
  TConsoleStream stream{fake};
  IoStatus = 0;
  std::vector<Pass> passes;
  for (int i = 0; i < kPassLimit; ++i) {
    bool stopped = false;
    ReadLineRun(stream, [&](Extended value) {
      Pass pass;
      pass.value = BitsOf(value);
      pass.counts = true;
      passes.push_back(pass);
      stopped = random() % 4 == 0;
      return !stopped;
    });
    if (stopped) passes.back().taken = Taken(fake, stream);
    if (!MakePass(stream, fake, passes)) break;
  }
  return Finish(std::move(passes), fake, stream);
}

// A random line: blanks, a token of the shapes that matter, and its rest.
std::string RandomLine(std::mt19937& random) {
  const auto pick = [&random](const std::vector<std::string>& choices) {
    return choices[random() % choices.size()];
  };
  const auto digits = [&random](std::size_t count) {
    std::string run;
    for (std::size_t i = 0; i < count; ++i) run += static_cast<char>('0' + random() % 10);
    return run;
  };
  std::string line;
  if (random() % 8 == 0)
    line += pick({" ", "  ", "\t", "\n", "\r\n", "\x01", std::string(1, '\0')});
  switch (random() % 10) {
    case 0:
      line += pick({"abc",    "1,5",    "12x",     "x7",     "1.2.3",         "+",
                    "-",      "1e",     "1e+",     ".e",     "\xff",          "-.",
                    "e5",     "+.5",    "-0",      "-7",     "-1e-400",       "1e400",
                    "1e5000", "1e4933", "-1e5000", "0e6000", "1e99999999999", "1e-99999999999",
                    "\x1a"});
      break;
    case 1:
      line += std::string(random() % 2 == 0 ? "-" : "+") + digits(1 + random() % 6);
      break;
    case 2:
      // Around the 64-byte cut.
      line += digits(58 + random() % 10);
      if (random() % 2 == 0) line += pick({"x", "e5", ".5", "e-40"});
      break;
    default:
      line += digits(random() % 21);
      if (random() % 2 == 0) line += "." + digits(random() % 21);
      if (random() % 4 == 0) {
        line += pick({"e", "E"}) + pick({"", "+", "-"}) + digits(random() % 5);
      }
  }
  if (random() % 8 == 0) line += pick({" ", " 5", "\t-1", " x", "\r", "\r\r", " \x1a"});
  if (random() % 16 != 0) line += "\n";
  return line;
}

// The input in blocks of random sizes (some larger than a read takes, which
// the fake hands out over several reads), with failed reads among them and
// at times a broken pipe at the end.
Reads RandomBlocks(const std::string& input, std::mt19937& random) {
  Reads reads;
  for (std::size_t at = 0; at < input.size();) {
    if (random() % 16 == 0) reads.push_back({"", random() % 2 == 0 ? 5 : 1117});
    const std::size_t size = random() % 4 == 0 ? 1 + random() % 8 : 1 + random() % 200;
    reads.push_back({input.substr(at, size)});
    at += size;
  }
  if (random() % 4 == 0) reads.push_back({"", platform::kErrorBrokenPipe});
  return reads;
}

TEST(LineRunAgreementTest, SameValuesStatusesPositionsAndReadsAsReadNumberAndSkipLine) {
  std::mt19937 random(20260611);
  int counted = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string input;
    const int lines = static_cast<int>(random() % 60);
    for (int i = 0; i < lines; ++i) input += RandomLine(random);
    const Reads reads = RandomBlocks(input, random);
    const Reading by_passes = ReadPassByPass(reads);
    const Reading with_runs = ReadWithRuns(reads, random);
    SCOPED_TRACE(::testing::PrintToString(input));
    ASSERT_EQ(with_runs.passes.size(), by_passes.passes.size());
    for (std::size_t i = 0; i < by_passes.passes.size(); ++i) {
      const Pass& p = by_passes.passes[i];
      const Pass& r = with_runs.passes[i];
      ASSERT_TRUE(p.value == r.value && p.status == r.status && p.overflow == r.overflow &&
                  p.no_token == r.no_token && p.counts == r.counts &&
                  (r.taken < 0 || r.taken == p.taken))
          << "pass " << i << ": pass by pass " << Describe(p) << ", with runs " << Describe(r);
      counted += p.counts ? 1 : 0;
    }
    EXPECT_EQ(with_runs.reads, by_passes.reads);
    EXPECT_EQ(with_runs.taken, by_passes.taken);
  }
  EXPECT_GT(counted, 200000) << "the inputs should hold many numbers";
}

}  // namespace
