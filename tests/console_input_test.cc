// The input stream over a recording fake of the platform: when it opens,
// how input is cut into tokens, and how the end of the input is kept.
#include "console/console_input.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "console/io_status.h"
#include "tests/test_support.h"

// Test names show the answer, not its bytes.
static void PrintTo(const FakePlatform::ReadAnswer& answer, std::ostream* os) {
  *os << "error " << answer.error << ", " << answer.bytes.size() << " bytes";
}

namespace {

using Kind = FakePlatform::Request::Kind;

using ConsoleStreamTest = StreamOverFake;

using ConsoleInputTest = ConsoleStreamTest;

// Every read asks the system for one full buffer.
void ExpectReadsOf128(const FakePlatform& fake) {
  for (const FakePlatform::Request& r : fake.requests) {
    if (r.kind == Kind::kRead) {
      EXPECT_EQ(r.count, 128);
    }
  }
}

TEST_F(ConsoleInputTest, FirstReadOpensTheStream) {
  fake.reads = {{"5\n"}};
  EXPECT_EQ(ReadNumber(stream), 5.0L);
  EXPECT_EQ(fake.Kinds(), (std::vector<Kind>{Kind::kGetStdHandle, Kind::kRead}));
  EXPECT_EQ(stream.State, TStreamState::kInput);
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, TokensAcrossRefillsOfALongLine) {
  // The token straddles the end of the first buffer, and the rest of the
  // line fills more than one further buffer.
  const std::string line = std::string(123, ' ') + "123456789" + std::string(200, ' ') + "\n";
  fake.reads = {{line + "7\n"}};
  EXPECT_EQ(ReadNumber(stream), 123456789.0L);
  EXPECT_EQ(IoStatus, 0);
  SkipLine(stream);
  EXPECT_EQ(ReadNumber(stream), 7.0L);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_GE(fake.CountOf(Kind::kRead), 3);
  ExpectReadsOf128(fake);
}

TEST_F(ConsoleInputTest, TokenSplitAcrossTwoDeliveries) {
  fake.reads = {{"12"}, {"34\n"}};
  EXPECT_EQ(ReadNumber(stream), 1234.0L);
  EXPECT_EQ(IoStatus, 0);
  ExpectReadsOf128(fake);
}

TEST_F(ConsoleInputTest, BlanksAndEmptyLinesAreSkipped) {
  fake.reads = {{std::string("\n\n \t\r\n\x01\x20", 8) + std::string(1, '\0') + "\n  42\n"}};
  EXPECT_EQ(ReadNumber(stream), 42.0L);
  EXPECT_EQ(IoStatus, 0);
}

// ReadNumber stops right after its token; SkipLine then takes the rest of
// the line and its LF, and nothing of the next line.
struct SkipLineCase {
  const char* name;
  const char* input;
  Extended first;
  Extended second;
};
void PrintTo(const SkipLineCase& c, std::ostream* os) { *os << c.name; }

class SkipLineTest : public ConsoleStreamTest,
                     public ::testing::WithParamInterface<SkipLineCase> {};

TEST_P(SkipLineTest, TakesTheRestOfTheLine) {
  fake.reads = {{GetParam().input}};
  EXPECT_EQ(ReadNumber(stream), GetParam().first);
  SkipLine(stream);
  EXPECT_EQ(ReadNumber(stream), GetParam().second);
  EXPECT_EQ(IoStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SkipLineTest,
    ::testing::Values(SkipLineCase{"BlankAfterTheToken", "7 \n8\n", 7, 8},
                      SkipLineCase{"SecondToken", "3 4\n5\n", 3, 5},
                      SkipLineCase{"CarriageReturnDoesNotEndALine", "5\r6\n8\n", 5, 8},
                      SkipLineCase{"InvalidRestOfLine", "2 x\x80y\n9", 2, 9}),
    [](const ::testing::TestParamInfo<SkipLineCase>& param_info) { return param_info.param.name; });

TEST_F(ConsoleInputTest, TokenIsCutAfter64Bytes) {
  const std::string first64 = std::string("2") + std::string(63, '0');
  fake.reads = {{first64 + "123456\n"}};
  const Extended value = ReadNumber(stream);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_DOUBLE_EQ(ToDouble(value), 2e63);
  EXPECT_EQ(ReadNumber(stream), 123456.0L) << "the bytes past 64 form the next token";
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, InvalidByteWithinThe64IsInvalid) {
  fake.reads = {{std::string(63, '1') + "x\n"}};
  ReadNumber(stream);
  EXPECT_EQ(IoStatus, 106);
}

TEST_F(ConsoleInputTest, InvalidByteAfterThe64StaysForTheNextToken) {
  fake.reads = {{std::string("1") + std::string(63, '0') + "x\n"}};
  EXPECT_DOUBLE_EQ(ToDouble(ReadNumber(stream)), 1e63);
  EXPECT_EQ(IoStatus, 0);
  ASSERT_LT(stream.Position, stream.End);
  EXPECT_EQ(stream.Buffer()[stream.Position], 'x');
  ReadNumber(stream);
  EXPECT_EQ(IoStatus, 106);
}

TEST_F(ConsoleInputTest, InvalidTokenIsConsumed) {
  fake.reads = {{"abc\n7\n"}};
  ReadNumber(stream);
  EXPECT_EQ(IoStatus, 106);
  IoStatus = 0;
  EXPECT_EQ(ReadNumber(stream), 7.0L);
  EXPECT_EQ(IoStatus, 0);
}

// Tokens give the same values and statuses, and the stream goes on the same
// way, whether they lie whole in the buffer after an earlier line or come one
// byte per read.
class TokenPlacementTest : public ::testing::TestWithParam<const char*> {
 protected:
  struct Reading {
    ExtendedBits value;
    std::int32_t status;
    friend bool operator==(const Reading&, const Reading&) = default;
  };

  // Every ReadNumber after the first line, up to the end of the input, and
  // the line step's kinds of the same lines.
  static std::vector<Reading> ReadAfterAFirstLine(std::deque<FakePlatform::ReadAnswer> reads,
                                                  std::vector<TLineKind>& kinds) {
    std::deque<FakePlatform::ReadAnswer> again = reads;
    FakePlatform fake;
    fake.reads = std::move(reads);
    TConsoleStream stream{fake};
    IoStatus = 0;
    ReadNumber(stream);
    SkipLine(stream);
    std::vector<Reading> readings;
    for (int i = 0; i < 10; ++i) {
      const ExtendedBits value = BitsOf(ReadNumber(stream));
      readings.push_back({value, TakeIoStatus()});
    }
    FakePlatform lines_fake;
    lines_fake.reads = std::move(again);
    TConsoleStream lines{lines_fake};
    kinds.clear();
    for (int i = 0; i < 10; ++i) {
      const TLine line = ReadLine(lines);
      kinds.push_back(line.Kind);
      if (line.Kind == TLineKind::kEnd) break;
      if (!line.Ended) SkipLine(lines);
    }
    return readings;
  }
};

TEST_P(TokenPlacementTest, SameResultInTheBufferAndByteByByte) {
  const std::string text = std::string("0\n") + GetParam() + "\n7\n";
  std::vector<TLineKind> whole_kinds;
  std::vector<TLineKind> split_kinds;
  const std::vector<Reading> whole = ReadAfterAFirstLine({{text}}, whole_kinds);
  std::deque<FakePlatform::ReadAnswer> bytes;
  for (char c : text) bytes.push_back({std::string(1, c)});
  const std::vector<Reading> split = ReadAfterAFirstLine(std::move(bytes), split_kinds);
  EXPECT_TRUE(whole == split);
  EXPECT_EQ(whole_kinds, split_kinds);
  ASSERT_GE(whole_kinds.size(), 3u);
  EXPECT_EQ(whole_kinds[whole_kinds.size() - 2], TLineKind::kNumber) << "the line 7";
  EXPECT_EQ(whole_kinds.back(), TLineKind::kEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenPlacementTest,
    ::testing::Values("12.5", "  48625.556588464205561", "abc", "12x", "1e", "1e+", "-", "+",
                      "12x4 5", "abc def", "1.5e3x", "0x10", "1,5",
                      "1234567890123456789012345678901234567890123456789012345678901234x",
                      "12345678901234567890123456789012345678901234567890123456789012345 8"));

TEST_F(ConsoleInputTest, EndOfInputByteEndsTheInputForGood) {
  fake.reads = {{"12\x1A"}, {"99\n"}};
  const TLine first = ReadLine(stream);
  EXPECT_EQ(first.Kind, TLineKind::kNumber);
  EXPECT_EQ(first.Value, 12.0L);
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
  SkipLine(stream);
  EXPECT_EQ(ReadNumber(stream), 0.0L);
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 1) << "nothing past the 0x1A byte is read";
  EXPECT_EQ(IoStatus, 0);
}

// A read of zero bytes and a broken pipe both end the input for good.
class EndOfInputTest : public ConsoleStreamTest,
                       public ::testing::WithParamInterface<FakePlatform::ReadAnswer> {};

TEST_P(EndOfInputTest, EndsWithoutAToken) {
  fake.reads = {GetParam(), {"5\n"}};
  const Extended value = ReadNumber(stream);
  EXPECT_EQ(value, 0.0L);
  EXPECT_FALSE(SignBit(value));
  EXPECT_EQ(IoStatus, 0);

  const std::size_t requests = fake.requests.size();
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
  ReadNumber(stream);
  SkipLine(stream);
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
  EXPECT_EQ(fake.requests.size(), requests) << "no system request after the end";
  EXPECT_EQ(IoStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, EndOfInputTest,
                         ::testing::Values(FakePlatform::ReadAnswer{"", 0},
                                           FakePlatform::ReadAnswer{"", 109}));

TEST_F(ConsoleInputTest, EndRightAfterATokenKeepsTheToken) {
  fake.reads = {{"5"}};
  const TLine line = ReadLine(stream);
  EXPECT_EQ(line.Kind, TLineKind::kNumber);
  EXPECT_EQ(line.Value, 5.0L);
  SkipLine(stream);
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
}

TEST_F(ConsoleInputTest, ReadFailureBeforeATokenIsTriedAgain) {
  fake.reads = {{"", 5}, {"8\n"}};
  const Extended value = ReadNumber(stream);
  EXPECT_EQ(value, 0.0L);
  EXPECT_FALSE(SignBit(value));
  EXPECT_EQ(IoStatus, 5);

  IoStatus = 0;
  EXPECT_EQ(ReadNumber(stream), 8.0L);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 2);
}

// A token that a failed read cuts short is not what the input holds: its
// code stays, neither 106 nor the digits before the failure stand for it.
TEST_F(ConsoleInputTest, ReadFailureInsideATokenGivesItsCode) {
  fake.reads = {{"12"}, {"", 5}};
  EXPECT_EQ(ReadNumber(stream), 0.0L);
  EXPECT_EQ(IoStatus, 5);
  IoStatus = 0;
  FakePlatform lines_fake;
  lines_fake.reads = {{"1x"}, {"", 1117}};
  TConsoleStream lines{lines_fake};
  const TLine line = ReadLine(lines);
  EXPECT_EQ(line.Kind, TLineKind::kFailed);
  EXPECT_EQ(line.Code, 1117);
  EXPECT_EQ(IoStatus, 0) << "the line step leaves no status";
}

TEST_F(ConsoleInputTest, MissingInputHandleGives104AndIsTriedAgain) {
  fake.has_input_handle = false;
  fake.reads = {{"9\n"}};
  EXPECT_EQ(ReadNumber(stream), 0.0L);
  EXPECT_EQ(IoStatus, 104);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 0);
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 1);

  IoStatus = 0;
  fake.has_input_handle = true;
  EXPECT_EQ(ReadNumber(stream), 9.0L);
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 2);
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, CloseInputLeavesTheHandleOpen) {
  fake.reads = {{"1\n"}};
  ReadNumber(stream);
  CloseInput(stream);
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  EXPECT_EQ(fake.CountOf(Kind::kCloseHandle), 0);
}

}  // namespace
