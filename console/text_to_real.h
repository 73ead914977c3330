// Number syntax and conversion: a token's text to an Extended value.
//
// Syntax: [sign] [digits] [. [digits]] [(E|e) [sign] digits], with something
// after the sign.  The value: M := M * 10 + d for each digit in the order
// written, each step rounded to the 64-bit significand (exact up to the 19th
// digit), then M scaled by 10^(exponent - fraction digits), then the sign.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/power_of_ten.h"
#include "core/real.h"

// A text read from its start as far as it fits the number syntax.
struct NumberScan {
  const unsigned char* Stop = nullptr;  // the first byte that does not fit
  // Stop when the bytes before it are a whole number, else null.
  const unsigned char* NumberEnd = nullptr;
  const unsigned char* Text = nullptr;  // the first byte
  std::int32_t Scale = 0;               // the power of ten that scales the digits
  Extended Digits = 0;                  // M: the digits read, unscaled and unsigned
  // A minus sign comes first.
  bool Negative() const { return *Text == '-'; }
};

// Reads the text from its start as far as it fits the number syntax.  A byte
// that does not fit must follow the text: the scan looks at no byte past the
// first such byte (every blank, the 0x1A byte and the 0 byte are such bytes).
inline void ScanNumber(const unsigned char* text, NumberScan& scan);

// The value of a complete number: its digits scaled, its sign applied.
// Raises EOverflow when it lies beyond the Extended range.
inline Extended NumberValue(const NumberScan& scan);

// Converts the text (length characters) to *value.  Returns 0 when the whole
// text is a valid number, else the 1-based position of the first character
// that does not fit the syntax (a text that ends too early: its length plus
// one); *value is then M as far as the digits before that character built
// it.  Raises EOverflow when the value lies beyond the Extended range.  The
// byte after the text must be one that the syntax does not take, such as
// the 0 byte after a C string, so that the scan stops at the text's end.
std::int32_t TextToReal(const char* text, std::int32_t length, Extended* value);

namespace number_scan {

// Up to the 19th digit every step M := M * 10 + d stays below 2^64, so it is
// exact in 64-bit integers and in the 64-bit significand alike.
inline constexpr std::int64_t kExactDigits = 19;

// An exponent beyond this already scales every value to infinity or zero;
// the digits beyond it are read without changing it, so nothing overflows.
inline constexpr std::int64_t kExponentCap = 1'000'000'000;

// 10^0 to 10^19, the powers below 2^64.
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, kExactDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// A byte less '0', as an unsigned 64-bit number: the digits come to 0 to
// 9, every other byte to a number above 9 that tells which byte it was.
constexpr std::uint64_t MarkOf(unsigned char byte) { return std::uint64_t{byte} - '0'; }

// Takes the run of digits at text[at] on into value (exact up to 19 digits,
// wrapping beyond).  Returns the index of the byte after the run, and sets
// mark to that byte's MarkOf.
inline std::ptrdiff_t TakeDigitRun(const unsigned char* text, std::ptrdiff_t at,
                                   std::uint64_t& value, std::uint64_t& mark) {
  std::uint64_t v = 0;
  std::uint64_t m;
  while ((m = MarkOf(text[at])) <= 9) {
    v = v * 10 + m;
    ++at;
  }
  value = v;
  mark = m;
  return at;
}

// M of the whole digits, and after the point the fraction digits, step by
// step, for the digits that DigitsValue does not take itself (more than 19).
// Raises EOverflow when M passes the Extended range (in a text longer than
// a token).
Extended RoundedDigits(const unsigned char* whole, std::ptrdiff_t whole_digits,
                       std::ptrdiff_t fraction_digits);

// M of the digits before and after the point (the whole digits start at
// `whole`), given with each run's value as TakeDigitRun took it.
inline Extended DigitsValue(const unsigned char* whole, std::ptrdiff_t whole_digits,
                            std::uint64_t whole_value, std::ptrdiff_t fraction_digits,
                            std::uint64_t fraction_value) {
  const std::ptrdiff_t digits = whole_digits + fraction_digits;
  if (digits <= kExactDigits) {
    return static_cast<Extended>(whole_value * kPowersOfTen[fraction_digits] + fraction_value);
  }
  // 20 digits, the commonest longer case: the first 19 are exact, and the
  // last is the one step rounded.  Each run is exact when both have digits.
  // On the benchmark's file of 10^6 lines, where a quarter of the numbers
  // have 20 digits, this takes 79 instructions a line off (callgrind).
  if (digits == kExactDigits + 1 && whole_digits != 0 && fraction_digits != 0) {
    const std::uint64_t fraction_first = fraction_value / 10;
    const auto last = static_cast<int>(fraction_value - fraction_first * 10);
    const std::uint64_t first = whole_value * kPowersOfTen[fraction_digits - 1] + fraction_first;
    const Extended shifted = static_cast<Extended>(first) * 10;
    return shifted + last;
  }
  return RoundedDigits(whole, whole_digits, fraction_digits);
}

}  // namespace number_scan

inline void ScanNumber(const unsigned char* text, NumberScan& scan) {
  using namespace number_scan;
  scan.Text = text;
  const unsigned char* whole = text;
  // Most numbers start with a digit: asking that first takes 1.1
  // instructions a line off the benchmark's file of 10^6 lines (callgrind).
  if (MarkOf(*whole) > 9 && (*whole == '-' || *whole == '+')) ++whole;
  std::uint64_t mark;
  std::uint64_t whole_value;
  std::ptrdiff_t at = TakeDigitRun(whole, 0, whole_value, mark);
  const std::ptrdiff_t whole_digits = at;
  std::uint64_t fraction_value = 0;
  std::ptrdiff_t fraction_digits = 0;
  if (mark == MarkOf('.')) {
    at = TakeDigitRun(whole, at + 1, fraction_value, mark);
    fraction_digits = at - whole_digits - 1;
  }
  scan.Digits = DigitsValue(whole, whole_digits, whole_value, fraction_digits, fraction_value);
  // Something must follow the sign.
  bool complete = at != 0;
  // A text holds fewer than 2^31 digits: without an exponent the scale
  // needs no clamp.
  scan.Scale = static_cast<std::int32_t>(-fraction_digits);

  if (mark == MarkOf('e') || mark == MarkOf('E')) {
    ++at;
    const bool exponent_negative = whole[at] == '-';
    if (whole[at] == '-' || whole[at] == '+') ++at;
    complete = MarkOf(whole[at]) <= 9;
    if (complete) {
      std::int64_t exponent = 0;
      for (; (mark = MarkOf(whole[at])) <= 9; ++at) {
        if (exponent < kExponentCap) exponent = exponent * 10 + static_cast<std::int64_t>(mark);
      }
      if (exponent_negative) exponent = -exponent;
      // Beyond the cap every scale gives infinity or zero alike, so clamping
      // changes no result; it keeps the scale inside 32 bits.
      std::int64_t scale = exponent - fraction_digits;
      if (scale > kExponentCap) scale = kExponentCap;
      if (scale < -kExponentCap) scale = -kExponentCap;
      scan.Scale = static_cast<std::int32_t>(scale);
    }
  }
  scan.Stop = whole + at;
  scan.NumberEnd = complete ? scan.Stop : nullptr;
}

inline Extended NumberValue(const NumberScan& scan) {
  const Extended value = ScaleByPowerOfTen(scan.Digits, scan.Scale);
  return scan.Negative() ? -value : value;
}
