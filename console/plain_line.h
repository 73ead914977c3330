// The common line, read in one pass: a number alone on its line.  Most input
// is made of such lines, and for them the whole work of ReadNumber and
// SkipLine comes to what ScanPlainLine does here, with the same value to the
// bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/console_stream.h"
#include "console/text_to_real.h"
#include "core/real.h"

// Bytes 0x00 to 0x20 end a token.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The largest scale a settled number may have: a settled number has fewer
// than kTokenCapacity digits, so its value stays below 10^95, far inside the
// Double range, and neither its store into a Double nor its addition to a
// finite sum can overflow.
inline constexpr std::int32_t kPlainLineScaleLimit = 31;

// The powers of ten below 2^64, 10^0 to 10^19, to join a number's whole and
// fraction digits.
inline constexpr auto kPlainPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// A byte less '0', as an unsigned 64-bit number: the digits come to 0 to 9,
// every other byte to a number above 9 that tells which byte it was.
constexpr std::uint64_t DigitMark(unsigned char byte) { return std::uint64_t{byte} - '0'; }

// Takes the run of digits at text[at] on into number, with no bound but
// the byte that ends the run; a run too long for 64 bits wraps around.
// Returns the index of the byte after the run, and sets mark to its
// DigitMark.
__attribute__((always_inline)) inline std::ptrdiff_t TakeDigitRun(const unsigned char* text,
                                                                  std::ptrdiff_t at,
                                                                  std::uint64_t& number,
                                                                  std::uint64_t& mark) {
  std::uint64_t n = 0;
  std::uint64_t m;
  while ((m = DigitMark(text[at])) <= 9) {
    n = n * 10 + m;
    ++at;
  }
  number = n;
  mark = m;
  return at;
}

// The most common line in one pass, each run of digits read with no bound
// but the byte that ends it: digits, a point and digits if any (at least a
// digit or the point), an exponent if any (E or e, a sign if any, one to
// four digits), and LF or CR LF right after.  Before the exponent it takes
// at most 20 digits, fewer than 20 on either side of the point.  A 0 byte
// must follow the valid bytes: it ends every run.  Returns the start of the
// next line and sets value as ReadNumber would; returns null for a line of
// any other shape, or a scale above kPlainLineScaleLimit, and sets stop to
// where the scan stopped: every byte from first up to it is a token byte.
__attribute__((always_inline)) inline const unsigned char* ScanQuickLine(
    const unsigned char* first, Extended& value, const unsigned char*& stop) {
  std::uint64_t whole;
  std::uint64_t mark;
  const std::ptrdiff_t whole_digits = TakeDigitRun(first, 0, whole, mark);
  const unsigned char* p = first + whole_digits;
  std::uint64_t fraction = 0;
  std::ptrdiff_t fraction_digits = 0;
  if (mark == DigitMark('.')) {
    const std::ptrdiff_t after = TakeDigitRun(p, 1, fraction, mark);
    fraction_digits = after - 1;
    p += after;
  } else if (__builtin_expect(whole_digits == 0, 0)) {
    stop = p;
    return nullptr;
  }
  bool scaled = false;
  std::int64_t exponent = 0;
  if (__builtin_expect(mark != DigitMark('\n'), 0)) {
    if (mark == DigitMark('e') || mark == DigitMark('E')) {
      const std::ptrdiff_t exponent_first = p[1] == '-' || p[1] == '+' ? 2 : 1;
      std::uint64_t magnitude;
      const std::ptrdiff_t after = TakeDigitRun(p, exponent_first, magnitude, mark);
      const std::ptrdiff_t exponent_digits = after - exponent_first;
      const bool negative = p[1] == '-';
      p += after;
      if (exponent_digits == 0 || exponent_digits > 4) {
        stop = p;
        return nullptr;
      }
      scaled = true;
      exponent =
          negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    }
    stop = p;
    if (mark != DigitMark('\n')) {
      if (mark != DigitMark('\r') || p[1] != '\n') return nullptr;
      ++p;
    }
  }
  // The line is whole; from here on a line not settled is left with stop
  // before its line end.
  stop = first;
  // Up to 19 digits the number is exact in 64 bits; the 20th is added in
  // Extended, rounded after the multiplication and again after the
  // addition, just as the general reader does.
  const std::ptrdiff_t digits = whole_digits + fraction_digits;
  Extended mantissa;
  if (__builtin_expect(digits <= number_scan::kExactDigits, 1)) {
    mantissa = static_cast<Extended>(
        whole * kPlainPowersOfTen[static_cast<std::size_t>(fraction_digits)] + fraction);
  } else if (digits == number_scan::kExactDigits + 1 && whole_digits != 0 && fraction_digits != 0) {
    const std::uint64_t exact =
        whole * kPlainPowersOfTen[static_cast<std::size_t>(fraction_digits - 1)] + fraction / 10;
    mantissa = static_cast<Extended>(exact) * 10;
    mantissa = mantissa + static_cast<int>(fraction % 10);
  } else {
    return nullptr;
  }
  if (__builtin_expect(!scaled, 1)) {
    // A scale of 0 to -20: at most one division, by a power from the
    // first table, as ScaleByPowerOfTen makes it.
    value = fraction_digits == 0
                ? mantissa
                : DivideBy(mantissa,
                           power_of_ten::kSmallDivisors[static_cast<std::size_t>(fraction_digits)]);
    return p + 1;
  }
  const std::int64_t scale = exponent - fraction_digits;
  if (scale > kPlainLineScaleLimit) return nullptr;
  value = ScaleByPowerOfTen(mantissa, static_cast<std::int32_t>(scale));
  return p + 1;
}

// Reads the line at text (length bytes, and a 0 byte after them) when all
// of it lies within the length: leading spaces, a token of fewer than
// kTokenCapacity bytes (up to the first blank), and the rest of the line up
// to its LF with no 0x1A byte.  Such a line comes to one of two things, as
// ReadNumber and SkipLine read it:
// - the token is a number that is not negative and whose scale is at most
//   kPlainLineScaleLimit: the line counts; returns its length with the line
//   end, and sets value to the number;
// - the token is not a number: the line is dropped; returns minus its
//   length.
// Anything else (a negative number, which ends the entry, a larger scale,
// other blanks before the token, a line that does not end within the
// length) is not settled: returns 0.
__attribute__((always_inline)) inline std::int32_t ScanPlainLine(const unsigned char* text,
                                                                 std::int32_t length,
                                                                 Extended& value) {
  value = 0;
  std::int32_t at = 0;
  if (__builtin_expect(text[0] == ' ', 0)) {
    while (at < length && text[at] == ' ') ++at;
    if (at == length) return 0;
  }
  const unsigned char* stop;
  const unsigned char* const next = ScanQuickLine(text + at, value, stop);
  if (__builtin_expect(next != nullptr, 1)) return static_cast<std::int32_t>(next - text);
  // A token that runs up to the length: the line is cut.
  if (stop == text + length) return 0;
  // The token ends at the first blank; a line that starts with another
  // blank is left to the general reader, which skips blanks across lines.
  const char* const start = reinterpret_cast<const char*>(text) + at;
  const char* const end = reinterpret_cast<const char*>(text) + length;
  const char* const limit = end - start > kTokenCapacity ? start + kTokenCapacity : end;
  const NumberScan scan = ScanNumber(start, limit);
  const char* token_end = scan.Stop;
  while (token_end < limit && !IsBlank(*token_end)) ++token_end;
  if (token_end == start || token_end == limit) return 0;
  const bool number = scan.Complete && scan.Stop == token_end;
  if (number && (scan.Negative || scan.Scale > kPlainLineScaleLimit)) return 0;
  const char* line_end = token_end;
  while (line_end < end && *line_end != '\n' && *line_end != kEndOfInputByte) ++line_end;
  if (line_end == end || *line_end == kEndOfInputByte) return 0;
  const auto used = static_cast<std::int32_t>(line_end + 1 - reinterpret_cast<const char*>(text));
  if (!number) return -used;
  value = NumberValue(scan);
  return used;
}
