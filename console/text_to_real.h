// Number tokens: the one scan that reads a token's syntax and digits and
// finds its end, and the conversion of a number token to an Extended value.
//
// A token is the bytes above 0x20 up to the next blank, at most 64 of them.
// Its syntax: [sign] [digits] [. [digits]] [(E|e) [sign] digits], with
// something after the sign.  Its value: M := M * 10 + d for each digit in
// the order written, each step rounded to the 64-bit significand (exact up
// to the 19th digit), then M scaled by 10^(exponent - fraction digits), then
// the sign.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/digit_word.h"
#include "console/power_of_ten.h"
#include "console/scan_bytes.h"
#include "core/real.h"

// Bytes 0x00 to 0x20 are blanks: they separate tokens.
constexpr bool IsBlank(unsigned char byte) { return byte <= 0x20; }

// A number as its text gives it: the digits, their scale and the sign.
struct TNumber {
  TScanPointer Whole;  // the first byte after the sign
  // The digits before and after the point as one integer, modulo 2^64:
  // exact up to 19 digits.
  std::uint64_t Digits = 0;
  std::int32_t WholeDigits = 0;
  std::int32_t FractionDigits = 0;
  std::int32_t Scale = 0;  // the power of ten that scales the digits
  bool Negative = false;
  friend bool operator==(const TNumber&, const TNumber&) = default;
};

// A token as the reader takes it, with what the number syntax made of it.
struct TToken {
  TScanPointer Start;  // its first byte, after the blanks before it
  TScanPointer End;    // the byte after it
  bool IsNumber = false;
  // A bound byte ended it (or the blanks before it) short of its 64 bytes:
  // the valid bytes may have ended there, and it may go on after them.
  bool MayGoOn = false;
  TNumber Number;  // of a number
  friend bool operator==(const TToken&, const TToken&) = default;
};

// Reads the token at p in one walk, and hands it to `take`, whose result it
// returns: the blanks before it, then its syntax, its digits and its end,
// the first blank or bound byte, the 65th byte at the latest.  A token that
// runs into a bound byte short of its 64 bytes may go on, and so may blanks
// that run into one: the caller asks the stream's accessor what follows.
// p lies before the valid bytes' bound byte, or on it.
//
// Its first step takes the commonest tokens, unsigned numbers of up to 7
// digits, maybe a point and up to 15 digits and an exponent of up to 7
// digits, that a LF or a bound byte ends, with none of the tests for
// blanks, a sign or the 64-byte cut: at most 32 bytes.  Every other token
// takes the whole syntax.  kShortFormFirst = false leaves the first step
// out, for the test that compares the two.
template <bool kShortFormFirst = true, class Take>
inline auto ScanToken(TScanPointer p, Take take);

// The value of a number: its digits scaled, its sign applied.  Raises
// EOverflow when it lies beyond the Extended range.
inline Extended TextToReal(const TNumber& number);

namespace number_scan {

// Up to the 19th digit every step M := M * 10 + d stays below 2^64, so it is
// exact in 64-bit integers and in the 64-bit significand alike.
inline constexpr std::int32_t kExactDigits = 19;

// An exponent beyond this already scales every value to infinity or zero:
// a longer one is taken as this one, so the scale stays inside 32 bits.
inline constexpr std::uint64_t kExponentCap = 1'000'000'000;

// 10^0 to 10^19, the powers below 2^64.
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, kExactDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// A byte less '0', as an unsigned 64-bit number: the digits come to 0 to
// 9, every other byte to a number above 9.
constexpr std::uint64_t DigitOf(unsigned char byte) { return std::uint64_t{byte} - '0'; }

// The first byte from p on that is no blank, or the first bound byte,
// which counts as a blank but is never passed.
inline TScanPointer SkipBlanks(TScanPointer p) {
  while (IsBlank(*p) && *p != kBoundByte) ++p;
  return p;
}

// A sign, '+' or '-', where one stands at p: steps over it, and tells
// whether it is '-'.
inline bool TakeSign(TScanPointer& p) {
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  return negative;
}

// Takes the run of digits at p on into value, a word at a time:
// value * 10^n + the run's value, modulo 2^64.  Returns the byte after the
// run.
inline TScanPointer TakeDigits(TScanPointer p, std::uint64_t& value) {
  for (;;) {
    const TDigitWord word(p);
    const std::int32_t n = word.Count();
    value = value * kPowersOfTen[n] + word.Value(n);
    p += n;
    if (n < kWordSize) return p;
  }
}

// M of more than 19 digits, at most 64 (the digits of a token: M stays far
// inside the range): the first 19 exact, then each step rounded.  The
// digits after the point follow the point that follows the whole digits.
Extended RoundedDigits(TScanPointer whole, std::int32_t whole_digits, std::int32_t fraction_digits);

// M of a number's digits.
inline Extended DigitsValue(const TNumber& number) {
  const std::int32_t digits = number.WholeDigits + number.FractionDigits;
  // Below 10^18 the integer is a signed one too, which converts in one
  // step: 1.5 instructions a line fewer on the short lines
  // (bench/run.sh (c)).
  if (digits < kExactDigits) return static_cast<Extended>(static_cast<std::int64_t>(number.Digits));
  if (digits == kExactDigits) return static_cast<Extended>(number.Digits);
  // 20 digits: the first 19 are exact, and the last is the one step
  // rounded.  Digits misses the 20-digit integer by a multiple of 2^64, and
  // the first digit, `lead`, places it between lead * 10^19 and
  // (lead + 1) * 10^19, less than 2^64 apart: so the last 19 digits are
  // Digits - lead * 10^19, modulo 2^64.  45 instructions a line fewer than
  // the steps of RoundedDigits on the mixed numbers ((c)).
  if (digits == kExactDigits + 1) {
    const TScanPointer first = number.WholeDigits != 0 ? number.Whole : number.Whole + 1;
    const std::uint64_t lead = DigitOf(*first);
    const std::uint64_t rest = number.Digits - lead * kPowersOfTen[kExactDigits];
    const std::uint64_t tenths = rest / 10;
    const std::uint64_t head = lead * kPowersOfTen[kExactDigits - 1] + tenths;
    const Extended shifted = static_cast<Extended>(head) * 10;
    return shifted + static_cast<int>(rest - tenths * 10);
  }
  return RoundedDigits(number.Whole, number.WholeDigits, number.FractionDigits);
}

}  // namespace number_scan

// In line wherever it is used: 53 instructions a line fewer on the short
// lines ((c)).
template <bool kShortFormFirst, class Take>
[[gnu::always_inline]] inline auto ScanToken(TScanPointer p, Take take) {
  using namespace number_scan;
  if constexpr (kShortFormFirst) {
    // The first step: 74 instructions a line fewer on the short lines ((c)).
    // Each run is one word, or two after the point.
    const TDigitWord whole(p);
    const std::int32_t n = whole.Count();
    TScanPointer end = p + n;
    bool short_form = static_cast<std::uint32_t>(n - 1) < 7u;
    std::uint64_t digits = 0;
    std::int32_t fraction = 0;
    if (short_form && *end != '.') [[likely]] {
      digits = whole.Value(n);
      // The commonest shapes, ended by their LF, hand their token on where
      // they end (here and below), so that what each knows (no point, no
      // scale, the line's end) holds where the token is taken: 35
      // instructions a line fewer ((c)).
      if (*end == '\n') [[likely]]
        return take(TToken{p, end, true, false, {p, digits, n, 0, 0, false}});
    } else if (short_form) {
      const TDigitWord first(end + 1);
      fraction = first.Count();
      if (fraction < kWordSize) {
        digits = whole.Value(n) * kPowersOfTen[fraction] + first.Value(fraction);
      } else {
        const TDigitWord second(end + 1 + kWordSize);
        const std::int32_t more = second.Count();
        short_form = more < kWordSize;
        digits = (whole.Value(n) * kPowersOfTen[kWordSize] + first.Value(kWordSize)) *
                     kPowersOfTen[more] +
                 second.Value(more);
        fraction += more;
      }
      end += 1 + fraction;
      if (short_form && *end == '\n') [[likely]] {
        return take(TToken{p, end, true, false, {p, digits, n, fraction, -fraction, false}});
      }
    }
    std::int32_t scale = -fraction;
    if (short_form && (*end | 0x20) == 'e') {
      TScanPointer q = end + 1;
      const bool negative = TakeSign(q);
      const TDigitWord exponent(q);
      const std::int32_t k = exponent.Count();
      short_form = static_cast<std::uint32_t>(k - 1) < 7u;
      const auto e = static_cast<std::int32_t>(exponent.Value(k));
      scale += negative ? -e : e;
      end = q + k;
    }
    if (short_form && IsLineEndOrBound(*end)) {
      return take(TToken{p, end, true, *end == kBoundByte, {p, digits, n, fraction, scale, false}});
    }
  }
  p = SkipBlanks(p);
  // Blanks up to a bound byte, or none: no token yet.
  if (*p == kBoundByte) return take(TToken{p, p, false, true, {}});
  const TScanPointer start = p;
  TToken token;
  {
    const TTokenBound bound(start);
    const bool negative = DigitOf(*p) > 9 && TakeSign(p);
    const TScanPointer whole = p;
    std::uint64_t digits = 0;
    TScanPointer stop = TakeDigits(p, digits);
    const std::int32_t whole_digits = static_cast<std::int32_t>(stop - whole);
    std::int32_t fraction_digits = 0;
    if (*stop == '.') {
      const TScanPointer first = stop + 1;
      stop = TakeDigits(first, digits);
      fraction_digits = static_cast<std::int32_t>(stop - first);
    }
    // Something must follow the sign.
    bool complete = stop != whole;
    // A token holds fewer than 2^31 digits: without an exponent the scale
    // needs no clamp.
    std::int32_t scale = -fraction_digits;
    if ((*stop | 0x20) == 'e') {
      ++stop;
      const bool exponent_negative = TakeSign(stop);
      complete = DigitOf(*stop) <= 9;
      if (complete) {
        // Leading zeros change no exponent; past 10 digits more, it is
        // beyond the cap, where its digits may have wrapped.
        while (*stop == '0') ++stop;
        const TScanPointer first = stop;
        std::uint64_t exponent = 0;
        stop = TakeDigits(stop, exponent);
        if (stop - first > 10 || exponent > kExponentCap) exponent = kExponentCap;
        // Beyond the cap every scale gives infinity or zero alike; below it
        // the scale stays inside 32 bits.
        const auto e = static_cast<std::int32_t>(exponent);
        scale += exponent_negative ? -e : e;
      }
    }
    // Only a token that is no number goes on past its number syntax.
    TScanPointer end = stop;
    while (!IsBlank(*end)) ++end;
    token = {start,
             end,
             complete && stop == end,
             *end == kBoundByte && !bound.Reached(end),
             {whole, digits, whole_digits, fraction_digits, scale, negative}};
  }
  // The covered byte is back before the token is handed on, which may read
  // other bytes into its place.
  return take(token);
}

inline Extended TextToReal(const TNumber& number) {
  const Extended value = ScaleByPowerOfTen(number_scan::DigitsValue(number), number.Scale);
  return number.Negative ? -value : value;
}
