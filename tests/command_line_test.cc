// The built program's command line: `--help` and `--version`, standing
// alone, print their texts through the console output and end like any run;
// every other command line is ignored and gets the dialogue.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/test_support.h"

namespace {

RunResult RunWith(const std::vector<std::string>& args, const std::string& input = "",
                  InputKind input_kind = InputKind::kPipe,
                  OutputKind output_kind = OutputKind::kPipe) {
  return RunProgram(MEAN_BINARY, args, input, input_kind, output_kind);
}

// The text split at CR LF; a bare LF or CR stays inside its line, where the
// checks below find it.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(VersionOptionTest, PrintsNameAndTheProjectVersion) {
  // Standard input closed: the option reads nothing.
  const RunResult r = RunWith({"--version"}, "", InputKind::kClosed);
  EXPECT_EQ(r.out, "mean " MEAN_VERSION "\r\n");
  EXPECT_TRUE(std::regex_match(r.out, std::regex("mean [0-9]+\\.[0-9]+\\.[0-9]+\r\n"))) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(HelpOptionTest, PrintsShortUsageInCrLfLines) {
  const RunResult r = RunWith({"--help"}, "", InputKind::kClosed);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.out.size(), 2u);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
  const std::vector<std::string> lines = CrLfLines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Usage: mean");
  // Short: one screen, lines that fit a terminal of 80 columns.
  EXPECT_LE(lines.size(), 24u);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  }
  // It names both options, the exit statuses and where the manual is.
  for (const char* part :
       {"--help", "--version", "Exit status: 0", "1 after a failure", "man mean"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

TEST(HelpOptionTest, TellsTheKeysThatEndTheInputOnEachSystem) {
  // Ctrl-Z suspends a job on a Unix terminal: it is named only for the
  // Windows console, and Ctrl-D for a Unix terminal.
  const RunResult r = RunWith({"--help"}, "", InputKind::kClosed);
  // The text as one line, so that a phrase may run across a line end.
  const std::string text = std::regex_replace(r.out, std::regex("[\r\n ]+"), " ");
  EXPECT_NE(text.find("Ctrl-D on a Unix terminal"), std::string::npos) << text;
  const auto count = [&text](const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("Ctrl-Z"), count("Ctrl-Z then Enter on the Windows console")) << text;
}

TEST(HelpOptionTest, SameBytesOnAFileAsOnAPipe) {
  // The text is longer than the stream's buffer: on a file it is handed
  // over in pieces and at the end of the run.
  const RunResult piped = RunWith({"--help"});
  const RunResult filed = RunWith({"--help"}, "", InputKind::kPipe, OutputKind::kFile);
  EXPECT_GT(piped.out.size(), 128u);
  EXPECT_EQ(filed.out, piped.out);
  EXPECT_EQ(filed.status, 0);
}

// Standard output that cannot be written: the usual report, exit status 1.
struct UnwritableCase {
  OutputKind output;
  const char* message;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
  ::PrintTo(c.output, os);
  *os << " " << c.message;
}

class UnwritableOutputTest
    : public ::testing::TestWithParam<std::tuple<const char*, UnwritableCase>> {};

TEST_P(UnwritableOutputTest, ReportsAndEndsWith1) {
  const auto& [option, unwritable] = GetParam();
  const RunResult r = RunWith({option}, "", InputKind::kPipe, unwritable.output);
  EXPECT_EQ(MaskAddress(r.err),
            std::string("Exception EInOutError in module mean at XXXXXXXX.\r\n") +
                unwritable.message + ".\r\n\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Options, UnwritableOutputTest,
    ::testing::Combine(::testing::Values("--help", "--version"),
                       ::testing::Values(UnwritableCase{OutputKind::kClosed, "I/O error 105"},
                                         UnwritableCase{OutputKind::kDevFull, "I/O error 112"},
                                         UnwritableCase{OutputKind::kGonePipe, "I/O error 232"})),
    [](const auto& param_info) {
      std::string name = std::get<0>(param_info.param) + 2;
      std::ostringstream kind;
      PrintTo(std::get<1>(param_info.param).output, &kind);
      return name + "_" + kind.str();
    });

// Every other command line is ignored: the dialogue runs as without one.
class OtherCommandLineTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(OtherCommandLineTest, GivesTheDialogue) {
  const RunResult r = RunWith(GetParam(), "3\n5\n-1\n\n");
  EXPECT_EQ(r.out, std::string(kPromptLine) + ResultLine("    4.00", "2"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, OtherCommandLineTest,
    ::testing::Values(std::vector<std::string>{"foo"}, std::vector<std::string>{"--help", "extra"},
                      std::vector<std::string>{"--version", "--help"},
                      std::vector<std::string>{"-h"}, std::vector<std::string>{"-V"},
                      std::vector<std::string>{"--HELP"}, std::vector<std::string>{"--help="},
                      std::vector<std::string>{"--versio"}, std::vector<std::string>{"help"},
                      std::vector<std::string>{""}, std::vector<std::string>{"-"},
                      // The Windows build alone takes it for --help.
                      std::vector<std::string>{"/?"}));

}  // namespace
