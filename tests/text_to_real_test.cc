#include "console/text_to_real.h"

#include "console/power_of_ten.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>

#include "core/failures.h"

namespace {

constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

std::string Describe(Extended v) {
  std::ostringstream s;
  s << std::hexfloat << v << " (" << std::defaultfloat << v << ")";
  return s.str();
}

// Equal bit for bit in the 80 bits that hold the value: tells -0 from +0.
::testing::AssertionResult SameBits(Extended expected, Extended actual) {
  if (std::memcmp(&expected, &actual, 10) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected " << Describe(expected) << ", got " << Describe(actual);
}

struct Conversion {
  std::int32_t error;
  Extended value;
};

Conversion Convert(const std::string& text) {
  Conversion c{-1, -12345.0L};
  c.error = TextToReal(text.data(), static_cast<std::int32_t>(text.size()), &c.value);
  return c;
}

// M := M * 10 then M := M + d, each step rounded to the 64-bit significand.
Extended DigitsByDefinition(const std::string& digits) {
  volatile Extended m = 0;
  for (const char c : digits) {
    m = m * 10;
    m = m + static_cast<Extended>(c - '0');
  }
  return m;
}

// A token for test names and traces: bytes outside printable ASCII as \xNN.
std::string Shown(const char* text) {
  std::string shown = "[";
  for (const char* p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte > 0x20 && byte < 0x7F) {
      shown += *p;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown + "]";
}

struct ValidCase {
  const char* text;
  Extended expected;
};
void PrintTo(const ValidCase& c, std::ostream* os) { *os << Shown(c.text); }

class ValidTokenTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidTokenTest, ConvertsExactly) {
  const ValidCase& c = GetParam();
  SCOPED_TRACE(Shown(c.text));
  const Conversion r = Convert(c.text);
  EXPECT_EQ(r.error, 0);
  EXPECT_TRUE(SameBits(c.expected, r.value));
}

INSTANTIATE_TEST_SUITE_P(
    TextToReal, ValidTokenTest,
    ::testing::Values(
        ValidCase{"5.", 5.0L}, ValidCase{".5", 0.5L}, ValidCase{"+5", 5.0L},
        ValidCase{"2.5e+1", 25.0L}, ValidCase{"5.e3", 5000.0L}, ValidCase{"1E-2", 1.0L / 100.0L},
        ValidCase{"12", 12.0L}, ValidCase{"007", 7.0L}, ValidCase{".", 0.0L}, ValidCase{"e5", 0.0L},
        ValidCase{".e5", 0.0L}, ValidCase{"+e5", 0.0L}, ValidCase{"-0", -0.0L},
        ValidCase{"-.0", -0.0L}, ValidCase{"0e6000", 0.0L}, ValidCase{"-0e6000", -0.0L},
        ValidCase{"1e5120", kInf}, ValidCase{"1e9999", kInf}, ValidCase{"-1e9999", -kInf},
        ValidCase{"1e-5000", 0.0L}, ValidCase{"1e-9999", 0.0L}, ValidCase{"-1e-9999", -0.0L},
        ValidCase{"1e99999999999", kInf}, ValidCase{"1e-99999999999", 0.0L}));

TEST(TextToRealTest, LargeExponentsWithinTheRangeStayFinite) {
  Extended value = 0;
  ASSERT_EQ(TextToReal("1e4932", 6, &value), 0);
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_GT(value, 1e4931L);

  ASSERT_EQ(TextToReal("1e400", 5, &value), 0);
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_GT(value, static_cast<Extended>(DBL_MAX));
}

struct InvalidCase {
  const char* text;
  std::int32_t position;
  Extended value;  // the digits before the bad character, unscaled and unsigned
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << Shown(c.text); }

class InvalidTokenTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidTokenTest, ReportsFirstBadCharacter) {
  const InvalidCase& c = GetParam();
  SCOPED_TRACE(Shown(c.text));
  const Conversion r = Convert(c.text);
  EXPECT_EQ(r.error, c.position);
  EXPECT_TRUE(SameBits(c.value, r.value));
}

INSTANTIATE_TEST_SUITE_P(
    TextToReal, InvalidTokenTest,
    ::testing::Values(
        InvalidCase{"1,5", 2, 1.0L}, InvalidCase{"1.5.2", 4, 15.0L}, InvalidCase{"5abc", 2, 5.0L},
        InvalidCase{"+", 2, 0.0L}, InvalidCase{"-", 2, 0.0L}, InvalidCase{"", 1, 0.0L},
        InvalidCase{"1e", 3, 1.0L}, InvalidCase{"1e+", 4, 1.0L}, InvalidCase{"1e5x", 4, 1.0L},
        InvalidCase{"e", 2, 0.0L}, InvalidCase{"+-5", 2, 0.0L}, InvalidCase{"$10", 1, 0.0L},
        InvalidCase{"INF", 1, 0.0L}, InvalidCase{"NAN", 1, 0.0L}, InvalidCase{"12abc", 3, 12.0L},
        InvalidCase{"-5abc", 3, 5.0L}, InvalidCase{"1\xC3\xA9", 2, 1.0L},
        InvalidCase{"\x80", 1, 0.0L}, InvalidCase{"7.2\xFF", 4, 72.0L}));

TEST(TextToRealTest, ValueBeyondExtendedRangeRaisesOverflow) {
  for (const char* text : {"1e4933", "1e5000", "-1e4933"}) {
    SCOPED_TRACE(text);
    Extended value = 0;
    EXPECT_THROW(TextToReal(text, static_cast<std::int32_t>(std::strlen(text)), &value), EOverflow);
  }
}

// The digits alone can pass the Extended range: the step M := M * 10 that
// overflows must raise EOverflow like every other overflow, not leave an
// infinity that the scaling and the caller take for a valid value.
TEST(TextToRealTest, DigitsBeyondTheExtendedRangeRaiseOverflow) {
  Extended value = 0;
  const std::string integer = std::string("1") + std::string(4933, '0');
  std::int32_t error = -1;
  EXPECT_THROW(
      error = TextToReal(integer.data(), static_cast<std::int32_t>(integer.size()), &value),
      EOverflow)
      << "returned " << error << " with " << Describe(value);

  // 0.999...9 with 5000 nines lies below 1: an infinity is wrong whatever
  // the rounding of the digits.
  const std::string fraction = std::string("0.") + std::string(5000, '9');
  try {
    const Conversion r = Convert(fraction);
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(std::isfinite(r.value)) << "got " << Describe(r.value);
  } catch (const EOverflow&) {
  }
}

TEST(TextToRealTest, DigitRunsOfEveryLengthAndPlaceMatchTheStepByStepDefinition) {
  // Digits are taken several at a time where that stays exact; every split
  // of a run by the point, and every length up to a whole token, must give
  // the step-by-step value.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next_digit = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<char>('0' + state % 10);
  };
  for (int length = 1; length <= 64; ++length) {
    for (int trial = 0; trial < 20; ++trial) {
      std::string digits;
      for (int i = 0; i < length; ++i) digits += next_digit();
      const int point = static_cast<int>(state % static_cast<std::uint64_t>(length + 1));
      const std::string text = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                               digits.substr(static_cast<std::size_t>(point)) + "e" +
                               std::to_string(length - point);
      SCOPED_TRACE(text);
      const Conversion r = Convert(text.size() <= 64 ? text : digits);
      EXPECT_EQ(r.error, 0);
      EXPECT_TRUE(SameBits(DigitsByDefinition(digits), r.value));
    }
  }
}

TEST(TextToRealTest, DigitsPastTheExactRangeRoundEachStep) {
  for (const std::string digits :
       {"18446744073709551615", "98765432109876543219", "1234567890123456789012345",
        "9999999999999999999999999999999999999999999999999999999999999999"}) {
    SCOPED_TRACE(digits);
    const Conversion r = Convert(digits);
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(SameBits(DigitsByDefinition(digits), r.value));
  }
}

TEST(TextToRealTest, LongFractionScalesTheRoundedDigits) {
  const std::string digits = "3141592653589793238462643383279502884197169399375105820974944592";
  ASSERT_EQ(digits.size(), 64u);
  const Conversion r = Convert("0." + digits);
  EXPECT_EQ(r.error, 0);
  // 10^-64: divided by small[0] = 1, then by medium[2] = 10^64.
  volatile Extended expected = DigitsByDefinition(digits);
  expected = expected / MediumPowerOfTen(2);
  EXPECT_TRUE(SameBits(expected, r.value));
}

// The tables must hold the Extended value nearest to each power of ten;
// glibc's strtold rounds correctly.
Extended NearestPowerOfTen(int n) {
  const std::string text = "1e" + std::to_string(n);
  return std::strtold(text.c_str(), nullptr);
}

TEST(PowerOfTenTableTest, EveryEntryIsTheNearestExtended) {
  for (int i = 0; i < 32; ++i) {
    EXPECT_TRUE(SameBits(NearestPowerOfTen(i), SmallPowerOfTen(i))) << "small[" << i << "]";
  }
  for (int k = 1; k < 16; ++k) {
    EXPECT_TRUE(SameBits(NearestPowerOfTen(32 * k), MediumPowerOfTen(k))) << "medium[" << k << "]";
  }
  for (int j = 1; j < 10; ++j) {
    EXPECT_TRUE(SameBits(NearestPowerOfTen(512 * j), LargePowerOfTen(j))) << "large[" << j << "]";
  }
}

TEST(ScaleByPowerOfTenTest, ZeroExponentReturnsValueUnchanged) {
  for (const Extended v : {0.1L, -0.0L, 3.0L, -kInf}) {
    EXPECT_TRUE(SameBits(v, ScaleByPowerOfTen(v, 0)));
  }
}

TEST(ScaleByPowerOfTenTest, MultipliesSmallThenMediumThenLarge) {
  // 600 = 24 + 32 * 2 + 512 * 1.
  volatile Extended expected = 1.0L;
  expected = expected * SmallPowerOfTen(24);
  expected = expected * MediumPowerOfTen(2);
  expected = expected * LargePowerOfTen(1);
  EXPECT_TRUE(SameBits(expected, ScaleByPowerOfTen(1.0L, 600)));

  // 4900 = 4 + 32 * 9 + 512 * 9.
  volatile Extended near_top = 3.0L;
  near_top = near_top * SmallPowerOfTen(4);
  near_top = near_top * MediumPowerOfTen(9);
  near_top = near_top * LargePowerOfTen(9);
  EXPECT_TRUE(SameBits(near_top, ScaleByPowerOfTen(3.0L, 4900)));
}

TEST(ScaleByPowerOfTenTest, DividesSmallThenMediumThenLarge) {
  volatile Extended expected = 1.0L;
  expected = expected / SmallPowerOfTen(24);
  expected = expected / MediumPowerOfTen(2);
  expected = expected / LargePowerOfTen(1);
  EXPECT_TRUE(SameBits(expected, ScaleByPowerOfTen(1.0L, -600)));

  volatile Extended seven = 7.0L;
  seven = seven / SmallPowerOfTen(31);
  seven = seven / MediumPowerOfTen(15);
  seven = seven / LargePowerOfTen(9);
  EXPECT_TRUE(SameBits(seven, ScaleByPowerOfTen(7.0L, -(31 + 32 * 15 + 512 * 9))));
}

TEST(ScaleByPowerOfTenTest, ExponentsPastTheLimitSaturate) {
  EXPECT_TRUE(SameBits(0.0L, ScaleByPowerOfTen(1.0L, -5120)));
  EXPECT_TRUE(SameBits(0.0L, ScaleByPowerOfTen(-1.0L, -1000000000)));
  EXPECT_TRUE(SameBits(kInf, ScaleByPowerOfTen(1e-4000L, 5120)));
  EXPECT_TRUE(SameBits(kInf, ScaleByPowerOfTen(2.0L, 1000000000)));
  EXPECT_TRUE(SameBits(0.0L, ScaleByPowerOfTen(0.0L, 5120)));
  EXPECT_TRUE(SameBits(-0.0L, ScaleByPowerOfTen(-0.0L, 6000)));
}

TEST(ScaleByPowerOfTenTest, ProductBeyondTheRangeRaisesOverflow) {
  EXPECT_THROW(ScaleByPowerOfTen(1.0L, 4933), EOverflow);
  EXPECT_THROW(ScaleByPowerOfTen(1e4000L, 1000), EOverflow);
}

}  // namespace
