// The console streams over a recording fake of the platform: when they open,
// how their 128-byte buffer is handed over, and how input is cut into tokens.
#include "console/console_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/console_input.h"
#include "console/console_output.h"
#include "console/io_status.h"
#include "tests/test_support.h"

// Test names show the answer, not its bytes.
static void PrintTo(const FakePlatform::ReadAnswer& answer, std::ostream* os) {
  *os << "error " << answer.error << ", " << answer.bytes.size() << " bytes";
}

namespace {

using Kind = FakePlatform::Request::Kind;

// Each test gets a new fake and a new stream. The aliases further down give output and input tests
// separate suite names while both run on this one fixture.
class ConsoleStreamTest : public ::testing::Test {
 protected:
  // IoStatus lives outside the fixture, so a code left by an earlier test would otherwise change
  // results here; some operations stop early when a code is pending.
  void SetUp() override { IoStatus = 0; }
  // Several tests end with a code still set on purpose, and this keeps it from reaching whatever
  // test runs next.
  void TearDown() override { IoStatus = 0; }

  // The bytes of every write request, in order.
  std::vector<std::string> Writes() const {
    // Built from the requests, not from the accepted bytes, so a write that the fake answered with
    // an error appears here too.
    std::vector<std::string> writes;
    for (const FakePlatform::Request& r : fake.requests) {
      if (r.kind == Kind::kWrite) writes.push_back(r.bytes);
    }
    return writes;
  }

  // Comparing the whole sequence checks order and also proves that no further request was made.
  std::vector<Kind> Kinds() const {
    std::vector<Kind> kinds;
    for (const FakePlatform::Request& r : fake.requests) kinds.push_back(r.kind);
    return kinds;
  }

  void Put(const std::string& bytes) {
    PutBytes(stream, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }

  // Must be declared before `stream`: members are constructed in declaration order and the stream
  // is built on the fake, and destruction in reverse order lets the fake outlive it.
  FakePlatform fake;
  TConsoleStream stream{fake};
};

// ---------------------------------------------------------------------------
// Output

using ConsoleOutputTest = ConsoleStreamTest;

TEST_F(ConsoleOutputTest, FirstWriteOpensTheStream) {
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  WriteText(stream, "x");
  // No write is among the requests: "x" is still in the buffer, which is why `End` is 1
  // afterwards.
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kGetStdHandle, Kind::kGetFileType}));
  EXPECT_EQ(stream.State, TStreamState::kOutput);
  EXPECT_EQ(stream.End, 1);
  EXPECT_EQ(IoStatus, 0);

  WriteText(stream, "y");
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 1) << "an open stream opens only once";
}

// An empty text still needs an open stream, so the handle is requested, but flush and close must
// skip the write when nothing is pending.
TEST_F(ConsoleOutputTest, EmptyTextOpensTheStreamAndWritesNothing) {
  WriteText(stream, "");
  EXPECT_EQ(stream.State, TStreamState::kOutput);
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 1);
  FlushOutput(stream);
  CloseStream(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0);
  EXPECT_EQ(IoStatus, 0);
}

// On a pipe or a file, a line end hands nothing over; the flush or the close
// at the end does, in one request.
struct BufferedDevice {
  const char* name;
  platform::FileType type;
  // Holds either FlushOutput or CloseStream, which must agree in how they empty the buffer.
  void (*hand_over)(TConsoleStream&);
};

void PrintTo(const BufferedDevice& device, std::ostream* os) { *os << device.name; }

class BufferedOutputTest : public ConsoleStreamTest,
                           public ::testing::WithParamInterface<BufferedDevice> {};

TEST_P(BufferedOutputTest, LinesStayPendingUntilHandedOver) {
  // Takes effect only if set before the first write, since the type is read once while opening.
  fake.output_type = GetParam().type;
  WriteText(stream, "text");
  EndLine(stream);
  WriteText(stream, "more");
  EndLine(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0);
  // "text" and "more" with a CR and LF each: 4 + 2 + 4 + 2 = 12.
  EXPECT_EQ(stream.End, 12);

  GetParam().hand_over(stream);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"text\r\nmore\r\n"}));
  EXPECT_EQ(stream.End, 0);
  EXPECT_EQ(IoStatus, 0);

  // For the close cases this is a close of an already closed stream, which must be harmless and
  // silent.
  GetParam().hand_over(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 1) << "nothing pending, nothing to write";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, BufferedOutputTest,
    ::testing::Values(BufferedDevice{"PipeFlush", platform::FileType::kPipe, FlushOutput},
                      BufferedDevice{"PipeClose", platform::FileType::kPipe, CloseStream},
                      BufferedDevice{"DiskFlush", platform::FileType::kDisk, FlushOutput},
                      BufferedDevice{"DiskClose", platform::FileType::kDisk, CloseStream}),
    [](const ::testing::TestParamInfo<BufferedDevice>& param_info) {
      return param_info.param.name;
    });

TEST_F(ConsoleOutputTest, CharacterDeviceWritesEachLineAtItsEnd) {
  fake.output_type = platform::FileType::kChar;
  WriteText(stream, "ZADEJTE");
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0) << "a line is written at its end, not before";
  EndLine(stream);
  WriteText(stream, "ari. ");
  // Digits are appended to the same buffer as the text before them, so "ari. " and "2" are not
  // split into two requests.
  WriteInteger(stream, 2);
  EndLine(stream);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"ZADEJTE\r\n", "ari. 2\r\n"}));
  EXPECT_EQ(stream.End, 0);
  CloseStream(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 2);
}

// A full buffer never waits for the next byte: at 127 bytes nothing is sent, at 128 the whole
// buffer goes out and `End` returns to 0.
TEST_F(ConsoleOutputTest, BufferFilledToExactly128IsHandedOverAtOnce) {
  Put(std::string(100, 'a'));
  Put(std::string(27, 'b'));
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0) << "127 bytes fit";
  EXPECT_EQ(stream.End, 127);
  Put("c");
  EXPECT_EQ(Writes(),
            (std::vector<std::string>{std::string(100, 'a') + std::string(27, 'b') + "c"}));
  EXPECT_EQ(stream.End, 0);
  FlushOutput(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 1);
}

TEST_F(ConsoleOutputTest, LongWriteIsHandedOverInFullBuffers) {
  std::string bytes;
  // The letters repeat every 26 bytes, which does not divide 128, so a mix-up between the two full
  // buffers would change the text.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('A' + i % 26);
  Put(bytes);
  ASSERT_EQ(fake.CountOf(Kind::kWrite), 2);
  for (const FakePlatform::Request& r : fake.requests) {
    if (r.kind == Kind::kWrite) {
      EXPECT_EQ(r.count, 128);
    }
  }
  // The remainder of 300 - 2 * 128.
  EXPECT_EQ(stream.End, 44);
  FlushOutput(stream);
  EXPECT_EQ(fake.written, bytes);
}

TEST_F(ConsoleOutputTest, FailedWriteEmptiesTheBufferAndDropsTheRestOfTheCall) {
  fake.writes = {112};
  // The first 128 bytes go into the failing request; the other 172 are never buffered, which
  // leaves `End` at 0.
  Put(std::string(300, 'x'));
  EXPECT_EQ(IoStatus, 112);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 1) << "the bytes after the failed write are dropped";
  EXPECT_EQ(stream.End, 0);

  IoStatus = 0;
  WriteText(stream, "ok");
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(Writes().back(), "ok") << "the next write starts from an empty buffer";
  // Bytes of a failed request are not counted as written, so only the second text is here.
  EXPECT_EQ(fake.written, "ok");
}

TEST_F(ConsoleOutputTest, FailedFlushLeavesItsCode) {
  fake.writes = {232};
  WriteText(stream, "abc");
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 232);
  // The buffer is emptied even though the write failed, so the caller cannot repeat the flush to
  // save the text.
  EXPECT_EQ(stream.End, 0);
}

TEST_F(ConsoleOutputTest, MissingOutputHandleGives105AndIsTriedAgain) {
  fake.has_output_handle = false;
  WriteText(stream, "abc");
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 105);
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  // The flush adds no request: only a write operation opens the stream, and a flush of a closed
  // one does nothing.
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kGetStdHandle}));

  IoStatus = 0;
  fake.has_output_handle = true;
  WriteText(stream, "ok");
  FlushOutput(stream);
  // The stream stayed closed after the failure, so the next write asks for the handle again.
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 2);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(fake.written, "ok");
}

TEST_F(ConsoleOutputTest, UnknownFileTypeClosesTheHandleAndGives105) {
  fake.output_type = platform::FileType::kUnknown;
  WriteText(stream, "abc");
  // The close request must follow the type request, as the handle is given back once its type is
  // known to be unusable.
  EXPECT_EQ(Kinds(),
            (std::vector<Kind>{Kind::kGetStdHandle, Kind::kGetFileType, Kind::kCloseHandle}));
  EXPECT_EQ(IoStatus, 105);
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  FlushOutput(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0);
}

using IntegerText = std::pair<std::int32_t, std::string>;

class WriteIntegerTest : public ConsoleStreamTest,
                         public ::testing::WithParamInterface<IntegerText> {};

TEST_P(WriteIntegerTest, WritesMinimalDecimal) {
  WriteInteger(stream, GetParam().first);
  FlushOutput(stream);
  EXPECT_EQ(fake.written, GetParam().second);
}

// Covers zero, which still needs one digit, the step from one digit to two, the sign, and both
// ends of the 32-bit range. The minimum is written as a subtraction because its magnitude does not
// fit before negation.
INSTANTIATE_TEST_SUITE_P(Values, WriteIntegerTest,
                         ::testing::Values(IntegerText{0, "0"}, IntegerText{7, "7"},
                                           IntegerText{10, "10"}, IntegerText{-1, "-1"},
                                           IntegerText{-2147483647 - 1, "-2147483648"},
                                           IntegerText{2147483647, "2147483647"}));

TEST_F(ConsoleOutputTest, WriteFixedPadsBeyondTheFormatterLimit) {
  WriteFixed(stream, 1.0L, 300, 2);
  FlushOutput(stream);
  ASSERT_EQ(fake.written.size(), 300u);
  // "1.00" fills 4 of the 300 places, which leaves 296 spaces, more than two buffers of padding.
  EXPECT_EQ(fake.written, std::string(296, ' ') + "1.00");
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleOutputTest, WriteFixedRightAlignsInTheField) {
  WriteFixed(stream, 9.75L, 8, 2);
  FlushOutput(stream);
  // Four characters in a field of 8, so four spaces come first.
  EXPECT_EQ(fake.written, "    9.75");
}

// The code is checked after a piece has been appended, not before, so a code that was already set
// still lets the first 64 spaces through.
TEST_F(ConsoleOutputTest, PutSpacesStopsAfterAPieceWhenACodeIsPending) {
  IoStatus = 106;
  PutSpaces(stream, 200);
  EXPECT_EQ(stream.End, 64) << "one piece of 64, then the pending code stops it";
  EXPECT_EQ(IoStatus, 106);
}

TEST_F(ConsoleOutputTest, PutSpacesStopsWhenAWriteFails) {
  fake.writes = {112};
  // Two pieces of 64 fill the buffer, and the write this triggers fails. The remaining 72 spaces
  // must then be given up.
  PutSpaces(stream, 200);
  EXPECT_EQ(IoStatus, 112);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 1);
  EXPECT_EQ(stream.End, 0) << "the spaces after the failed write must not be appended";
}

TEST_F(ConsoleOutputTest, PutSpacesWritesAllWithoutFailure) {
  // 200 spaces go in as 64 + 64 + 64 + 8; the buffer is handed over at 128 and the flush sends the
  // other 72.
  PutSpaces(stream, 200);
  FlushOutput(stream);
  EXPECT_EQ(fake.written, std::string(200, ' '));
}

// ---------------------------------------------------------------------------
// Input

using ConsoleInputTest = ConsoleStreamTest;

// Every read asks the system for one full buffer.
void ExpectReadsOf128(const FakePlatform& fake) {
  for (const FakePlatform::Request& r : fake.requests) {
    if (r.kind == Kind::kRead) {
      // `count` is the size asked for, not the size delivered, so short answers pass. With no read
      // at all the loop proves nothing.
      EXPECT_EQ(r.count, 128);
    }
  }
}

TEST_F(ConsoleInputTest, FirstReadOpensTheStream) {
  fake.reads = {{"5\n"}};
  EXPECT_EQ(ReadNumber(stream), 5.0L);
  // Input opens without asking for the file type, unlike output, and goes straight on to the first
  // read.
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kGetStdHandle, Kind::kRead}));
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
  // The input is 333 + 2 = 335 bytes, which needs at least 128 + 128 + 79. SkipLine has to refill
  // as well to reach the line end.
  EXPECT_GE(fake.CountOf(Kind::kRead), 3);
  ExpectReadsOf128(fake);
}

TEST_F(ConsoleInputTest, TokenSplitAcrossTwoDeliveries) {
  // A short delivery is not the end of a token; the reader must ask again before it decides that
  // "12" is complete.
  fake.reads = {{"12"}, {"34\n"}};
  EXPECT_EQ(ReadNumber(stream), 1234.0L);
  EXPECT_EQ(IoStatus, 0);
  ExpectReadsOf128(fake);
}

TEST_F(ConsoleInputTest, BlanksAndEmptyLinesAreSkipped) {
  // The length 8 covers the literal's bytes, and the zero byte is added separately because a plain
  // C string would stop there. Control bytes such as 0x01 and 0x00 count as blanks just like
  // space, tab, CR and LF.
  fake.reads = {{std::string("\n\n \t\r\n\x01\x20", 8) + std::string(1, '\0') + "\n  42\n"}};
  EXPECT_EQ(ReadNumber(stream), 42.0L);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_FALSE(stream.NoToken);
}

TEST_F(ConsoleInputTest, BlankAfterTheTokenStaysForSkipLine) {
  fake.reads = {{"7 \n8\n"}};
  EXPECT_EQ(ReadNumber(stream), 7.0L);
  ASSERT_LT(stream.Position, stream.End);
  // The byte that ends a token is left unread. If the reader consumed it and it were a line feed,
  // SkipLine would throw away the following line.
  EXPECT_EQ(stream.Buffer[stream.Position], ' ');
  SkipLine(stream);
  EXPECT_EQ(ReadNumber(stream), 8.0L);
}

TEST_F(ConsoleInputTest, SkipLineEatsTheRestOfTheLine) {
  fake.reads = {{"3 4\n5\n"}};
  EXPECT_EQ(ReadNumber(stream), 3.0L);
  // Without this call the next token would be 4; it drops everything up to and including the line
  // feed.
  SkipLine(stream);
  EXPECT_EQ(ReadNumber(stream), 5.0L);
}

TEST_F(ConsoleInputTest, CarriageReturnDoesNotEndALine) {
  // CR ends the token 5 as a blank does, but only LF ends the line, so the 6 still belongs to the
  // first line.
  fake.reads = {{"5\r6\n8\n"}};
  EXPECT_EQ(ReadNumber(stream), 5.0L);
  SkipLine(stream);  // CR, 6 and LF
  EXPECT_EQ(ReadNumber(stream), 8.0L);
}

TEST_F(ConsoleInputTest, TokenIsCutAfter64Bytes) {
  // A 2 and 63 zeros make exactly 64 bytes with the value 2e63, so any extra digit taken into the
  // token would raise the result at least tenfold.
  const std::string first64 = std::string("2") + std::string(63, '0');
  fake.reads = {{first64 + "123456\n"}};
  const Extended value = ReadNumber(stream);
  EXPECT_EQ(IoStatus, 0);
  // Compared as doubles with a small tolerance, since so large a decimal need not convert exactly.
  EXPECT_DOUBLE_EQ(static_cast<double>(value), 2e63);
  EXPECT_EQ(ReadNumber(stream), 123456.0L) << "the bytes past 64 form the next token";
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, InvalidByteWithinThe64IsInvalid) {
  // The x is byte 64, the last one that still belongs to the token, so it spoils the number.
  fake.reads = {{std::string(63, '1') + "x\n"}};
  ReadNumber(stream);
  EXPECT_EQ(IoStatus, 106);
}

TEST_F(ConsoleInputTest, InvalidByteAfterThe64StaysForTheNextToken) {
  // Here the 64 bytes are used up before the x, so the first number is valid and the x alone forms
  // the next, invalid token.
  fake.reads = {{std::string("1") + std::string(63, '0') + "x\n"}};
  EXPECT_DOUBLE_EQ(static_cast<double>(ReadNumber(stream)), 1e63);
  EXPECT_EQ(IoStatus, 0);
  ASSERT_LT(stream.Position, stream.End);
  EXPECT_EQ(stream.Buffer[stream.Position], 'x');
  ReadNumber(stream);
  EXPECT_EQ(IoStatus, 106);
}

TEST_F(ConsoleInputTest, InvalidTokenIsConsumed) {
  fake.reads = {{"abc\n7\n"}};
  ReadNumber(stream);
  EXPECT_EQ(IoStatus, 106);
  // NoToken tells whether a token was found, not whether it was a number; "abc" is found and
  // reported through IoStatus instead.
  EXPECT_FALSE(stream.NoToken);
  IoStatus = 0;
  // No SkipLine is needed: all of "abc" was consumed and the line feed after it is skipped as a
  // blank.
  EXPECT_EQ(ReadNumber(stream), 7.0L);
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, EndOfInputByteEndsTheInputForGood) {
  // The second answer is bait: reading 99 would show that the stream went on past the end byte.
  fake.reads = {{"12\x1A"}, {"99\n"}};
  EXPECT_EQ(ReadNumber(stream), 12.0L);
  EXPECT_FALSE(stream.NoToken);
  // The byte first ends the token 12, and only the next call reports that there is no token.
  // Reaching the end is not an error, so IoStatus stays 0.
  EXPECT_EQ(ReadNumber(stream), 0.0L);
  EXPECT_TRUE(stream.NoToken);
  SkipLine(stream);
  ReadNumber(stream);
  EXPECT_TRUE(stream.NoToken);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 1) << "nothing past the 0x1A byte is read";
  EXPECT_EQ(IoStatus, 0);
}

// A read of zero bytes and a broken pipe both end the input for good.
class EndOfInputTest : public ConsoleStreamTest,
                       public ::testing::WithParamInterface<FakePlatform::ReadAnswer> {};

TEST_P(EndOfInputTest, EndsWithoutAToken) {
  // The 5 must never be read; an end is remembered even if the system would deliver more.
  fake.reads = {GetParam(), {"5\n"}};
  const Extended value = ReadNumber(stream);
  EXPECT_EQ(value, 0.0L);
  // Negative zero equals 0.0L in a comparison, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(value));
  EXPECT_TRUE(stream.NoToken);
  EXPECT_EQ(IoStatus, 0);

  // Taken after the first read, so that the following calls can be shown to make no request of any
  // kind.
  const std::size_t requests = fake.requests.size();
  ReadNumber(stream);
  SkipLine(stream);
  ReadNumber(stream);
  EXPECT_TRUE(stream.NoToken);
  EXPECT_EQ(fake.requests.size(), requests) << "no system request after the end";
  EXPECT_EQ(IoStatus, 0);
}

// An empty answer without an error and error 109 give the same result; 109 must not appear in
// IoStatus.
INSTANTIATE_TEST_SUITE_P(Answers, EndOfInputTest,
                         ::testing::Values(FakePlatform::ReadAnswer{"", 0},
                                           FakePlatform::ReadAnswer{"", 109}));

// The reader meets the end while looking for more digits. It still returns the 5, and the missing
// token is reported only by the next read.
TEST_F(ConsoleInputTest, EndRightAfterATokenKeepsTheToken) {
  fake.reads = {{"5"}};
  EXPECT_EQ(ReadNumber(stream), 5.0L);
  EXPECT_FALSE(stream.NoToken);
  SkipLine(stream);
  ReadNumber(stream);
  EXPECT_TRUE(stream.NoToken);
}

TEST_F(ConsoleInputTest, ReadFailureBeforeATokenIsTriedAgain) {
  // Error 5 is a failure and not an end: NoToken is set as at the end, but the code is reported
  // and the next call reads again.
  fake.reads = {{"", 5}, {"8\n"}};
  const Extended value = ReadNumber(stream);
  EXPECT_EQ(value, 0.0L);
  EXPECT_FALSE(std::signbit(value));
  EXPECT_TRUE(stream.NoToken);
  EXPECT_EQ(IoStatus, 5);

  IoStatus = 0;
  EXPECT_EQ(ReadNumber(stream), 8.0L);
  EXPECT_FALSE(stream.NoToken);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 2);
}

// The digits gathered before the failure are returned together with the code, so a valid-looking
// value can come with a nonzero IoStatus and a caller has to check both.
TEST_F(ConsoleInputTest, ReadFailureInsideATokenKeepsTheToken) {
  fake.reads = {{"12"}, {"", 5}};
  EXPECT_EQ(ReadNumber(stream), 12.0L);
  EXPECT_FALSE(stream.NoToken);
  EXPECT_EQ(IoStatus, 5);
}

TEST_F(ConsoleInputTest, MissingInputHandleGives104AndIsTriedAgain) {
  fake.has_input_handle = false;
  fake.reads = {{"9\n"}};
  EXPECT_EQ(ReadNumber(stream), 0.0L);
  EXPECT_TRUE(stream.NoToken);
  // Input reports a missing handle as 104 where output uses 105. The prepared answer stays
  // untouched because no read is attempted.
  EXPECT_EQ(IoStatus, 104);
  EXPECT_EQ(fake.CountOf(Kind::kRead), 0);
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 1);

  IoStatus = 0;
  fake.has_input_handle = true;
  EXPECT_EQ(ReadNumber(stream), 9.0L);
  // A failed open leaves nothing behind that blocks a second one, so the same call succeeds once
  // the handle exists.
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 2);
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(ConsoleInputTest, CloseInputLeavesTheHandleOpen) {
  fake.reads = {{"1\n"}};
  ReadNumber(stream);
  CloseInput(stream);
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  // Closing the input only changes the state of the stream; no request returns the handle to the
  // system.
  EXPECT_EQ(fake.CountOf(Kind::kCloseHandle), 0);
}

}  // namespace
