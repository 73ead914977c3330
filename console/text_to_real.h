// Number syntax and conversion: a token's text to an Extended value.
#pragma once

#include <cstdint>

#include "console/power_of_ten.h"
#include "core/raise.h"
#include "core/real.h"

// Converts the text (length characters) to *value.  Returns 0 when the whole
// text is a valid number, else the 1-based position of the first character
// that does not fit the syntax (a text that ends too early: its length plus
// one).  Raises EOverflow when the value lies beyond the Extended range.
//
// Syntax: [sign] [digits] [. [digits]] [(E|e) [sign] digits], with something
// after the sign.  Up to the first 19 significant digits the value is exact.
std::int32_t TextToReal(const char* text, std::int32_t length, Extended* value);

// A text read as far as it fits the number syntax.
struct NumberScan {
  const char* Stop = nullptr;  // the first character that does not fit, or the end
  bool Complete = false;       // the text before Stop is a whole number
  bool Negative = false;
  std::int32_t Scale = 0;  // the power of ten that scales the digits
  Extended Digits = 0;     // the digits read, unscaled and unsigned
};

namespace number_scan {

// The digits are accumulated exactly in 64 bits for the first 19 of them:
// up to there every step M := M * 10 + d is exact in the 64-bit significand
// too.  From the 20th on each step M := M * 10, then M := M + d, rounds in
// Extended.
inline constexpr std::int64_t kExactDigits = 19;

// An exponent beyond this already scales every value to infinity or zero;
// the digits beyond it are read without changing it, so nothing overflows.
inline constexpr std::int64_t kExponentCap = 1'000'000'000;

inline bool IsDigit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'} <= 9; }

// Takes the run of digits from p on (before end) into the exact 64-bit
// mantissa, at most `room` of them; returns the first character not taken.
__attribute__((always_inline)) inline const char* TakeExactDigits(const char* p, const char* end,
                                                                  std::int64_t& room,
                                                                  std::uint64_t& mantissa) {
  const char* const limit = end - p > room ? p + room : end;
  // Counted up to 0 from below the limit: one test less per digit.
  std::ptrdiff_t at = p - limit;
  std::uint64_t m = mantissa;
  for (; at < 0; ++at) {
    const unsigned digit = static_cast<unsigned char>(limit[at]) - unsigned{'0'};
    if (digit > 9) break;
    m = m * 10 + digit;
  }
  room -= (limit + at) - p;
  mantissa = m;
  return limit + at;
}

// Takes the digits from p on, each step rounded in Extended; returns the
// first character that is not a digit.  Kept inline: the value stays in the
// arithmetic unit's registers instead of going through memory.
__attribute__((always_inline)) inline const char* TakeRoundedDigits(const char* p, const char* end,
                                                                    Extended& mantissa) {
  Extended m = mantissa;
  for (; p < end && IsDigit(*p); ++p) {
    // A token holds at most 64 digits, far inside the range; a longer text
    // whose digits alone pass the range overflows here.
    m = CheckedMultiply(m, 10, MEAN_RAISE_SITE());
    m = m + (*p - '0');
  }
  mantissa = m;
  return p;
}

}  // namespace number_scan

// Reads the text from its start as far as it fits the number syntax.
__attribute__((always_inline)) inline NumberScan ScanNumber(const char* text, const char* end) {
  using namespace number_scan;
  NumberScan scan;
  const char* p = text;
  if (p < end && (*p == '+' || *p == '-')) {
    scan.Negative = *p == '-';
    ++p;
  }
  const char* const body = p;

  std::uint64_t exact = 0;
  std::int64_t room = kExactDigits;
  Extended rounded = 0;
  bool exact_only = true;
  std::int64_t fraction_digits = 0;
  p = TakeExactDigits(p, end, room, exact);
  if (__builtin_expect(p < end && IsDigit(*p), 0)) {
    exact_only = false;
    rounded = static_cast<Extended>(exact);
    p = TakeRoundedDigits(p, end, rounded);
  }
  if (p < end && *p == '.') {
    const char* const first = ++p;
    if (exact_only) {
      p = TakeExactDigits(p, end, room, exact);
      if (__builtin_expect(p < end && IsDigit(*p), 0)) {
        exact_only = false;
        rounded = static_cast<Extended>(exact);
      }
    }
    if (!exact_only) p = TakeRoundedDigits(p, end, rounded);
    fraction_digits = p - first;
  }
  scan.Digits = exact_only ? static_cast<Extended>(exact) : rounded;
  // A text holds fewer than 2^31 digits: without an exponent the scale
  // needs no clamp.
  std::int64_t scale = -fraction_digits;

  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    if (p == end || !IsDigit(*p)) {
      scan.Stop = p;
      return scan;
    }
    std::int64_t exponent = 0;
    for (; p < end && IsDigit(*p); ++p) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
    }
    if (exponent_negative) exponent = -exponent;
    // Beyond the cap every scale gives infinity or zero alike, so clamping
    // changes no result; it keeps the scale inside 32 bits.
    scale = exponent - fraction_digits;
    if (scale > kExponentCap) scale = kExponentCap;
    if (scale < -kExponentCap) scale = -kExponentCap;
  }
  scan.Scale = static_cast<std::int32_t>(scale);
  scan.Stop = p;
  // Something must follow the sign.
  scan.Complete = p != body;
  return scan;
}

// The value of a complete number: its digits scaled, its sign applied.
// Raises EOverflow when it lies beyond the Extended range.
__attribute__((always_inline)) inline Extended NumberValue(const NumberScan& scan) {
  const Extended value = ScaleByPowerOfTen(scan.Digits, scan.Scale);
  return scan.Negative ? -value : value;
}
