// The number syntax and the conversion of a token's text to a real.
#include "console/text_to_real.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/power_of_ten.h"
#include "core/failures.h"
#include "tests/test_support.h"

namespace {

const Extended kInf = ExtendedInfinity();

struct Conversion {
  std::int32_t error;
  Extended value;
};

// A token's text read as the reader reads it: its bytes with a blank after
// them.  The error position is 0 for a whole
// number, else the 1-based position of the first byte that does not fit
// (the length plus one for a text that ends too early); the value is then
// the digits before that byte, unscaled and unsigned.
Conversion Convert(const std::string& text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  bytes.push_back(' ');
  // A scan may load whole words up to the slack after the byte that ends
  // the token.
  bytes.resize(bytes.size() + number_scan::kWordSlack);
  TNumber number;
  bool complete = false;
  const unsigned char* const stop = number_scan::ScanNumber(bytes.data(), number, complete);
  const auto fit = static_cast<std::int32_t>(stop - bytes.data());
  Conversion c{0, 0};
  if (complete && fit == static_cast<std::int32_t>(text.size())) {
    c.value = TextToReal(number);
  } else {
    c.error = fit + 1;
    c.value = DigitsValue(number);
  }
  return c;
}

// M := M * 10 then M := M + d, each step rounded to the 64-bit significand.
Extended StepByStepDigits(const std::string& digits) {
  Extended m = 0;
  for (const char c : digits) {
    m = m * 10;
    m = m + (c - '0');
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
        ValidCase{"5.", 5}, ValidCase{".5", 0.5}, ValidCase{"+5", 5}, ValidCase{"2.5e+1", 25},
        ValidCase{"5.e3", 5000}, ValidCase{"1E-2", Extended(1) / 100}, ValidCase{"12", 12},
        ValidCase{"007", 7}, ValidCase{".", 0}, ValidCase{"e5", 0}, ValidCase{".e5", 0},
        ValidCase{"+e5", 0}, ValidCase{"-0", -Extended(0)}, ValidCase{"-.0", -Extended(0)},
        ValidCase{"0e6000", 0}, ValidCase{"-0e6000", -Extended(0)}, ValidCase{"1e5120", kInf},
        ValidCase{"1e9999", kInf}, ValidCase{"-1e9999", -kInf}, ValidCase{"1e-5000", 0},
        ValidCase{"1e-9999", 0}, ValidCase{"-1e-9999", -Extended(0)},
        ValidCase{"1e99999999999", kInf}, ValidCase{"1e-99999999999", 0}));

TEST(TextToRealTest, LargeExponentsWithinTheRangeStayFinite) {
  // 1e4932 lies between 2^16383 and 2^16384, 1e400 between 2^1328 and
  // 2^1329: finite, and 1e400 beyond the Double range.
  for (const auto& [text, binary_exponent] :
       {std::pair<std::string, int>{"1e4932", 16383}, {"1e400", 1328}}) {
    SCOPED_TRACE(text);
    const Conversion r = Convert(text);
    EXPECT_EQ(r.error, 0);
    EXPECT_FALSE(IsInfinite(r.value));
    EXPECT_EQ(BinaryExponent(r.value), binary_exponent);
  }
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
    ::testing::Values(InvalidCase{"1,5", 2, 1}, InvalidCase{"1.5.2", 4, 15},
                      InvalidCase{"5abc", 2, 5}, InvalidCase{"+", 2, 0}, InvalidCase{"-", 2, 0},
                      InvalidCase{"", 1, 0}, InvalidCase{"1e", 3, 1}, InvalidCase{"1e+", 4, 1},
                      InvalidCase{"1e5x", 4, 1}, InvalidCase{"e", 2, 0}, InvalidCase{"+-5", 2, 0},
                      InvalidCase{"$10", 1, 0}, InvalidCase{"INF", 1, 0}, InvalidCase{"NAN", 1, 0},
                      InvalidCase{"12abc", 3, 12}, InvalidCase{"-5abc", 3, 5},
                      InvalidCase{"1\xC3\xA9", 2, 1}, InvalidCase{"\x80", 1, 0},
                      InvalidCase{"7.2\xFF", 4, 72}));

// Beyond the Extended range: the scaling overflows, and raises EOverflow
// rather than yielding an infinity.
TEST(TextToRealTest, ValueBeyondTheExtendedRangeRaisesOverflow) {
  for (const std::string text : {"1e4933", "1e5000", "-1e4933", "0.0001e4937"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Convert(text), EOverflow);
  }
}

TEST(TextToRealTest, DigitRunsOfEveryLengthAndPlaceAccumulateStepByStep) {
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
      EXPECT_TRUE(SameBits(StepByStepDigits(digits), r.value));
    }
  }
}

TEST(TextToRealTest, ADigitRunEndsAtItsFirstByteThatIsNoDigitWhateverFollows) {
  // The digits after the point are told from the other bytes several at a
  // time: every byte value, after every count of digits, followed by bytes
  // that borrow or carry (0x00, '/', ':', 0xFF) or by more digits, must end
  // the run exactly where the bytes '0' to '9' end.
  using namespace std::string_literals;
  for (int length = 0; length <= 17; ++length) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
      for (const std::string& after :
           {""s, "\x00\x00"s, "//////"s, "::::::"s, "\xFF\xFF\xFF"s, "123456789"s}) {
        std::string text = "7.";
        for (int i = 0; i < length; ++i) text += static_cast<char>('0' + (i * 7 + 3) % 10);
        text += static_cast<char>(byte);
        text += after;
        // By the rule: the run is every byte from '0' to '9' after the point.
        std::size_t end = 2;
        std::uint64_t value = 0;
        for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
          value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
        }
        std::vector<unsigned char> bytes(text.begin(), text.end());
        bytes.push_back(' ');
        bytes.resize(bytes.size() + number_scan::kWordSlack);
        SCOPED_TRACE(testing::Message()
                     << length << " digits, then byte " << byte << " and " << Shown(after.c_str()));
        TNumber number;
        bool complete = false;
        number_scan::ScanNumber(bytes.data(), number, complete);
        ASSERT_EQ(number.FractionDigits, static_cast<std::int32_t>(end - 2));
        if (end - 2 <= static_cast<std::size_t>(number_scan::kExactDigits) - 1) {
          ASSERT_EQ(number.Digits, 7 * number_scan::kPowersOfTen[end - 2] + value);
        }
      }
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
    EXPECT_TRUE(SameBits(StepByStepDigits(digits), r.value));
  }
}

TEST(TextToRealTest, TwentyDigitsTakeTheirLastStepRoundedWhateverTheirFirstDigitAndPoint) {
  // Twenty digits pass 2^64 from the first digit 2 on: every first digit,
  // with the point before, among and after them, must give the
  // step-by-step value.
  for (char first = '0'; first <= '9'; ++first) {
    for (const std::size_t point : {0u, 1u, 10u, 19u, 20u}) {
      const std::string digits = first + std::string("9876543210987654325");
      const std::string text = digits.substr(0, point) + "." + digits.substr(point);
      SCOPED_TRACE(text);
      const Conversion r = Convert(text);
      EXPECT_EQ(r.error, 0);
      Extended expected = StepByStepDigits(digits);
      const std::size_t fraction_digits = digits.size() - point;
      expected = expected / power_of_ten::kSmallPowers[fraction_digits];
      EXPECT_TRUE(SameBits(expected, r.value));
    }
  }
}

TEST(TextToRealTest, LongFractionScalesTheRoundedDigits) {
  const std::string digits = "3141592653589793238462643383279502884197169399375105820974944592";
  ASSERT_EQ(digits.size(), 64u);
  const Conversion r = Convert("0." + digits);
  EXPECT_EQ(r.error, 0);
  // 10^-64: divided by small[0] = 1, then by medium[2] = 10^64.
  Extended expected = StepByStepDigits(digits);
  expected = expected / power_of_ten::kMediumPowers[2];
  EXPECT_TRUE(SameBits(expected, r.value));
}

}  // namespace
