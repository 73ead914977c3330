#include "console/format_fixed.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string Format(Extended value, std::int32_t width, std::int32_t decimals) {
  const FixedText t = FormatFixed(value, width, decimals);
  EXPECT_GE(t.Length, 0);
  EXPECT_LE(t.Length, kFormatWidthLimit);
  EXPECT_EQ(t.Text[t.Length], '\0');
  return std::string(t.Text, static_cast<std::size_t>(t.Length));
}

std::string Digits(const DecimalDigits& d, int count) {
  return std::string(d.Digits, static_cast<std::size_t>(count));
}

// The shortest text that reads back as the Double, for test names.
std::string Shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The field of the program's result line: width 8, 2 decimals, the value
// a Double.
struct ResultFieldCase {
  double value;
  std::string text;
};
void PrintTo(const ResultFieldCase& c, std::ostream* os) { *os << Shortest(c.value); }

class ResultFieldTest : public ::testing::TestWithParam<ResultFieldCase> {};

TEST_P(ResultFieldTest, Formats) {
  const ResultFieldCase& c = GetParam();
  SCOPED_TRACE(::testing::Message() << "value " << c.value);
  EXPECT_EQ(Format(c.value, 8, 2), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    FormatFixed, ResultFieldTest,
    ::testing::Values(ResultFieldCase{0.0, "    0.00"}, ResultFieldCase{9.75, "    9.75"},
                      ResultFieldCase{12.5, "   12.50"}, ResultFieldCase{0.1, "    0.10"},
                      ResultFieldCase{2.0 / 3.0, "    0.67"}, ResultFieldCase{0.125, "    0.13"},
                      ResultFieldCase{0.005, "    0.01"}, ResultFieldCase{0.015, "    0.02"},
                      ResultFieldCase{1.115, "    1.11"}, ResultFieldCase{1.005, "    1.00"},
                      ResultFieldCase{2.675, "    2.67"}, ResultFieldCase{9.995, "    9.99"},
                      ResultFieldCase{9.999, "   10.00"}, ResultFieldCase{99999.995, "99999.99"},
                      ResultFieldCase{99999.999, "100000.00"},
                      ResultFieldCase{123456.789, "123456.79"},
                      ResultFieldCase{1e20, std::string("1") + std::string(20, '0') + ".00"},
                      ResultFieldCase{1e36, std::string("1") + std::string(16, '0') + "42" +
                                                std::string(18, '0') + ".00"},
                      ResultFieldCase{std::ldexp(1.0, 120), " 1.3E+0036"},
                      ResultFieldCase{1e40, " 1.0E+0040"}, ResultFieldCase{9.96e40, " 1.0E+0041"},
                      ResultFieldCase{1.06e37, " 1.0E+0037"},
                      ResultFieldCase{DBL_MAX, " 1.8E+0308"}, ResultFieldCase{kInf, "    +Inf"}));

struct FieldCase {
  double value;
  std::int32_t width;
  std::int32_t decimals;
  std::string text;
};
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << Shortest(c.value) << ":" << c.width << ":" << c.decimals;
}

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, Formats) {
  const FieldCase& c = GetParam();
  SCOPED_TRACE(::testing::Message()
               << "value " << c.value << " width " << c.width << " decimals " << c.decimals);
  EXPECT_EQ(Format(c.value, c.width, c.decimals), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    FormatFixed, FieldTest,
    ::testing::Values(FieldCase{2.5, 0, 0, "3"}, FieldCase{-2.5, 0, 0, "-3"},
                      FieldCase{99.5, 4, 0, " 100"}, FieldCase{1.5, 0, 3, "1.500"},
                      FieldCase{-1.5, 10, 1, "      -1.5"}, FieldCase{-0.0, 8, 2, "   -0.00"},
                      FieldCase{-0.001, 8, 2, "   -0.00"}, FieldCase{-0.005, 8, 2, "   -0.01"},
                      FieldCase{0.00005, 8, 4, "  0.0001"},
                      FieldCase{1.0 / 3.0, 0, 20, "0.33333333333333331000"},
                      FieldCase{123.456, 0, 20, "123.45600000000000310000"},
                      FieldCase{1.0, 300, 2, std::string(251, ' ') + "1.00"},
                      FieldCase{1234.5, 8, -1, " 1.2E+0003"},
                      FieldCase{1234.5, 15, -1, " 1.234500E+0003"},
                      FieldCase{1234.5, 30, -1, "     1.23450000000000000E+0003"},
                      FieldCase{0.000123, 12, -1, " 1.230E-0004"},
                      FieldCase{0.0, 10, -1, " 0.0E+0000"}, FieldCase{-0.0, 10, -1, "-0.0E+0000"},
                      FieldCase{12.5, 0, -1, " 1.2E+0001"}, FieldCase{1e300, 0, 2, " 1.0E+0300"},
                      FieldCase{std::numeric_limits<double>::quiet_NaN(), 0, 2, "Nan"},
                      FieldCase{kInf, 2, 2, "+Inf"}, FieldCase{-kInf, 8, -1, "    -Inf"}));

TEST(FormatFixedTest, DecimalsAreLimitedTo216) {
  const std::string expected = std::string("1.") + std::string(216, '0');
  EXPECT_EQ(Format(1.0L, 0, 216), expected);
  EXPECT_EQ(Format(1.0L, 0, 217), expected);
  EXPECT_EQ(Format(1.0L, 0, 100000), expected);
}

TEST(FormatFixedTest, ExtendedBeyondTheDoubleRange) {
  EXPECT_EQ(Format(1e4000L, 0, -1), " 1.0E+4000");
  EXPECT_EQ(Format(-1e-4000L, 0, -1), "-1.0E-4000");
  EXPECT_EQ(Format(1e4000L, 8, 2), " 1.0E+4000");
}

TEST(FormatFixedTest, TextNeverPassesTheWidthLimit) {
  EXPECT_EQ(Format(-1.0L, 100000, -1), std::string(229, ' ') + "-1.00000000000000000E+0000");
  // The longest fixed body: a sign, 36 integer digits (18 significant), a
  // point and 216 decimals.
  EXPECT_EQ(
      Format(-std::ldexp(1.0L, 119), 0, 216),
      std::string("-664613997892457936") + std::string(18, '0') + "." + std::string(216, '0'));
}

TEST(ProduceDigitsTest, RoundingUpCarriesIntoTheCarryDigit) {
  DecimalDigits d;
  ProduceDigits(3, 9.999L, &d);
  EXPECT_EQ(d.Carry, 1);
  EXPECT_EQ(Digits(d, 3), "000");
}

TEST(ProduceDigitsTest, FirstDigitLeftOutRoundsUpFromFive) {
  DecimalDigits d;
  ProduceDigits(2, 1.25L, &d);
  EXPECT_EQ(d.Carry, 0);
  EXPECT_EQ(Digits(d, 2), "13");

  ProduceDigits(2, 1.2499L, &d);
  EXPECT_EQ(d.Carry, 0);
  EXPECT_EQ(Digits(d, 2), "12");

  ProduceDigits(4, 1.2995L, &d);
  EXPECT_EQ(d.Carry, 0);
  EXPECT_EQ(Digits(d, 4), "1300");
}

TEST(ProduceDigitsTest, ValueAtTenGivesTheCarryAndZeros) {
  DecimalDigits d;
  ProduceDigits(18, 10.0L, &d);
  EXPECT_EQ(d.Carry, 1);
  EXPECT_EQ(Digits(d, 18), std::string(18, '0'));
}

TEST(ProduceDigitsTest, EighteenDigitsAndMorePadWithZeros) {
  DecimalDigits d;
  ProduceDigits(18, 1.0L / 3.0L, &d);
  EXPECT_EQ(d.Carry, 0);
  EXPECT_EQ(Digits(d, 18), "033333333333333333");

  ProduceDigits(25, 1.5L, &d);
  EXPECT_EQ(d.Carry, 0);
  EXPECT_EQ(Digits(d, 25), std::string("15") + std::string(23, '0'));
}

TEST(ScaleDecimalTest, ZeroStaysZero) {
  const ScaledDecimal s = ScaleDecimal(0.0L);
  EXPECT_EQ(s.Scaled, 0.0L);
  EXPECT_EQ(s.Exponent, 0);
}

// 1.5 * 10^n scales to 1.5 with exponent n, or to 15 with exponent n - 1,
// over the whole Extended range, subnormals included.
TEST(ScaleDecimalTest, ScalesIntoOneToSixteen) {
  for (int n = -4945; n <= 4931; n += 7) {
    const std::string text = "1.5e" + std::to_string(n);
    const Extended magnitude = std::strtold(text.c_str(), nullptr);
    const ScaledDecimal s = ScaleDecimal(magnitude);
    SCOPED_TRACE(text);
    EXPECT_GE(s.Scaled, 1.0L);
    EXPECT_LT(s.Scaled, 16.0L);
    if (s.Exponent == n) {
      EXPECT_LT(s.Scaled, 10.0L);
    } else {
      EXPECT_EQ(s.Exponent, n - 1);
      EXPECT_GE(s.Scaled, 10.0L);
    }
  }
}

}  // namespace
