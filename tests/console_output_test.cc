// The output stream over a recording fake of the platform: when it opens,
// how its 128-byte buffer is handed over, and what each write operation
// appends.
#include "console/console_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_stream.h"
#include "console/format_fixed.h"
#include "console/io_status.h"
#include "tests/test_support.h"

namespace {

using Kind = FakePlatform::Request::Kind;

// The base supplies `stream` and `fake`. The parameterised suites below derive from this class as
// well, so the same helper serves them and the plain tests.
class ConsoleStreamTest : public StreamOverFake {
 protected:
  void Put(const std::string& bytes) {
    // The length goes along explicitly, so the bytes need no terminator and a write can be sized
    // to the byte.
    PutBytes(stream, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
};

using ConsoleOutputTest = ConsoleStreamTest;

TEST_F(ConsoleOutputTest, FirstWriteOpensTheStream) {
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  WriteText(stream, "x");
  // Opening asks for the handle and then for its type. The text itself causes no request yet; its
  // one byte only shows up in `End`.
  EXPECT_EQ(fake.Kinds(), (std::vector<Kind>{Kind::kGetStdHandle, Kind::kGetFileType}));
  EXPECT_EQ(stream.State, TStreamState::kOutput);
  EXPECT_EQ(stream.End, 1);
  EXPECT_EQ(IoStatus, 0);

  WriteText(stream, "y");
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 1) << "an open stream opens only once";
}

// Opening depends on the call and not on the byte count, so even an empty text takes the stream to
// output. With `End` at 0, neither the flush nor the close may send an empty write.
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
  // FlushOutput and CloseStream share this signature, so one test body can check that both hand
  // over the same bytes.
  void (*hand_over)(TConsoleStream&);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BufferedDevice. Failure messages then show the name instead of raw bytes.
void PrintTo(const BufferedDevice& device, std::ostream* os) { *os << device.name; }

class BufferedOutputTest : public ConsoleStreamTest,
                           public ::testing::WithParamInterface<BufferedDevice> {};

TEST_P(BufferedOutputTest, LinesStayPendingUntilHandedOver) {
  // The type has to be set before the first write, because the stream asks for it while opening.
  fake.output_type = GetParam().type;
  WriteText(stream, "text");
  EndLine(stream);
  WriteText(stream, "more");
  EndLine(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0);
  // Each line is four letters plus CR and LF, so 6 + 6 = 12 bytes are pending.
  EXPECT_EQ(stream.End, 12);

  GetParam().hand_over(stream);
  EXPECT_EQ(fake.Writes(), (std::vector<std::string>{"text\r\nmore\r\n"}));
  EXPECT_EQ(stream.End, 0);
  EXPECT_EQ(IoStatus, 0);

  // After a flush the stream is open and empty, after a close it is closed; a second hand-over
  // must make no request in either case.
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
      // The result becomes part of the test name, so each name must be unique and made of letters,
      // digits or underscores.
      return param_info.param.name;
    });

TEST_F(ConsoleOutputTest, CharacterDeviceWritesEachLineAtItsEnd) {
  fake.output_type = platform::FileType::kChar;
  WriteText(stream, "ZADEJTE");
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0) << "a line is written at its end, not before";
  EndLine(stream);
  WriteText(stream, "ari. ");
  // The number joins the text already in the buffer, so label, digit and line end reach the device
  // as one request.
  WriteInteger(stream, 2);
  EndLine(stream);
  EXPECT_EQ(fake.Writes(), (std::vector<std::string>{"ZADEJTE\r\n", "ari. 2\r\n"}));
  EXPECT_EQ(stream.End, 0);
  CloseStream(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 2);
}

// The hand-over comes with the byte that fills the buffer, not with the next one: 100 + 27 = 127
// stays pending, and one more byte makes 128 and empties it. The later flush therefore finds
// nothing to send.
TEST_F(ConsoleOutputTest, BufferFilledToExactly128IsHandedOverAtOnce) {
  Put(std::string(100, 'a'));
  Put(std::string(27, 'b'));
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 0) << "127 bytes fit";
  EXPECT_EQ(stream.End, 127);
  Put("c");
  EXPECT_EQ(fake.Writes(),
            (std::vector<std::string>{std::string(100, 'a') + std::string(27, 'b') + "c"}));
  EXPECT_EQ(stream.End, 0);
  FlushOutput(stream);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 1);
}

TEST_F(ConsoleOutputTest, LongWriteIsHandedOverInFullBuffers) {
  std::string bytes;
  // 128 is not a multiple of 26, so each buffer starts at a different letter and a lost, repeated
  // or swapped buffer would show in the final comparison.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('A' + i % 26);
  Put(bytes);
  ASSERT_EQ(fake.CountOf(Kind::kWrite), 2);
  for (const FakePlatform::Request& r : fake.requests) {
    if (r.kind == Kind::kWrite) {
      EXPECT_EQ(r.count, 128);
    }
  }
  // 300 = 128 + 128 + 44, and the last 44 bytes wait for the flush.
  EXPECT_EQ(stream.End, 44);
  FlushOutput(stream);
  EXPECT_EQ(fake.written, bytes);
}

TEST_F(ConsoleOutputTest, FailedWriteEmptiesTheBufferAndDropsTheRestOfTheCall) {
  // The first write request is answered with error 112. Requests after this list is used up
  // succeed, as the second half of the test relies on.
  fake.writes = {112};
  Put(std::string(300, 'x'));
  EXPECT_EQ(IoStatus, 112);
  EXPECT_EQ(fake.CountOf(Kind::kWrite), 1) << "the bytes after the failed write are dropped";
  EXPECT_EQ(stream.End, 0);

  // The code stays set until the caller clears it; clearing it here lets the later check prove
  // that the new write succeeded.
  IoStatus = 0;
  WriteText(stream, "ok");
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_EQ(fake.Writes().back(), "ok") << "the next write starts from an empty buffer";
  // `written` holds only accepted bytes, while the recorded requests include the failed one.
  EXPECT_EQ(fake.written, "ok");
}

TEST_F(ConsoleOutputTest, FailedFlushLeavesItsCode) {
  fake.writes = {232};
  WriteText(stream, "abc");
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 232);
  // A failed flush discards the pending bytes as well, so "abc" is not sent again by a later
  // flush.
  EXPECT_EQ(stream.End, 0);
}

TEST_F(ConsoleOutputTest, MissingOutputHandleGives105AndIsTriedAgain) {
  fake.has_output_handle = false;
  WriteText(stream, "abc");
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 105);
  EXPECT_EQ(stream.State, TStreamState::kClosed);
  // One request in total: the failed open asks for no file type, and the flush does not try to
  // open a closed stream.
  EXPECT_EQ(fake.Kinds(), (std::vector<Kind>{Kind::kGetStdHandle}));

  IoStatus = 0;
  fake.has_output_handle = true;
  WriteText(stream, "ok");
  FlushOutput(stream);
  EXPECT_EQ(fake.CountOf(Kind::kGetStdHandle), 2);
  EXPECT_EQ(IoStatus, 0);
  // The "abc" of the failed attempt is lost; only text written after the successful open arrives.
  EXPECT_EQ(fake.written, "ok");
}

TEST_F(ConsoleOutputTest, UnknownFileTypeClosesTheHandleAndGives105) {
  fake.output_type = platform::FileType::kUnknown;
  WriteText(stream, "abc");
  // The handle was already obtained when the type turned out unusable, so the open gives it back
  // before reporting 105.
  EXPECT_EQ(fake.Kinds(),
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

// The smallest value is spelled as a subtraction because 2147483648 does not fit in 32 bits before
// the minus sign applies. It is also the value whose magnitude has no positive 32-bit counterpart.
INSTANTIATE_TEST_SUITE_P(Values, WriteIntegerTest,
                         ::testing::Values(IntegerText{0, "0"}, IntegerText{7, "7"},
                                           IntegerText{10, "10"}, IntegerText{-1, "-1"},
                                           IntegerText{-2147483647 - 1, "-2147483648"},
                                           IntegerText{2147483647, "2147483647"}));

// The field is as wide as asked, within the formatter's limit and beyond
// it, where spaces in front make up the rest across as many buffers as it
// takes.
class WriteFixedWidthTest : public ConsoleStreamTest,
                            public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(WriteFixedWidthTest, FillsTheFieldExactly) {
  const std::int32_t width = GetParam();
  WriteFixed(stream, 1.0L, width, 2);
  FlushOutput(stream);
  // "1.00" takes four places, so the padding is width - 4. A width below 4 would wrap the unsigned
  // subtraction, so the list of widths must stay at 4 or above.
  EXPECT_EQ(fake.written, std::string(static_cast<std::size_t>(width) - 4, ' ') + "1.00");
  EXPECT_EQ(IoStatus, 0);
}

// The limit and the limit plus one bracket the change from formatter padding to extra spaces. The
// large widths cross many buffers: 5000 = 39 * 128 + 8.
INSTANTIATE_TEST_SUITE_P(Widths, WriteFixedWidthTest,
                         ::testing::Values(8, kFormatWidthLimit, kFormatWidthLimit + 1, 300, 1000,
                                           5000));

// The formatter's own text of a field wider than its limit: what follows the
// padding.
std::string FormattedText(Extended value, std::int32_t width, std::int32_t decimals) {
  // Taking the expected text from the formatter keeps the tests below independent of the value of
  // its width limit.
  const FixedText text = FormatFixed(value, width, decimals);
  return std::string(text.Text, static_cast<std::size_t>(text.Length));
}

TEST_F(ConsoleOutputTest, PaddingStopsAfterAFailedWriteAndTheTextFollows) {
  fake.writes = {112};
  WriteFixed(stream, 1.0L, 1000, 2);
  // The formatter's text was appended after the failure and goes out successfully here, yet 112
  // remains: a later success does not clear the code.
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 112);
  EXPECT_EQ(fake.written, FormattedText(1.0L, 1000, 2))
      << "no padding is written after the failed write; the formatter's text is";
}

TEST_F(ConsoleOutputTest, PaddingStopsWhileACodeIsPendingAndTheTextFollows) {
  // The code is set before anything is written, so no request has failed; the padding stops merely
  // because a code is present.
  IoStatus = 106;
  WriteFixed(stream, 1.0L, 1000, 2);
  FlushOutput(stream);
  EXPECT_EQ(IoStatus, 106);
  const std::string text = FormattedText(1.0L, 1000, 2);
  ASSERT_LT(fake.written.size(), 1000u) << "the padding stops short of the field";
  EXPECT_GT(fake.written.size(), text.size()) << "the code stops the padding after a part of it";
  // The number of spaces is derived from what was written, so the test does not depend on how
  // large a piece of padding is.
  EXPECT_EQ(fake.written, std::string(fake.written.size() - text.size(), ' ') + text);
}

}  // namespace
