/*
 * Checks how floating-point values become decimal text, from the finished field down to the steps
 * beneath it. The field tests send table rows through one helper, which tests the length and
 * terminator on every call before the text is compared. The lower tests take the two steps alone:
 * scaling a value to between 1 and 16 with a decimal exponent, and turning such a scaled value
 * into a carry and a run of digits. Most inputs are Doubles widened to Extended; values beyond the
 * Double range are built by scaling with powers of ten. The tests share no state and can run in
 * any order.
 */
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

#include "console/power_of_ten.h"
#include "tests/test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Infinity minus infinity is NaN under IEEE arithmetic; computing it in Extended gives the NaN
// directly in the type under test.
Extended NanValue() {
  const Extended inf = ExtendedInfinity();
  return inf - inf;
}

// Every formatting test goes through here, so the length range and the terminator are checked for
// each value, not only in the tests about limits.
std::string Format(Extended value, std::int32_t width, std::int32_t decimals) {
  const FixedText t = FormatFixed(value, width, decimals);
  EXPECT_GE(t.Length, 0);
  EXPECT_LE(t.Length, kFormatWidthLimit);
  EXPECT_EQ(t.Text[t.Length], '\0');
  return std::string(t.Text, static_cast<std::size_t>(t.Length));
}

// Takes the count from the caller and does not look for a terminator in the digit area.
std::string Digits(const DecimalDigits& d, int count) {
  return std::string(d.Digits, static_cast<std::size_t>(count));
}

// The shortest text that reads back as the Double, for test names.
std::string Shortest(double value) {
  // The longest such text has 24 characters, as in -2.2250738585072014e-308, so 32 are enough.
  // std::to_chars writes no terminator, which is why the string is built from the end pointer.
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

// Rounding follows the stored Double, not the decimal literal: 0.125 is exact and goes up to 0.13,
// while 1.115 is stored slightly below and gives 1.11. The width is a minimum, so 100000.00 takes
// nine characters in a field of eight. 1e36 still prints in fixed form; 2 to the 120th, about
// 1.33e36, already switches to the exponent form.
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

// The first call sits exactly on the limit and the other two above it, so all three must give the
// same 216 decimals.
TEST(FormatFixedTest, DecimalsAreLimitedTo216) {
  const std::string expected = std::string("1.") + std::string(216, '0');
  EXPECT_EQ(Format(1, 0, 216), expected);
  EXPECT_EQ(Format(1, 0, 217), expected);
  EXPECT_EQ(Format(1, 0, 100000), expected);
}

TEST(FormatFixedTest, ExtendedBeyondTheDoubleRange) {
  // A Double ends near 1.8E+0308, so this value can only be made in Extended. Asked for two
  // decimals below, it is too large for the fixed form and still comes out with an exponent.
  const Extended big = ScaleByPowerOfTen(1, 4000);
  EXPECT_EQ(Format(big, 0, -1), " 1.0E+4000");
  EXPECT_EQ(Format(-ScaleByPowerOfTen(1, -4000), 0, -1), "-1.0E-4000");
  EXPECT_EQ(Format(big, 8, 2), " 1.0E+4000");
}

TEST(FormatFixedTest, TextNeverPassesTheWidthLimit) {
  // The exponent form is 26 characters at its longest, so 229 spaces fill the field to the limit
  // of 255. The fixed body below reaches 254 (1 + 36 + 1 + 216) and stays under it without being
  // cut.
  EXPECT_EQ(Format(-1, 100000, -1), std::string(229, ' ') + "-1.00000000000000000E+0000");
  // The longest fixed body: a sign, 36 integer digits (18 significant), a
  // point and 216 decimals.
  EXPECT_EQ(
      Format(-MakeExtended(1, 119), 0, 216),
      std::string("-664613997892457936") + std::string(18, '0') + "." + std::string(216, '0'));
}

// Widths and decimals at the ends of the 32-bit range: no padding below 0,
// the limit above 255, and the decimals' limit of 216.
TEST(FormatFixedTest, ExtremeWidthsAndDecimals) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(Format(2.5, kMin, 1), "2.5");
  EXPECT_EQ(Format(2.5, kMin, -1), " 2.5E+0000");
  EXPECT_EQ(Format(kInf, kMin, 2), "+Inf");
  // Both extremes at once: the smallest decimals still just mean the exponent form, and the
  // largest width is cut to 255 before the padding is worked out.
  EXPECT_EQ(Format(2.5, kMax, kMin), std::string(229, ' ') + " 2.50000000000000000E+0000");
  EXPECT_EQ(Format(2.5, -1, kMax), "2.5" + std::string(215, '0'));
}

// A carry digit and count digits of a scaled value below 16.
struct DigitsCase {
  double scaled;
  std::int32_t count;
  // 1 when the scaled value is 10 or more, or when rounding runs over the first digit: 9.999 to
  // three digits becomes 1 and 000.
  int carry;
  std::string digits;
};
void PrintTo(const DigitsCase& c, std::ostream* os) { *os << c.scaled << ":" << c.count; }

class ProduceDigitsTest : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(ProduceDigitsTest, CarryAndDigits) {
  const DigitsCase& c = GetParam();
  DecimalDigits d;
  ProduceDigits(c.count, c.scaled, &d);
  EXPECT_EQ(d.Carry, c.carry);
  // Compares exactly the digits asked for; what lies behind them in the digit area is not checked.
  EXPECT_EQ(Digits(d, c.count), c.digits);
}

INSTANTIATE_TEST_SUITE_P(Values, ProduceDigitsTest,
                         ::testing::Values(
                             // Rounding up from the first digit left out, carried into the carry.
                             DigitsCase{9.999, 3, 1, "000"},
                             // Only that digit decides: 5 rounds up, 4 followed by nines does not.
                             DigitsCase{1.25, 2, 0, "13"}, DigitsCase{1.2499, 2, 0, "12"},
                             DigitsCase{1.2996, 4, 0, "1300"},
                             // A scaled value of 10 or more gives the carry digit itself.
                             DigitsCase{10.0, 18, 1, std::string(18, '0')},
                             DigitsCase{15.5, 3, 1, "550"},
                             // Eighteen digits come from the value, the rest are zeros.
                             DigitsCase{1.0 / 3.0, 18, 0, "033333333333333331"},
                             DigitsCase{1.5, 25, 0, std::string("15") + std::string(23, '0')},
                             DigitsCase{0.0, 5, 0, "00000"},
                             DigitsCase{1.5, 256, 0, "15" + std::string(254, '0')}));

TEST(ProduceDigitsTest, CountsOutsideTheDigitAreaAreClamped) {
  DecimalDigits d;
  // The count is cut to 256, the whole digit area; without that the trailing zeros would be
  // written far past its end.
  ProduceDigits(std::numeric_limits<std::int32_t>::max(), 1.5, &d);
  EXPECT_EQ(d.Carry, 0);
  EXPECT_EQ(Digits(d, 256), "15" + std::string(254, '0'));
  // A negative count acts as 0. The first digit left out is then the 9, which rounds up.
  ProduceDigits(-5, 9.75, &d);
  EXPECT_EQ(d.Carry, 1) << "no digit is kept, so the first one left out rounds into the carry";
}

TEST(ScaleDecimalTest, ZeroAndSpecialValuesComeBackUnscaled) {
  for (const Extended value : {Extended(0), ExtendedInfinity(), NanValue()}) {
    const ScaledDecimal s = ScaleDecimal(value);
    // Compares bits because NaN is not equal to itself, so EXPECT_EQ would fail even for a value
    // handed back unchanged.
    EXPECT_TRUE(SameBits(value, s.Scaled));
    EXPECT_EQ(s.Exponent, 0);
  }
}

// 1.5 * 10^n scales to 1.5 with exponent n, or to 15 with exponent n - 1,
// over the whole Extended range, subnormals included.
TEST(ScaleDecimalTest, ScalesIntoOneToSixteen) {
  // Steps of 7 keep the run short and still visit 1411 exponents, from -4945, among the
  // subnormals, to 4925, near the top of the range.
  for (int n = -4945; n <= 4931; n += 7) {
    // 1.5 * 10^n, near enough: the scaling's rounding moves no decimal
    // exponent.
    const Extended magnitude = ScaleByPowerOfTen(1.5, n);
    const ScaledDecimal s = ScaleDecimal(magnitude);
    SCOPED_TRACE(n);
    EXPECT_GE(s.Scaled, 1);
    // The bound is 16 and not 10 because a scaled value may keep a tens digit, which ProduceDigits
    // puts into the carry.
    EXPECT_LT(s.Scaled, 16);
    if (s.Exponent == n) {
      EXPECT_LT(s.Scaled, 10);
    } else {
      // The same value written the other way: 15 times 10^(n-1) equals 1.5 times 10^n.
      EXPECT_EQ(s.Exponent, n - 1);
      EXPECT_GE(s.Scaled, 10);
    }
  }
}

}  // namespace
