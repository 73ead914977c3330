// The token scan (its number syntax, its digits, its end and the 64-byte
// cut) and the conversion of a number token to a real.
#include "console/text_to_real.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "console/power_of_ten.h"
#include "console/scan_bytes.h"
#include "core/failures.h"
#include "tests/test_support.h"

namespace {

const Extended kInf = ExtendedInfinity();

TToken Scan(TScanPointer p) {
  return ScanToken(p, [](const TToken& token) { return token; });
}
TToken ScanWholeSyntax(TScanPointer p) {
  return ScanToken<false>(p, [](const TToken& token) { return token; });
}

// A token as the reader meets it: its text with a blank after it.
TToken ScanText(TextInPaddedBytes& bytes, const std::string& text) {
  bytes.Put(text + " ");
  return Scan(bytes.At(0));
}

// M := M * 10 then M := M + d for each digit, each step rounded to the 64-bit
// significand.
Extended StepByStepDigits(const std::string& digits) {
  Extended m = 0;
  for (const char c : digits) {
    m = m * 10;
    m = m + (c - '0');
  }
  return m;
}

// A token for test names and traces: bytes outside printable ASCII as \xNN.
std::string Shown(const std::string& text) {
  std::string shown = "[";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
      shown += c;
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
  TextInPaddedBytes bytes(c.text);
  const TToken token = ScanText(bytes, c.text);
  ASSERT_TRUE(token.IsNumber);
  EXPECT_EQ(token.End - token.Start, static_cast<std::ptrdiff_t>(std::strlen(c.text)));
  EXPECT_FALSE(token.MayGoOn);
  EXPECT_TRUE(SameBits(c.expected, TextToReal(token.Number)));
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
        ValidCase{"1e99999999999", kInf}, ValidCase{"1e-99999999999", 0},
        ValidCase{"1e0000000000000000000000000000000000000000005", 1e5L},
        ValidCase{"12345678.5", 12345678.5L}, ValidCase{"0.000000000000001", Extended(1) / 1e15L}));

TEST(TextToRealTest, LargeExponentsWithinTheRangeStayFinite) {
  // 1e4932 lies between 2^16383 and 2^16384, 1e400 between 2^1328 and
  // 2^1329: finite, and 1e400 beyond the Double range.
  for (const auto& [text, binary_exponent] :
       {std::pair<std::string, int>{"1e4932", 16383}, {"1e400", 1328}}) {
    SCOPED_TRACE(text);
    TextInPaddedBytes bytes(text);
    const TToken token = ScanText(bytes, text);
    ASSERT_TRUE(token.IsNumber);
    const Extended value = TextToReal(token.Number);
    EXPECT_FALSE(IsInfinite(value));
    EXPECT_EQ(BinaryExponent(value), binary_exponent);
  }
}

// A token that is no number is taken whole all the same: its end is the
// blank after it.
class InvalidTokenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidTokenTest, IsNoNumberAndIsTakenWhole) {
  const std::string text = GetParam();
  SCOPED_TRACE(Shown(text));
  TextInPaddedBytes bytes(text);
  const TToken token = ScanText(bytes, text);
  EXPECT_FALSE(token.IsNumber);
  EXPECT_EQ(token.End - token.Start, static_cast<std::ptrdiff_t>(text.size()));
  EXPECT_FALSE(token.MayGoOn);
}

INSTANTIATE_TEST_SUITE_P(TextToReal, InvalidTokenTest,
                         ::testing::Values("1,5", "1.5.2", "5abc", "+", "-", "1e", "1e+", "1e5x",
                                           "e", "+-5", "$10", "INF", "NAN", "12abc", "-5abc",
                                           "1\xC3\xA9", "\x80", "7.2\xFF", "1e-", "--1", "1..",
                                           "12345.1234567x", "1234567.123456789012345x"));

// Beyond the Extended range: the scaling overflows, and raises EOverflow
// rather than yielding an infinity.
TEST(TextToRealTest, ValueBeyondTheExtendedRangeRaisesOverflow) {
  for (const std::string text : {"1e4933", "1e5000", "-1e4933", "0.0001e4937"}) {
    SCOPED_TRACE(text);
    TextInPaddedBytes bytes(text);
    const TToken token = ScanText(bytes, text);
    ASSERT_TRUE(token.IsNumber);
    EXPECT_THROW(TextToReal(token.Number), EOverflow);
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
  TextInPaddedBytes bytes("");
  for (int length = 1; length <= 64; ++length) {
    for (int trial = 0; trial < 20; ++trial) {
      std::string digits;
      for (int i = 0; i < length; ++i) digits += next_digit();
      const int point = static_cast<int>(state % static_cast<std::uint64_t>(length + 1));
      const std::string text = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                               digits.substr(static_cast<std::size_t>(point)) + "e" +
                               std::to_string(length - point);
      SCOPED_TRACE(text);
      const TToken token = ScanText(bytes, text.size() <= 64 ? text : digits);
      ASSERT_TRUE(token.IsNumber);
      EXPECT_TRUE(SameBits(StepByStepDigits(digits), TextToReal(token.Number)));
    }
  }
}

TEST(TextToRealTest, DigitsPastTheExactRangeRoundEachStep) {
  TextInPaddedBytes bytes("");
  for (const std::string digits :
       {"18446744073709551615", "98765432109876543219", "1234567890123456789012345",
        "9999999999999999999999999999999999999999999999999999999999999999"}) {
    SCOPED_TRACE(digits);
    const TToken token = ScanText(bytes, digits);
    ASSERT_TRUE(token.IsNumber);
    EXPECT_TRUE(SameBits(StepByStepDigits(digits), TextToReal(token.Number)));
  }
}

TEST(TextToRealTest, TwentyDigitsTakeTheirLastStepRoundedWhateverTheirFirstDigitAndPoint) {
  // Twenty digits pass 2^64 from the first digit 2 on: every first digit,
  // with the point before, among and after them, must give the
  // step-by-step value.
  TextInPaddedBytes bytes("");
  for (char first = '0'; first <= '9'; ++first) {
    for (const std::size_t point : {0u, 1u, 10u, 19u, 20u}) {
      const std::string digits = first + std::string("9876543210987654325");
      const std::string text = digits.substr(0, point) + "." + digits.substr(point);
      SCOPED_TRACE(text);
      const TToken token = ScanText(bytes, text);
      ASSERT_TRUE(token.IsNumber);
      Extended expected = StepByStepDigits(digits);
      const std::size_t fraction_digits = digits.size() - point;
      expected = expected / power_of_ten::kSmallPowers[fraction_digits];
      EXPECT_TRUE(SameBits(expected, TextToReal(token.Number)));
    }
  }
}

TEST(TextToRealTest, LongFractionScalesTheRoundedDigits) {
  const std::string digits = "3141592653589793238462643383279502884197169399375105820974944592";
  ASSERT_EQ(digits.size(), 64u);
  TextInPaddedBytes bytes("");
  const TToken token = ScanText(bytes, "0." + digits);
  ASSERT_TRUE(token.IsNumber);
  ASSERT_EQ(token.End - token.Start, 64) << "the token is cut after its 64th byte";
  // 62 digits after the point: 10^-62, divided by small[30], then by
  // medium[1] = 10^32.
  Extended expected = StepByStepDigits(digits.substr(0, 62));
  expected = expected / power_of_ten::kSmallPowers[30];
  expected = expected / power_of_ten::kMediumPowers[1];
  EXPECT_TRUE(SameBits(expected, TextToReal(token.Number)));
}

// The 64-byte cut: a token ends after its 64th byte, wherever the valid
// bytes end, and may go on past them only short of it.
TEST(ScanTokenTest, ATokenHasAtMost64Bytes) {
  const std::string digits(70, '1');
  TextInPaddedBytes bytes("");
  for (std::size_t valid = 1; valid <= digits.size(); ++valid) {
    SCOPED_TRACE(testing::Message() << valid << " valid bytes");
    bytes.Put(digits.substr(0, valid));
    const TToken token = Scan(bytes.At(0));
    const std::ptrdiff_t expected = valid < 64 ? static_cast<std::ptrdiff_t>(valid) : 64;
    EXPECT_EQ(token.End - token.Start, expected);
    EXPECT_EQ(token.MayGoOn, valid < 64) << "a token of 64 bytes is whole";
    EXPECT_TRUE(token.IsNumber);
    EXPECT_TRUE(SameBits(StepByStepDigits(digits.substr(0, static_cast<std::size_t>(expected))),
                         TextToReal(token.Number)));
  }
}

// A token at the very end of a full buffer: every word its scan loads, and
// its 64-byte cut, lie in the room after the valid bytes.  The buffer is
// allocated alone, so that the sanitizer build sees a byte past it.
TEST(ScanTokenTest, ScansAtTheEndOfAFullBufferStayInsideItsRoom) {
  constexpr std::int32_t kFull = 4096;
  for (const std::string last : {"7", "x", "-", "1.", "1e"}) {
    SCOPED_TRACE(last);
    const auto bytes = std::make_unique<TPaddedBytes<kFull>>();
    const auto size = static_cast<std::int32_t>(last.size());
    std::memset(bytes->Data(), ' ', kFull - size);
    std::memcpy(bytes->Data() + kFull - size, last.data(), last.size());
    bytes->PlaceBound(kFull);
    const TToken token = Scan(bytes->At(kFull - size));
    EXPECT_EQ(token.End, bytes->At(kFull));
    EXPECT_TRUE(token.MayGoOn) << "the token may go on past the valid bytes";
  }
}

TEST(ScanTokenTest, BlanksBeforeTheTokenAreTakenAndABoundByteStopsThem) {
  TextInPaddedBytes bytes(std::string(" \t\r\n\0\x01\x1F 42 ", 11));
  const TToken token = Scan(bytes.At(0));
  EXPECT_EQ(token.Start - bytes.At(0), 8);
  EXPECT_TRUE(token.IsNumber);
  EXPECT_EQ(TextToReal(token.Number), 42.0L);

  TextInPaddedBytes blanks("  \n ");
  const TToken none = Scan(blanks.At(0));
  EXPECT_EQ(none.Start, blanks.At(4)) << "the blanks run to the bound byte";
  EXPECT_EQ(none.End, none.Start);
  EXPECT_TRUE(none.MayGoOn);
  EXPECT_FALSE(none.IsNumber);

  TextInPaddedBytes input_end(" \x1A 5");
  EXPECT_EQ(Scan(input_end.At(0)).Start, input_end.At(1)) << "a 0x1A byte is never passed";
}

// The first step, the short form, must come to exactly what the whole
// syntax makes of every text: every string of up to 7 bytes over the bytes
// that the short form and the syntax tell apart, then random longer ones,
// each followed by the bound byte (as at the end of the valid bytes) and by
// leftovers of the texts before it.
TEST(ScanTokenTest, FirstStepAgreesWithTheWholeSyntaxOnEveryShortText) {
  static constexpr unsigned char kAlphabet[] = {'0', '5',  '9',  '.', '-', '+',
                                                'e', '\n', 0x1A, ' ', 'x'};
  constexpr int kSymbols = sizeof kAlphabet;
  TPaddedBytes<16> bytes;
  long compared = 0;
  for (int length = 0; length <= 7; ++length) {
    int index[7] = {};
    for (;;) {
      for (int i = 0; i < length; ++i) bytes.Data()[i] = kAlphabet[index[i]];
      bytes.PlaceBound(length);
      const TToken first = Scan(bytes.At(0));
      const TToken whole = ScanWholeSyntax(bytes.At(0));
      if (!(first == whole)) {
        std::string text(reinterpret_cast<const char*>(bytes.Data()),
                         static_cast<std::size_t>(length));
        FAIL() << "the two steps differ on " << Shown(text) << ": ends "
               << (first.End - bytes.At(0)) << " and " << (whole.End - bytes.At(0)) << ", numbers "
               << first.IsNumber << " and " << whole.IsNumber;
      }
      ++compared;
      int i = 0;
      while (i < length && ++index[i] == kSymbols) index[i++] = 0;
      if (i == length) break;
    }
  }
  EXPECT_EQ(compared, 21435888) << "every string of up to 7 bytes";
}

TEST(ScanTokenTest, FirstStepAgreesWithTheWholeSyntaxOnRandomLongerTexts) {
  static constexpr unsigned char kBytes[] = {'0',  '1', '2', '3', '4',  '5', '6', '7',
                                             '8',  '9', '.', '-', '+',  'e', 'E', '\n',
                                             0x1A, ' ', 'x', 0,   0xFF, '/', ':', '\r'};
  std::mt19937 random(20270105);
  std::uniform_int_distribution<int> length_of(8, 80);
  std::uniform_int_distribution<int> digit_or_not(0, 3);
  std::uniform_int_distribution<int> any(0, sizeof kBytes - 1);
  TPaddedBytes<96> bytes;
  for (int trial = 0; trial < 200000; ++trial) {
    const int length = length_of(random);
    for (int i = 0; i < length; ++i) {
      bytes.Data()[i] = digit_or_not(random) != 0
                            ? static_cast<unsigned char>('0' + any(random) % 10)
                            : kBytes[any(random)];
    }
    bytes.PlaceBound(length);
    if (!(Scan(bytes.At(0)) == ScanWholeSyntax(bytes.At(0)))) {
      FAIL() << "the two steps differ on "
             << Shown(std::string(reinterpret_cast<const char*>(bytes.Data()),
                                  static_cast<std::size_t>(length)));
    }
  }
}

}  // namespace
