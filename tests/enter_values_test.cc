// The mean program's own logic over the recording fake: how the entry loop
// treats failed reads (each ends the run), and the checks after its lines.
#include "app/enter_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/console_stream.h"
#include "console/io_status.h"
#include "core/failures.h"
#include "tests/test_support.h"

namespace {

class EnterValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IoStatus = 0;
    Mean = 0;
    ValueCount = 0;
    ConsoleInput = TConsoleStream(input);
    ConsoleOutput = TConsoleStream(output);
  }
  void TearDown() override {
    IoStatus = 0;
    ResetConsoleStreams();
  }

  // What reached the output once the pending bytes are handed over.
  std::string Written() {
    FlushOutput(ConsoleOutput);
    return output.written;
  }

  // The I/O code of the failure that MeanProgram raises, or 0.
  std::int32_t RunUntilFailure() {
    try {
      MeanProgram();
    } catch (const EInOutError& failure) {
      EXPECT_EQ(IoStatus, 0) << "the check takes the code";
      return failure.IoCode;
    }
    return 0;
  }

  FakePlatform input;
  FakePlatform output;
};

TEST_F(EnterValuesTest, ReadFailureBeforeAnyNumberEndsTheEntryAtOnce) {
  input.reads = {{"", 5}, {"3\n-1\n"}};
  EXPECT_EQ(RunUntilFailure(), 5);
  EXPECT_EQ(Written(), kPromptLine) << "no result line after the failure";
  EXPECT_EQ(input.reads.size(), 1u) << "nothing is read after the failure";
}

TEST_F(EnterValuesTest, ReadFailureAtTheFinalPauseFollowsTheResultLine) {
  input.reads = {{"5\n-1\n"}, {"", 6}};
  EXPECT_EQ(RunUntilFailure(), 6);
  EXPECT_EQ(ValueCount, 1);
  EXPECT_EQ(Written(), kPromptLine + ResultLine("    5.00", "1"));
}

TEST_F(EnterValuesTest, InvalidNumbersAreDroppedWithoutAMessage) {
  input.reads = {{"abc\n1,5\n4 8\n-5abc\n-1\n\n"}};
  EXPECT_EQ(RunUntilFailure(), 0);
  EXPECT_EQ(ValueCount, 1);
  EXPECT_EQ(Written(), kPromptLine + ResultLine("    4.00", "1"));
}

TEST_F(EnterValuesTest, EndOfInputWithoutANegativeNumberEndsTheEntry) {
  input.reads = {{"1\n2\n3"}};
  EXPECT_EQ(RunUntilFailure(), 0);
  EXPECT_EQ(ValueCount, 3);
  EXPECT_EQ(Written(), kPromptLine + ResultLine("    2.00", "3"));
  EXPECT_EQ(input.CountOf(FakePlatform::Request::Kind::kRead), 2)
      << "the end of the input is asked for once and then kept";
}

TEST_F(EnterValuesTest, OutputFailureOnAConsoleSurfacesAtThePromptCheck) {
  output.output_type = platform::FileType::kChar;
  output.writes = {112};
  input.reads = {{"5\n-1\n\n"}};
  EXPECT_EQ(RunUntilFailure(), 112);
  EXPECT_EQ(input.CountOf(FakePlatform::Request::Kind::kRead), 0) << "nothing is read";
}

// Lines cut by the end of a delivery, and reads that fail or end the input
// inside them: the line is read as a whole, whatever the deliveries.
struct Deliveries {
  const char* name;
  std::vector<FakePlatform::ReadAnswer> reads;
  std::int32_t code;        // of the failure raised, or 0
  std::int32_t count;       // ValueCount, when the run ends normally
  const char* mean_field;   // in the result line, when there is one
  std::int32_t reads_made;  // read requests, the last one's included
};

class DeliveriesTest : public EnterValuesTest, public ::testing::WithParamInterface<Deliveries> {};

TEST_P(DeliveriesTest, LinesReadAsAWhole) {
  const Deliveries& d = GetParam();
  input.reads.assign(d.reads.begin(), d.reads.end());
  EXPECT_EQ(RunUntilFailure(), d.code);
  if (d.code == 0) {
    EXPECT_EQ(ValueCount, d.count);
  }
  EXPECT_EQ(Written(), d.code != 0
                           ? std::string(kPromptLine)
                           : kPromptLine + ResultLine(d.mean_field, std::to_string(d.count)));
  EXPECT_EQ(input.CountOf(FakePlatform::Request::Kind::kRead), d.reads_made);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, DeliveriesTest,
    ::testing::Values(
        Deliveries{"NumberGoesOnInTheNextRead", {{"5\n12"}, {"34\n-1\n"}}, 0, 2, "  619.50", 3},
        Deliveries{"NumberOverThreeReads", {{"5\n1"}, {"2"}, {"3\n-1\n"}}, 0, 2, "   64.00", 4},
        Deliveries{
            "ByteByByte", {{"5\n"}, {"1"}, {"."}, {"5"}, {"\r"}, {"\n-1\n"}}, 0, 2, "    3.25", 7},
        Deliveries{"AfterLeadingSpaces", {{"5\n  1"}, {"2\n-1\n"}}, 0, 2, "    8.50", 3},
        Deliveries{"InvalidToken", {{"5\nab"}, {"c\n7\n-1\n"}}, 0, 2, "    6.00", 3},
        Deliveries{"BlankBeforeTheCut", {{"5\n12 "}, {"x\n7\n-1\n"}}, 0, 3, "    8.00", 3},
        Deliveries{"LineEndIsTheLastByte", {{"5\n7\n"}, {"9\n-1\n"}}, 0, 3, "    7.00", 3},
        // A failed read ends the run wherever it falls in a line: nothing
        // after it is read, and the line it cuts does not count, whatever
        // its token would have been.
        Deliveries{"FailedReadAfterALineEnd", {{"5\n"}, {"", 5}, {"7\n-1\n"}}, 5, 1, "", 2},
        Deliveries{"FailedReadInANumber", {{"5\n12"}, {"", 5}, {"34\n7\n-1\n"}}, 5, 1, "", 2},
        Deliveries{"FailedReadInATokenThatIsNoNumber",
                   {{"5\nab"}, {"", 1117}, {"c\n7\n-1\n"}},
                   1117,
                   1,
                   "",
                   2},
        Deliveries{"FailedReadInANumberThatWouldOverflow",
                   {{"5\n1e4933"}, {"", 5}, {"\n-1\n"}},
                   5,
                   1,
                   "",
                   2},
        Deliveries{"FailedReadInTheRestOfALine", {{"5\n7 x"}, {"", 5}, {"y\n-1\n"}}, 5, 1, "", 2},
        Deliveries{"FailedReadAfterANegativeNumber", {{"5\n-1 x"}, {"", 5}, {"\n\n"}}, 5, 1, "", 2},
        Deliveries{
            "FailedReadInTheRestOfADroppedLine", {{"5\nabc x"}, {"", 5}, {"y\n-1\n"}}, 5, 1, "", 2},
        // The end of the input ends the token it cuts, which counts.
        Deliveries{"EndInANumber", {{"5\n12"}}, 0, 2, "    8.50", 2},
        Deliveries{"EndAfterALineEnd", {{"5\n7\n"}}, 0, 2, "    6.00", 2}),
    [](const ::testing::TestParamInfo<Deliveries>& param) { return param.param.name; });

}  // namespace
