// The common line, read in one pass: a number of the plain form, alone on
// its line.  Most input is made of such lines, and for them the whole work of
// ReadNumber and SkipLine comes to what ScanPlainLine does here, with the
// same value to the bit.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/power_of_ten.h"
#include "console/text_to_real.h"
#include "core/real.h"

// A line that ScanPlainLine settles: its length with the line end, and the
// number's value.  A length of 0: the line is not of the plain form, or its
// end does not lie within the text; nothing about it is settled.
struct PlainLine {
  std::int32_t Length = 0;
  Extended Value = 0;
};

// How far past the start of a line ScanPlainLine may look: the bytes from
// text to text + kPlainLineReach must be readable, whatever they hold beyond
// the length given.
inline constexpr std::int32_t kPlainLineReach = 64;

namespace plain_line {

inline constexpr std::uint64_t kOnes = 0x0101010101010101;

inline std::uint64_t Load(const unsigned char* p) {
  std::uint64_t word;
  __builtin_memcpy(&word, p, sizeof word);
  return word;
}

// The number of digits that the eight bytes at p begin with (8: all).  Bytes
// are subtracted from '0' in one step: a borrow or a carry between bytes
// starts only at a byte that is not a digit, so up to the first such byte
// every byte is judged exactly.
inline int LeadingDigits(const unsigned char* p) {
  const std::uint64_t offsets = Load(p) - kOnes * '0';
  const std::uint64_t marks = ((offsets + kOnes * (0x80 - 10)) | offsets) & (kOnes * 0x80);
  return std::countr_zero(marks) >> 3;
}

// The number of digits from p on: 24 stands for 24 or more.
inline int DigitRun(const unsigned char* p) {
  int count = LeadingDigits(p);
  if (__builtin_expect(count == 8, 0)) {
    count += LeadingDigits(p + 8);
    if (count == 16) count += LeadingDigits(p + 16);
  }
  return count;
}

inline constexpr std::uint64_t kPowers[] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};

// kLowBytes[n + 16]: a mask of the lowest n bytes of a word (none for
// n <= 0, all for n >= 8), for -16 <= n <= 24.
inline constexpr auto kLowBytes = [] {
  std::array<std::uint64_t, 41> masks{};
  for (int n = -16; n <= 24; ++n) {
    masks[static_cast<std::size_t>(n + 16)] = n <= 0   ? 0
                                              : n >= 8 ? ~std::uint64_t{0}
                                                       : (std::uint64_t{1} << (8 * n)) - 1;
  }
  return masks;
}();

// The eight digits from digit `first` on of the number's digits with its
// point left out: the digits before the point lie at start, those after it
// one byte further on.
inline std::uint64_t DigitWord(const unsigned char* start, int first, int whole, bool point) {
  const std::uint64_t low = kLowBytes[static_cast<std::size_t>(whole - first + 16)];
  return (Load(start + first) & low) | (Load(start + first + point) & ~low);
}

// The value of the first k digits (1 <= k <= 8) of the word.  The digits
// are moved to the top of the word, the bytes below them become leading
// zeros, and pairs, quads and the eight are combined in three steps.
inline std::uint64_t WordValue(std::uint64_t word, int k) {
  std::uint64_t w = (word - kOnes * '0') << (64 - 8 * k);
  w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FF;
  w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFF;
  return (w * 10000 + (w >> 32)) & 0xFFFFFFFF;
}

// The value of the first `count` digits (1 to 19) of the number whose
// whole digits lie at start, with a point after them or not.
inline std::uint64_t ExactDigits(const unsigned char* start, int count, int whole, bool point) {
  if (count <= 8) return WordValue(DigitWord(start, 0, whole, point), count);
  const std::uint64_t high = WordValue(DigitWord(start, 0, whole, point), 8);
  if (count <= 16) {
    return high * kPowers[count - 8] + WordValue(DigitWord(start, 8, whole, point), count - 8);
  }
  const std::uint64_t middle = WordValue(DigitWord(start, 8, whole, point), 8);
  return (high * 100000000 + middle) * kPowers[count - 16] +
         WordValue(DigitWord(start, 16, whole, point), count - 16);
}

}  // namespace plain_line

// Reads the line at text (length bytes; see kPlainLineReach) when it is
// spaces, a number of the form [digits] [. [digits]] [(E|e) [sign] digits]
// with a digit before any exponent, and LF (or CR LF) right after it.
// Runs of more than 23 digits, exponents of more than four digits and
// values above 10^31 times the digits are left to the general reader, so a
// settled value is far inside the Double range.  The value is the one that
// ScanNumber and NumberValue give for the number.
__attribute__((always_inline)) inline PlainLine ScanPlainLine(const unsigned char* text,
                                                              std::int32_t length) {
  using namespace plain_line;
  PlainLine line;
  if constexpr (std::endian::native != std::endian::little) {
    return line;
  } else {
    std::int32_t at = 0;
    if (__builtin_expect(text[0] == ' ', 0)) {
      while (at < length && text[at] == ' ') ++at;
      if (at == length) return line;
    }
    const unsigned char* const start = text + at;
    const int whole = DigitRun(start);
    // Without a point the fraction run starts at the byte after the whole
    // digits, which is not a digit: it is empty.
    const bool point = start[whole] == '.';
    const unsigned char* const fraction = start + whole + point;
    const int fractional = DigitRun(fraction);
    const int digits = whole + fractional;
    const unsigned char* p = fraction + fractional;
    if (digits == 0 || whole == 24 || fractional == 24) return line;
    std::int32_t scale = -fractional;
    if ((*p | 0x20) == 'e') {
      ++p;
      const bool negative = *p == '-';
      if (*p == '+' || *p == '-') ++p;
      std::int32_t exponent = 0;
      const unsigned char* const first = p;
      for (; number_scan::IsDigit(static_cast<char>(*p)); ++p) {
        if (p - first == 4) return line;
        exponent = exponent * 10 + (*p - '0');
      }
      if (p == first) return line;
      scale += negative ? -exponent : exponent;
      if (scale > 31) return line;
    }
    if (*p != '\n') {
      if (*p != '\r' || p[1] != '\n') return line;
      ++p;
    }
    const std::int32_t used = static_cast<std::int32_t>(p - text) + 1;
    if (used > length) return line;

    // The first 19 digits are exact in 64 bits; each one after them is a
    // rounded step, as the general reader takes it.
    constexpr int kExact = static_cast<int>(number_scan::kExactDigits);
    Extended value =
        static_cast<Extended>(ExactDigits(start, digits < kExact ? digits : kExact, whole, point));
    if (__builtin_expect(digits > kExact, 0)) {
      const int exact_whole = whole < kExact ? whole : kExact;
      const int exact_fractional = kExact - exact_whole;
      const char* const whole_digits = reinterpret_cast<const char*>(start);
      const char* const fraction_digits = reinterpret_cast<const char*>(fraction);
      number_scan::TakeRoundedDigits(whole_digits + exact_whole, whole_digits + whole, value);
      number_scan::TakeRoundedDigits(fraction_digits + exact_fractional,
                                     fraction_digits + fractional, value);
    }
    line.Value = ScaleByPowerOfTen(value, scale);
    line.Length = used;
    return line;
  }
}
