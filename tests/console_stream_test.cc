// The input stream's accessor over a recording fake of the platform: what
// it answers at a bound byte, which blocks it takes and reads, and what it
// keeps of a token that the end of the valid bytes cut short.
#include "console/console_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using Kind = FakePlatform::Request::Kind;
using ConsoleStreamTest = StreamOverFake;

// The valid bytes, Position to End, and the bound byte after them.
std::string ValidBytes(TConsoleStream& stream) {
  std::string bytes;
  for (std::int32_t i = stream.Position; i < stream.End; ++i) {
    bytes += static_cast<char>(*stream.Bytes.At(i));
  }
  return bytes;
}

TScanPointer AtEnd(TConsoleStream& stream) { return stream.Bytes.At(stream.End); }

TEST_F(ConsoleStreamTest, OpensAndReadsABlockAtTheFirstBound) {
  fake.reads = {{"12\n34\n"}};
  const TRead read = AtBound(stream, AtEnd(stream));
  EXPECT_EQ(read.Onward, TOnward::kMore);
  EXPECT_EQ(fake.Kinds(), (std::vector<Kind>{Kind::kGetStdHandle, Kind::kRead}));
  EXPECT_EQ(ValidBytes(stream), "12\n34\n");
  EXPECT_EQ(*AtEnd(stream), kBoundByte);
}

TEST_F(ConsoleStreamTest, AnEndOfInputByteBeforeTheEndEndsTheInputWithNoRequest) {
  fake.reads = {
      {"12\x1A"
       "34"}};
  AtBound(stream, AtEnd(stream));
  const std::size_t requests = fake.requests.size();
  EXPECT_EQ(AtBound(stream, stream.Bytes.At(2)).Onward, TOnward::kEnd);
  EXPECT_EQ(fake.requests.size(), requests);
  EXPECT_EQ(ValidBytes(stream),
            "12\x1A"
            "34")
      << "the byte stays, never taken";
}

// A token start that the end of the valid bytes cut short moves before index
// 0, and the next block is read right behind it.
TEST_F(ConsoleStreamTest, KeepsTheBytesFromPositionAcrossARead) {
  for (const int kept : {0, 1, 63}) {
    SCOPED_TRACE(testing::Message() << kept << " bytes kept");
    FakePlatform platform;
    const std::string first = std::string(128 - kept, ' ') + std::string(kept, '7');
    platform.reads = {{first}, {"8\n"}};
    TConsoleStream s{platform};
    AtBound(s, AtEnd(s));
    s.Position = s.End - kept;
    EXPECT_EQ(AtBound(s, AtEnd(s)).Onward, TOnward::kMore);
    EXPECT_EQ(s.Position, -kept);
    EXPECT_EQ(ValidBytes(s), std::string(kept, '7') + "8\n");
  }
}

// From a handle read ahead the stream holds many blocks, and takes them one
// at a time with no request, each counted as taken.
TEST_F(ConsoleStreamTest, TakesTheBlocksItHoldsOneAtATime) {
  const std::string blocks = std::string(128, 'a') + std::string(128, 'b') + "cc";
  fake.ahead_pieces = 32;
  fake.reads = {{blocks.substr(0, 128)}, {blocks.substr(128, 128)}, {blocks.substr(256)}};
  AtBound(stream, AtEnd(stream));
  EXPECT_EQ(fake.CountOf(Kind::kRead), 3) << "one read ahead of three blocks";
  EXPECT_EQ(fake.taken, 128);
  EXPECT_EQ(ValidBytes(stream), std::string(128, 'a'));
  stream.Position = stream.End;
  EXPECT_EQ(AtBound(stream, AtEnd(stream)).Onward, TOnward::kMore);
  EXPECT_EQ(ValidBytes(stream), std::string(128, 'b')) << "the covered byte is back";
  EXPECT_EQ(fake.taken, 256);
  stream.Position = stream.End;
  EXPECT_EQ(AtBound(stream, AtEnd(stream)).Onward, TOnward::kMore);
  EXPECT_EQ(ValidBytes(stream), "cc");
  EXPECT_EQ(fake.taken, 258);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 3);
}

// A read of nothing and a broken pipe end the input for good: the block is
// one 0x1A byte, which every later stop finds before End.
class AccessorEndOfInputTest : public ConsoleStreamTest,
                               public ::testing::WithParamInterface<FakePlatform::ReadAnswer> {};

TEST_P(AccessorEndOfInputTest, LeavesAnEndOfInputByteForGood) {
  fake.reads = {GetParam(), {"5\n"}};
  EXPECT_EQ(AtBound(stream, AtEnd(stream)).Onward, TOnward::kMore);
  EXPECT_EQ(ValidBytes(stream), "\x1A");
  const std::size_t requests = fake.requests.size();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(AtBound(stream, stream.Bytes.At(stream.Position)).Onward, TOnward::kEnd);
  }
  EXPECT_EQ(fake.requests.size(), requests);
}

INSTANTIATE_TEST_SUITE_P(Answers, AccessorEndOfInputTest,
                         ::testing::Values(FakePlatform::ReadAnswer{"", 0},
                                           FakePlatform::ReadAnswer{"", 109}));

// A failed read drops the bytes kept and leaves the buffer empty: the next
// stop reads again.
TEST_F(ConsoleStreamTest, AFailedReadLeavesAnEmptyBufferAndIsTriedAgain) {
  fake.reads = {{"123"}, {"", 1117}, {"4\n"}};
  AtBound(stream, AtEnd(stream));
  const TRead failed = AtBound(stream, AtEnd(stream));
  EXPECT_EQ(failed.Onward, TOnward::kFailed);
  EXPECT_EQ(failed.Code, 1117);
  EXPECT_EQ(ValidBytes(stream), "");
  EXPECT_EQ(*AtEnd(stream), kBoundByte);
  EXPECT_EQ(AtBound(stream, AtEnd(stream)).Onward, TOnward::kMore);
  EXPECT_EQ(ValidBytes(stream), "4\n");
  EXPECT_EQ(IoStatus, 0) << "the accessor leaves no status";
}

TEST_F(ConsoleStreamTest, AStandardInputThatCannotBeOpenedFailsWith104AndStaysClosed) {
  fake.has_input_handle = false;
  const TRead read = AtBound(stream, AtEnd(stream));
  EXPECT_EQ(read.Onward, TOnward::kFailed);
  EXPECT_EQ(read.Code, 104);
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 0);
}

}  // namespace
