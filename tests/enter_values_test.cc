// The mean program's own logic over the recording fake: how the entry loop
// treats failed reads, and the checks after its lines.
#include "app/enter_values.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(ValueCount, 0);
  EXPECT_EQ(Written(), kPromptLine) << "no result line after the failure";
  EXPECT_EQ(input.reads.size(), 1u) << "nothing is read after the failure";
}

TEST_F(EnterValuesTest, ReadFailureInsideANumberDropsThatPass) {
  // 12 is cut short by the failure: its pass carries the code and is
  // dropped; the next read goes on with the rest of the line.
  input.reads = {{"12"}, {"", 5}, {"\n7\n-1\n\n"}};
  EXPECT_EQ(RunUntilFailure(), 0);
  EXPECT_EQ(ValueCount, 1);
  EXPECT_EQ(Mean, 7.0);
  EXPECT_EQ(Written(), kPromptLine + ResultLine("    7.00", "1"));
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

}  // namespace
