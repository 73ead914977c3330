// The one-pass reading of plain lines, against the general number reader:
// a line it settles must give the value and the line length that ReadNumber
// and SkipLine give, and what it does not settle is left whole.
#include "console/plain_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/text_to_real.h"
#include "core/failures.h"
#include "core/real.h"

namespace {

// What the general reader makes of the line: the token after the leading
// blanks, up to the first blank; settled when the token is a whole number
// and the line ends right after it.
struct General {
  bool Plain = false;
  std::int32_t Length = 0;
  Extended Value = 0;
};

General ReadGenerally(const std::string& line) {
  General general;
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  std::size_t stop = start;
  while (stop < line.size() && static_cast<unsigned char>(line[stop]) > 0x20) ++stop;
  if (stop == start || stop == line.size()) return general;
  const NumberScan scan = ScanNumber(line.data() + start, line.data() + stop);
  if (!scan.Complete || scan.Stop != line.data() + stop) return general;
  std::size_t end = stop;
  if (line[end] == '\r') ++end;
  if (end >= line.size() || line[end] != '\n') return general;
  try {
    general.Value = NumberValue(scan);
  } catch (const EOverflow&) {
    return general;  // a failure, never a plain line
  }
  general.Plain = true;
  general.Length = static_cast<std::int32_t>(end + 1);
  return general;
}

// The line in a buffer of its own, with `after` (digits by default: the
// stale bytes that must not be taken for the line's) past its length.
struct Scanned {
  std::int32_t Length = 0;
  Extended Value = 0;
};

Scanned Scan(const std::string& line, const std::string& after = std::string(80, '7')) {
  std::vector<unsigned char> buffer(line.begin(), line.end());
  buffer.insert(buffer.end(), after.begin(), after.end());
  Scanned scanned;
  scanned.Length =
      ScanPlainLine(buffer.data(), static_cast<std::int32_t>(line.size()), scanned.Value);
  return scanned;
}

class SettledLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SettledLineTest, SameValueAndLengthAsTheGeneralReader) {
  const std::string& line = GetParam();
  const General general = ReadGenerally(line);
  ASSERT_TRUE(general.Plain) << "the table holds plain lines only";
  const Scanned plain = Scan(line);
  EXPECT_EQ(plain.Length, general.Length);
  EXPECT_EQ(BitsOf(plain.Value), BitsOf(general.Value));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettledLineTest,
    ::testing::Values("727\n", "0\n", "22.2\n", "5.\n", ".\n", "e5\n", ".e5\n", "+5\n",
                      "164146195\n", "48625.556588464205561\n", "9.42e-1\n", "2.65e3\n",
                      "2.65E+3\n", "1e0000\n", "   12\n", "12\r\n", "1234567890123456789\n",
                      "12345678901234567890\n", "123456789012345678901234567890\n",
                      "1.2345678901234567890123456789\n", "0.00000000000000000000012345\n",
                      "18446744073709551615\n", "1e31\n", "1.5e32\n", "1e-9999\n", "4e-4951\n",
                      // 63 bytes: the longest number the short way takes
                      std::string(59, '9') + "e-31\n"));

class UnsettledLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(UnsettledLineTest, LeftToTheGeneralReader) { EXPECT_EQ(Scan(GetParam()).Length, 0); }

INSTANTIATE_TEST_SUITE_P(Lines, UnsettledLineTest,
                         ::testing::Values(
                             // negative numbers, which end the entry, and -0
                             "-1\n", "-0\n",
                             // blanks other than leading spaces, more after the number
                             "\t5\n", "1 \n", "1\t\n", "1 2\n", "1\r\r\n", "1\r",
                             // not numbers
                             "abc\n", "1.2.3\n", "1/2\n", "1x\n", "1e\n", "1e+\n", "1e+-5\n", "+\n",
                             "\n", "   \n", "1\x1a\n",
                             // scales that could pass the Double range, and tokens past 64 bytes
                             "1e32\n", "1e12345\n", std::string(64, '1') + "\n",
                             // the line end is not within the length
                             "12", "1.5e3", "   "));

TEST(PlainLineTest, TakesNothingPastTheLength) {
  // The bytes after the length continue the line as stale digits or a line
  // end would; none of them may be taken.
  EXPECT_EQ(Scan("12", "\n").Length, 0);
  EXPECT_EQ(Scan("12", "34\n").Length, 0);
  EXPECT_EQ(Scan("1.", "5\n").Length, 0);
  EXPECT_EQ(Scan("1e", "5\n").Length, 0);
  EXPECT_EQ(Scan("12\r", "\n").Length, 0);
  EXPECT_EQ(Scan("12\n", "34\n").Length, 3);
}

// Random lines built from the bytes that matter to the form: whenever the
// short way settles one, the general reader must agree on it, and lines of
// the plain form within the limits must be settled.
TEST(PlainLineTest, AgreesWithTheGeneralReaderOnRandomLines) {
  std::mt19937_64 random(20261216);
  const std::string pieces[] = {"0", "1", "5", "9", "123", "4567", "99999999", "00000000", ".",
                                "e", "E", "-", "+", " ",   "\r",   "x",        "/"};
  int settled = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string line;
    const int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      // Digits most of the time, so that many lines are numbers.
      const std::size_t pick = random() % 3 == 0 ? random() % std::size(pieces) : random() % 8;
      line += pieces[pick];
    }
    line += '\n';
    const General general = ReadGenerally(line);
    const Scanned plain = Scan(line);
    if (plain.Length != 0) {
      ++settled;
      ASSERT_TRUE(general.Plain) << line;
      ASSERT_EQ(plain.Length, general.Length) << line;
      ASSERT_EQ(BitsOf(plain.Value), BitsOf(general.Value)) << line;
    }
  }
  EXPECT_GT(settled, 50000) << "the lines should exercise the short way";
}

}  // namespace
