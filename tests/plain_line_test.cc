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

// What the general reader makes of the line, as far as the short way may
// settle it: leading spaces, a token (up to the first blank) of fewer than
// 64 bytes, and the rest of the line up to LF with no 0x1A byte.  A number
// that is not negative and whose scale is at most 31 counts; a token that
// is not a number drops the line.
struct General {
  bool Settled = false;
  bool Counts = false;
  std::int32_t Length = 0;
  Extended Value = 0;
};

General ReadGenerally(const std::string& line) {
  General general;
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  std::size_t stop = start;
  while (stop < line.size() && static_cast<unsigned char>(line[stop]) > 0x20) ++stop;
  if (stop == start || stop == line.size() || stop - start >= 64) return general;
  std::size_t end = stop;
  while (end < line.size() && line[end] != '\n' && line[end] != '\x1a') ++end;
  if (end == line.size() || line[end] == '\x1a') return general;
  const NumberScan scan = ScanNumber(line.data() + start, line.data() + stop);
  general.Counts = scan.Complete && scan.Stop == line.data() + stop;
  if (general.Counts) {
    if (scan.Negative || scan.Scale > 31) return general;
    try {
      general.Value = NumberValue(scan);
    } catch (const EOverflow&) {
      return general;  // a failure, never settled
    }
  }
  general.Settled = true;
  general.Length = static_cast<std::int32_t>(end + 1);
  return general;
}

// The line in a buffer of its own, with the 0 byte that ends it, and then
// `after` (digits by default: stale bytes that must not be taken for the
// line's).
struct Scanned {
  std::int32_t Length = 0;
  bool Counts = false;
  Extended Value = 0;
};

Scanned Scan(const std::string& line, const std::string& after = std::string(80, '7')) {
  std::vector<unsigned char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  buffer.insert(buffer.end(), after.begin(), after.end());
  Scanned scanned;
  const std::int32_t used =
      ScanPlainLine(buffer.data(), static_cast<std::int32_t>(line.size()), scanned.Value);
  scanned.Length = used < 0 ? -used : used;
  scanned.Counts = used > 0;
  return scanned;
}

class SettledLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SettledLineTest, SameValueAndLengthAsTheGeneralReader) {
  const std::string& line = GetParam();
  const General general = ReadGenerally(line);
  ASSERT_TRUE(general.Settled && general.Counts) << "the table holds counted lines only";
  const Scanned plain = Scan(line);
  EXPECT_EQ(plain.Length, general.Length);
  EXPECT_TRUE(plain.Counts);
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
                      // 20 digits: the last one is rounded in
                      "12345.123456789012345\n", "1234567890123456789.5\n",
                      "0.1234567890123456789\n", ".99999999100000000123\n",
                      "99999999999999999999.\n", "9999999999999999999.99\n",
                      "1.2345678901234567891e-5\n", "5e0000\n", "5e00001\n", "7.5E+31\n",
                      // 63 bytes: the longest number the short way takes
                      std::string(59, '9') + "e-31\n",
                      // the rest of the line is skipped
                      "1 \n", "1\t\n", "1 2\n", "1\r\r\n", "12 x\n", "7 -1\n"));

class DroppedLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DroppedLineTest, InvalidTokenDropsTheWholeLine) {
  const std::string& line = GetParam();
  const General general = ReadGenerally(line);
  ASSERT_TRUE(general.Settled && !general.Counts) << "the table holds invalid tokens only";
  const Scanned plain = Scan(line);
  EXPECT_EQ(plain.Length, static_cast<std::int32_t>(line.size()));
  EXPECT_FALSE(plain.Counts);
}

INSTANTIATE_TEST_SUITE_P(Lines, DroppedLineTest,
                         ::testing::Values("abc\n", "abc def\n", "1,5\n", "12x\n", "x7\n",
                                           "1.2.3\n", "1/2\n", "1e\n", "1e+\n", "1e+-5\n", "+\n",
                                           "-\n", "-5abc\n", "  abc -1\n", "\xff\n",
                                           std::string(63, 'x') + "\n"));

class UnsettledLineTest : public ::testing::TestWithParam<std::string> {};

TEST_P(UnsettledLineTest, LeftToTheGeneralReader) { EXPECT_EQ(Scan(GetParam()).Length, 0); }

INSTANTIATE_TEST_SUITE_P(Lines, UnsettledLineTest,
                         ::testing::Values(
                             // negative numbers, which end the entry, and -0
                             "-1\n", "-0\n", "-1 x\n",
                             // blanks other than leading spaces, which the general reader skips
                             // across lines, and empty lines
                             "\t5\n", "\n", "   \n", "\r\n",
                             // a 0x1A byte, which ends the input where it stands
                             "\x1a\n", "1\x1a\n", "abc\x1a\n", "1 \x1a\n",
                             // scales that could pass the Double range, and tokens of 64 bytes
                             "1e32\n", "1e12345\n", std::string(64, '1') + "\n",
                             std::string(64, 'x') + "\n",
                             // the line end is not within the length
                             "12", "1.5e3", "   ", "1\r", "abc", "1 2"));

TEST(PlainLineTest, TakesNothingPastTheLength) {
  // Past the length come the 0 byte and then stale bytes that would
  // continue the line; none of them may be taken.
  EXPECT_EQ(Scan("12", "\n").Length, 0);
  EXPECT_EQ(Scan("12", "34\n").Length, 0);
  EXPECT_EQ(Scan("1.", "5\n").Length, 0);
  EXPECT_EQ(Scan("1e", "5\n").Length, 0);
  EXPECT_EQ(Scan("12\r", "\n").Length, 0);
  EXPECT_EQ(Scan("12\n", "34\n").Length, 3);
}

// Random lines built from the bytes that matter: the short way must settle
// exactly the lines that the general reader's rules let it settle, with the
// same length, and the same value for those that count.
TEST(PlainLineTest, AgreesWithTheGeneralReaderOnRandomLines) {
  std::mt19937_64 random(20261216);
  const std::string pieces[] = {"0",        "1", "5", "9",  "123", "4567", "99999999",
                                "00000000", ".", "e", "E",  "-",   "+",    " ",
                                "\r",       "x", "/", "\t", ",",   "\n",   "\xff"};
  int settled = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string line;
    const int count = static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
      // Digits most of the time, so that many lines are numbers.
      const std::uint64_t pick = random() % 3 == 0 ? random() % std::size(pieces) : random() % 8;
      line += pieces[pick];
    }
    line += '\n';
    const General general = ReadGenerally(line);
    const Scanned plain = Scan(line);
    ASSERT_EQ(plain.Length, general.Length) << line;
    if (plain.Length != 0) {
      ++settled;
      ASSERT_EQ(plain.Counts, general.Counts) << line;
      if (plain.Counts) {
        ASSERT_EQ(BitsOf(plain.Value), BitsOf(general.Value)) << line;
      }
    }
  }
  EXPECT_GT(settled, 50000) << "the lines should exercise the short way";
}

// Random numbers around the bounds of the one-pass scan: 0 to 22 digits
// before and after the point, exponents of 0 to 5 digits, leading zeros,
// and each line end.
TEST(PlainLineTest, AgreesWithTheGeneralReaderOnNumberShapes) {
  std::mt19937_64 random(1216);
  const auto digits = [&random](std::uint64_t count) {
    std::string run;
    for (std::uint64_t i = 0; i < count; ++i) {
      run += static_cast<char>(random() % 4 == 0 ? '0' : '0' + random() % 10);
    }
    return run;
  };
  const std::string signs[] = {"", "+", "-"};
  const std::string ends[] = {"\n", "\r\n", "\r", " \n", "x\n", ""};
  int counted = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string line = digits(random() % 23);
    if (random() % 2 == 0) line += '.' + digits(random() % 23);
    if (random() % 3 == 0) {
      line += random() % 2 == 0 ? 'e' : 'E';
      line += signs[random() % std::size(signs)];
      line += digits(random() % 6);
    }
    line += ends[random() % 8 % std::size(ends)];
    const General general = ReadGenerally(line);
    const Scanned plain = Scan(line);
    ASSERT_EQ(plain.Length, general.Length) << line;
    ASSERT_EQ(plain.Counts, general.Counts && general.Settled) << line;
    if (plain.Counts) {
      ++counted;
      ASSERT_EQ(BitsOf(plain.Value), BitsOf(general.Value)) << line;
    }
  }
  EXPECT_GT(counted, 50000) << "the lines should exercise the short way";
}

}  // namespace
