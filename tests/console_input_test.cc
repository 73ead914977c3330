// The input side over a recording fake of the platform: the line step
// (ReadLine, then SkipLine for a line whose rest it left) at the edges that
// its rules name, and against the reference reader written from the manual
// page's rules (tests/console_input_reference.h) on random inputs of every
// shape the rules distinguish, cut into random blocks, with failed reads
// among them.
#include "console/console_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "console/io_status.h"
#include "core/real.h"
#include "tests/console_input_reference.h"
#include "tests/fake_platform.h"
#include "tests/test_support.h"

namespace {

using Kind = FakePlatform::Request::Kind;

using ConsoleInputTest = StreamOverFake;

// What the lines of a stream come to, up to the end of the input (at most
// `most` lines): a line's rest that ReadLine leaves goes to SkipLine.
struct Outcome {
  TLineKind kind;
  ExtendedBits value;
  std::int32_t code;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
std::vector<Outcome> ReadLines(TConsoleStream& stream, int most = 20) {
  std::vector<Outcome> outcomes;
  for (int i = 0; i < most; ++i) {
    const TLine line = ReadLine(stream);
    outcomes.push_back({line.Kind, BitsOf(line.Value), line.Code});
    if (line.Kind == TLineKind::kEnd || line.Kind == TLineKind::kFailed) break;
    if (!line.Ended) SkipLine(stream);
  }
  return outcomes;
}

Outcome Number(Extended value) { return {TLineKind::kNumber, BitsOf(value), 0}; }
Outcome NotNumber() { return {TLineKind::kNotNumber, BitsOf(0), 0}; }
Outcome End() { return {TLineKind::kEnd, BitsOf(0), 0}; }
Outcome Failed(std::int32_t code) { return {TLineKind::kFailed, BitsOf(0), code}; }

void PrintTo(const Outcome& o, std::ostream* os) {
  static constexpr const char* kNames[] = {"number", "no number", "end", "failed"};
  *os << kNames[static_cast<int>(o.kind)] << " " << o.value.SignExponent << ":"
      << o.value.Significand << " code " << o.code;
}

TEST_F(ConsoleInputTest, FirstReadOpensTheStream) {
  fake.reads = {{"5\n"}};
  const TLine line = ReadLine(stream);
  EXPECT_EQ(line.Kind, TLineKind::kNumber);
  EXPECT_EQ(line.Value, 5.0L);
  EXPECT_TRUE(line.Ended);
  EXPECT_EQ(fake.Kinds(), (std::vector<Kind>{Kind::kGetStdHandle, Kind::kRead}));
  EXPECT_EQ(stream.State, TStreamState::kInput);
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, TokensAcrossRefillsOfALongLine) {
  // The token straddles the end of the first block, and the rest of the
  // line fills more than one further block: ReadLine leaves it to SkipLine.
  const std::string line = std::string(123, ' ') + "123456789" + std::string(200, ' ') + "\n";
  fake.reads = {{line + "7\n"}};
  const TLine first = ReadLine(stream);
  EXPECT_EQ(first.Value, 123456789.0L);
  EXPECT_FALSE(first.Ended);
  SkipLine(stream);
  EXPECT_EQ(ReadLine(stream).Value, 7.0L);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_GE(fake.CountOf(Kind::kRead), 3);
  for (const FakePlatform::Request& r : fake.requests) {
    if (r.kind == Kind::kRead) {
      EXPECT_EQ(r.count, 128);
    }
  }
}

// Lines at the edges that the rules name, each read whole from one block.
struct LinesCase {
  const char* name;
  std::string input;
  std::vector<Outcome> lines;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class LinesTest : public ConsoleInputTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(LinesTest, ComeToWhatTheRulesSay) {
  fake.reads = {{GetParam().input}};
  EXPECT_EQ(ReadLines(stream), GetParam().lines);
  EXPECT_EQ(IoStatus, 0);
}

const std::string k64Digits = "2" + std::string(63, '0');

// M := M * 10 + d for each digit, each step rounded.
Extended StepByStepDigits(const std::string& digits) {
  Extended m = 0;
  for (const char c : digits) m = m * 10 + (c - '0');
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, LinesTest,
    ::testing::Values(
        LinesCase{"InputEndingRightAfterATokenKeepsIt", "12", {Number(12), End()}},
        LinesCase{"BlanksAndEmptyLinesBeforeAToken",
                  std::string("\n\n \t\r\n\x01\x20", 8) + std::string(1, '\0') + "\n  42\n",
                  {Number(42), End()}},
        LinesCase{"BlankAfterTheToken", "7 \n8\n", {Number(7), Number(8), End()}},
        LinesCase{"SecondTokenIsDropped", "3 4\n5\n", {Number(3), Number(5), End()}},
        LinesCase{"CarriageReturnDoesNotEndALine", "5\r6\n8\n", {Number(5), Number(8), End()}},
        LinesCase{"RestOfLineMayHoldAnyByte", "2 x\x80y\n9", {Number(2), Number(9), End()}},
        LinesCase{"TokenIsCutAfter64Bytes",
                  k64Digits + "123456\n7\n",
                  {Number(StepByStepDigits(k64Digits)), Number(7), End()}},
        LinesCase{"InvalidByteWithinThe64", std::string(63, '1') + "x\n", {NotNumber(), End()}},
        LinesCase{"InvalidByteAfterThe64",
                  k64Digits + "x\n",
                  {Number(StepByStepDigits(k64Digits)), End()}},
        LinesCase{"InvalidTokenIsConsumed", "abc\n7\n", {NotNumber(), Number(7), End()}},
        LinesCase{"EndOfInputByteEndsTheToken",
                  "12\x1A"
                  "99\n",
                  {Number(12), End()}},
        LinesCase{"EndOfInputByteBeforeAToken",
                  " \x1A"
                  "5\n",
                  {End()}}),
    [](const ::testing::TestParamInfo<LinesCase>& param) { return param.param.name; });

// A token that the end of one read cuts is taken whole with the next.
TEST_F(ConsoleInputTest, TokenSplitAcrossTwoDeliveries) {
  fake.reads = {{"12"}, {"34\n"}};
  EXPECT_EQ(ReadLines(stream), (std::vector<Outcome>{Number(1234), End()}));
  EXPECT_EQ(fake.CountOf(Kind::kRead), 3) << "two deliveries and the read of nothing";
  EXPECT_EQ(IoStatus, 0);
}

// Tokens give the lines the rules give, and the stream goes on the same
// way, whether they lie whole in the buffer after an earlier line or come
// one byte per read.
class TokenPlacementTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TokenPlacementTest, SameLinesInTheBufferAndByteByByte) {
  const std::string text = std::string("0\n") + GetParam() + "\n7\n";
  const std::deque<FakePlatform::ReadAnswer> whole_script = {{text}};
  std::deque<FakePlatform::ReadAnswer> split_script;
  for (const char c : text) split_script.push_back({std::string(1, c)});
  // Each placement against the rules, so that a fault both share shows.
  ResetArithmetic();
  EXPECT_EQ(input_reference::CompareLineByLine(whole_script), "") << "in the buffer";
  EXPECT_EQ(input_reference::CompareLineByLine(split_script), "") << "byte by byte";
  FakePlatform whole_fake;
  whole_fake.reads = whole_script;
  TConsoleStream whole{whole_fake};
  FakePlatform split_fake;
  split_fake.reads = split_script;
  TConsoleStream split{split_fake};
  const std::vector<Outcome> lines = ReadLines(whole);
  EXPECT_EQ(lines, ReadLines(split));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], Number(7)) << "the line 7";
  EXPECT_EQ(lines[3], End());
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenPlacementTest,
    ::testing::Values("12.5", "  48625.556588464205561", "abc", "12x", "1e", "1e+", "-", "+",
                      "12x4 5", "abc def", "1.5e3x", "0x10", "1,5",
                      "1234567890123456789012345678901234567890123456789012345678901234x",
                      "12345678901234567890123456789012345678901234567890123456789012345 8"));

TEST_F(ConsoleInputTest, EndOfInputByteEndsTheInputForGood) {
  fake.reads = {{"12\x1A"}, {"99\n"}};
  EXPECT_EQ(ReadLines(stream), (std::vector<Outcome>{Number(12), End()}));
  SkipLine(stream);
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 1) << "nothing past the 0x1A byte is read";
  EXPECT_EQ(IoStatus, 0);
}

// A read of zero bytes and a broken pipe both end the input for good.
class EndOfInputTest : public ConsoleInputTest,
                       public ::testing::WithParamInterface<FakePlatform::ReadAnswer> {};

TEST_P(EndOfInputTest, EndsWithoutAToken) {
  fake.reads = {GetParam(), {"5\n"}};
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
  const std::size_t requests = fake.requests.size();
  SkipLine(stream);
  EXPECT_EQ(ReadLine(stream).Kind, TLineKind::kEnd);
  EXPECT_EQ(fake.requests.size(), requests) << "no system request after the end";
  EXPECT_EQ(IoStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, EndOfInputTest,
                         ::testing::Values(FakePlatform::ReadAnswer{"", 0},
                                           FakePlatform::ReadAnswer{"", 109}));

TEST_F(ConsoleInputTest, ReadFailureBeforeATokenIsTriedAgain) {
  fake.reads = {{"", 5}, {"8\n"}};
  EXPECT_EQ(ReadLines(stream, 1), (std::vector<Outcome>{Failed(5)}));
  EXPECT_EQ(ReadLines(stream), (std::vector<Outcome>{Number(8), End()}));
  EXPECT_EQ(IoStatus, 0) << "the line step leaves no status";
}

// A token that a failed read cuts short is not what the input holds: the
// line is the failure, with its code.
TEST_F(ConsoleInputTest, ReadFailureInsideATokenGivesItsCode) {
  fake.reads = {{"1x"}, {"", 1117}};
  EXPECT_EQ(ReadLines(stream), (std::vector<Outcome>{Failed(1117)}));
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, ReadFailureInTheRestOfALineLeavesItsCode) {
  fake.reads = {{"5 " + std::string(130, 'x')}, {"", 5}};
  const TLine line = ReadLine(stream);
  EXPECT_EQ(line.Value, 5.0L);
  EXPECT_FALSE(line.Ended);
  SkipLine(stream);
  EXPECT_EQ(IoStatus, 5);
}

TEST_F(ConsoleInputTest, MissingInputHandleGives104AndIsTriedAgain) {
  fake.has_input_handle = false;
  fake.reads = {{"9\n"}};
  EXPECT_EQ(ReadLines(stream, 1), (std::vector<Outcome>{Failed(104)}));
  EXPECT_EQ(fake.CountOf(Kind::kRead), 0);
  fake.has_input_handle = true;
  EXPECT_EQ(ReadLine(stream).Value, 9.0L);
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 2);
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, CloseInputLeavesTheHandleOpen) {
  fake.reads = {{"1\n"}};
  ReadLine(stream);
  CloseInput(stream);
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  EXPECT_EQ(fake.CountOf(Kind::kCloseHandle), 0);
}

// 4000 random inputs, each with its script of reads; with `file`, reads of
// whole blocks that the platform hands over up to 2-32 at once, as for a
// file read ahead: the stream takes them one at a time all the same, so
// its reads, its bytes taken and the count it keeps must still be those
// of one block a read.
std::string FirstDifference(std::uint32_t seed, bool file) {
  ResetArithmetic();
  input_reference::InputMaker maker(seed);
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<std::size_t> edges;
    const std::string input = maker.Make(edges);
    const std::deque<FakePlatform::ReadAnswer> script = maker.Script(input, edges, file);
    const int ahead = file ? maker.Pick(2, 32) : 0;
    const std::string difference = input_reference::CompareLineByLine(script, 1000, ahead);
    if (!difference.empty()) {
      return "trial " + std::to_string(trial) + ", input of " + std::to_string(input.size()) +
             " bytes, up to " + std::to_string(ahead) + " blocks at once: " + difference;
    }
  }
  return "";
}

TEST(ReadLineTest, AgreesWithTheRulesOnRandomInputsInRandomBlocks) {
  EXPECT_EQ(FirstDifference(20261217, false), "");
}

TEST(ReadLineTest, AgreesWithTheRulesOnAFileReadAhead) {
  EXPECT_EQ(FirstDifference(20261218, true), "");
}

// The lines that the step reads from words, at the edges of that form and
// just past them, each placed so that a block's end falls at every byte of
// it, in blocks read one at a time and in blocks read ahead.
TEST(ReadLineTest, AgreesWithTheRulesOnShortLinesAcrossBlockEnds) {
  static constexpr const char* kLines[] = {
      "",                         // no token
      ".5",                       // no digit before the point
      "7",                        // one digit
      "1234567",                  // the most whole digits
      "12345678",                 // one more
      "5.",                       // a point and no digits after it
      "1.1234567",                // the most digits after the point in one word
      "1.12345678",               // a second word, empty
      "1234.5678",                // all in one word together
      "12345.6789",               // one digit more than a word
      "1234567.1234567",          // two full words less one digit each
      "12345.123456789012345",    // 20 digits
      "9999999.999999999999999",  // the most digits: 22
      "1.1234567890123456",       // 16 digits after the point
      "0000000.000000000000000",  // zeros
      "123.5\r",                  // a CR before the LF
      "12.5e3",                   // an exponent
      "12.5 ",                    // a blank before the LF
  };
  for (const char* line : kLines) {
    const std::string text = line;
    for (std::size_t cut = 0; cut <= text.size() + 1; ++cut) {
      // Lines "0" (and one "00") fill the first block up to `cut` bytes
      // before its end.
      std::string input;
      const std::size_t fill = kStreamBufferSize - cut;
      if (fill % 2 == 1) input += "00\n";
      while (input.size() < fill) input += "0\n";
      input += text + "\n" + text + "\n-1\n";
      std::deque<FakePlatform::ReadAnswer> script;
      for (std::size_t at = 0; at < input.size(); at += kStreamBufferSize) {
        script.push_back({input.substr(at, kStreamBufferSize)});
      }
      for (const int ahead : {0, 32}) {
        ResetArithmetic();
        EXPECT_EQ(input_reference::CompareLineByLine(script, 1000, ahead), "")
            << "line [" << text << "], the block ending " << cut << " bytes into it, " << ahead
            << " blocks at once";
      }
    }
  }
}

}  // namespace
