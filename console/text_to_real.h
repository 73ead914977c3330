// Number tokens: the walk that reads a token's syntax and digits and finds
// its end, and the conversion of a number token to an Extended value.
//
// Syntax: [sign] [digits] [. [digits]] [(E|e) [sign] digits], with something
// after the sign.  The value: M := M * 10 + d for each digit in the order
// written, each step rounded to the 64-bit significand (exact up to the 19th
// digit), then M scaled by 10^(exponent - fraction digits), then the sign.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/power_of_ten.h"
#include "core/real.h"

// The most bytes a token takes; the bytes after them start the next token.
inline constexpr std::int32_t kTokenCapacity = 64;

// Bytes 0x00 to 0x20 are blanks: they separate tokens.
constexpr bool IsBlank(unsigned char byte) { return byte <= 0x20; }

// A number as its text gives it: the digits, their scale and the sign.
struct TNumber {
  const unsigned char* Whole = nullptr;  // the first byte after the sign
  // The digits before and after the point as one integer, modulo 2^64:
  // exact up to 19 digits.
  std::uint64_t Digits = 0;
  std::int32_t WholeDigits = 0;
  std::int32_t FractionDigits = 0;
  std::int32_t Scale = 0;  // the power of ten that scales the digits
  bool Negative = false;
};

// A token as the reader takes it: at most its first 64 bytes, up to the
// first blank, with what the number syntax made of it.
struct TToken {
  const unsigned char* Start = nullptr;
  const unsigned char* End = nullptr;  // the byte after the token
  bool IsNumber = false;               // the whole token is a number
  TNumber Number;
};

// Reads the token that starts at `start`, a byte above 0x20 (or a blank,
// which makes an empty token), in one walk: its syntax, its digits, and its
// end, the first blank or the 65th byte.  Every byte up to the token's end,
// and the byte that ends it, must be readable; a token longer than 64 bytes
// is read again from a copy of its first 64 with a blank after them.
inline void ScanToken(const unsigned char* start, TToken& token);

// The value of a number: its digits scaled, its sign applied.  Raises
// EOverflow when it lies beyond the Extended range.
inline Extended TextToReal(const TNumber& number);

// M: a text's digits before the first byte that does not fit the number
// syntax, unscaled and unsigned.  The value ReadNumber gives for a token
// that is no number.
inline Extended DigitsValue(const TNumber& number);

namespace number_scan {

// Up to the 19th digit every step M := M * 10 + d stays below 2^64, so it is
// exact in 64-bit integers and in the 64-bit significand alike.
inline constexpr std::int32_t kExactDigits = 19;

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
// 9, every other byte to a number above 9.
constexpr std::uint64_t DigitOf(unsigned char byte) { return std::uint64_t{byte} - '0'; }

// A sign, '+' or '-', where one stands at p: steps over it, and tells
// whether it is '-'.
inline bool TakeSign(const unsigned char*& p) {
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  return negative;
}

// Takes the run of digits at text[at] on into value, after the digits of
// v taken before them (exact up to 19 digits in all, wrapping beyond);
// returns the index of the byte after the run, and sets stop to that
// byte's DigitOf.
inline std::ptrdiff_t TakeDigitRun(const unsigned char* text, std::ptrdiff_t at, std::uint64_t v,
                                   std::uint64_t& value, std::uint64_t& stop) {
  std::uint64_t digit;
  while ((digit = DigitOf(text[at])) <= 9) {
    v = v * 10 + digit;
    ++at;
  }
  value = v;
  stop = digit;
  return at;
}

// A word: the eight bytes from p on, p[0] in its lowest byte.  Every buffer
// that a number is scanned in holds kWordSlack readable bytes after the
// byte that ends its token, so a word loaded at a byte of the token stays
// inside the buffer.
static_assert(std::endian::native == std::endian::little, "a word holds its first byte lowest");
inline constexpr std::int32_t kWordSlack = 7;
inline constexpr std::uint64_t kEachByte = 0x0101'0101'0101'0101;

inline std::uint64_t LoadWord(const unsigned char* p) {
  std::uint64_t word;
  __builtin_memcpy(&word, p, sizeof word);
  return word;
}

// The value of eight digits, each byte 0 to 9, the first digit in the
// lowest byte: the digits are taken pairwise, then the pairs by fours, each
// step one multiplication.
inline std::uint64_t EightDigits(std::uint64_t digits) {
  const std::uint64_t pairs = digits * 10 + (digits >> 8);
  return (((pairs & 0x0000'00FF'0000'00FF) * (100 + (1'000'000ULL << 32))) +
          (((pairs >> 16) & 0x0000'00FF'0000'00FF) * (1 + (10'000ULL << 32)))) >>
         32;
}

// The eight bytes from p on, read as digits.
struct TDigitWord {
  explicit TDigitWord(const unsigned char* p) {
    const std::uint64_t word = LoadWord(p);
    // Each byte less '0': the borrow of a byte below '0' reaches only the
    // bytes after it.
    Digits = word - '0' * kEachByte;
    // Bit 7 is set in a byte that is no digit, the first one at least,
    // which the digits before it reach with no borrow or carry: a byte
    // below '0', less '0', wraps to 0xD0 or above; one above '9' comes to
    // bit 7 plus 0x46 (up to 0xB9) or less '0' (from 0xB0 on).
    Others = ((word + 0x46 * kEachByte) | Digits) & (0x80 * kEachByte);
  }
  // The digits before the first byte that is no digit, when there is one.
  std::int32_t Count() const { return std::countr_zero(Others) >> 3; }
  // The first n digits, n < 8, shifted up to the word's last bytes, zeros
  // before them.
  std::uint64_t Top(std::int32_t n) const { return (Digits << (63 - 8 * n)) << 1; }
  // The value of the first n digits, n < 8.
  std::uint64_t Value(std::int32_t n) const { return EightDigits(Top(n)); }

  std::uint64_t Digits;  // each byte less '0'
  std::uint64_t Others;  // bit 7 of each byte that is no digit
};

// TakeDigitRun for a run that mostly has fewer than 8 digits: such a run is
// taken from one word, with no branch on its length; a longer one takes its
// first 8 digits from the word and the rest a byte at a time.  Used for the
// digits after the point, whose count varies from number to number, so that
// the end of a byte-at-a-time run is a branch missed line after line: on
// the 10^7-line files, taking turns, 0.232 s against 0.290 s on the short
// lines and 0.253 s against 0.258 s on the mixed numbers, at 9.6 more
// instructions a line on the short lines and 1.3 fewer on the mixed ones
// (callgrind).  Taken so, the digits before the point made the mixed
// numbers slower (0.271 s).
inline std::ptrdiff_t TakeShortDigitRun(const unsigned char* text, std::ptrdiff_t at,
                                        std::uint64_t v, std::uint64_t& value,
                                        std::uint64_t& stop) {
  const TDigitWord run(text + at);
  if (run.Others == 0) {
    return TakeDigitRun(text, at + 8, v * kPowersOfTen[8] + EightDigits(run.Digits), value, stop);
  }
  const std::int32_t n = run.Count();
  value = v * kPowersOfTen[n] + run.Value(n);
  stop = DigitOf(text[at + n]);
  return at + n;
}

// M of the whole digits and then the fraction digits, step by step from
// the text, for more than 19 of them (at most 64, the digits of a token: M
// stays far inside the range).
Extended RoundedDigits(const unsigned char* whole, std::int32_t whole_digits,
                       std::int32_t fraction_digits);

// Reads the number syntax from text on, as far as it fits; returns the
// first byte that does not fit.  Complete tells whether the bytes before it
// are a whole number.
inline const unsigned char* ScanNumber(const unsigned char* text, TNumber& number, bool& complete) {
  const unsigned char* p = text;
  // Most numbers start with a digit: asking that first takes 7 instructions
  // a line off the benchmark's files (callgrind).
  number.Negative = false;
  if (DigitOf(*p) > 9) number.Negative = TakeSign(p);
  number.Whole = p;
  std::uint64_t stop;
  std::ptrdiff_t at = TakeDigitRun(p, 0, 0, number.Digits, stop);
  number.WholeDigits = static_cast<std::int32_t>(at);
  number.FractionDigits = 0;
  if (stop == DigitOf('.')) {
    at = TakeShortDigitRun(p, at + 1, number.Digits, number.Digits, stop);
    number.FractionDigits = static_cast<std::int32_t>(at - number.WholeDigits - 1);
  }
  p += at;
  // Something must follow the sign.
  complete = p != number.Whole;
  // A token holds fewer than 2^31 digits: without an exponent the scale
  // needs no clamp.
  number.Scale = -number.FractionDigits;
  if ((stop | 0x20) == DigitOf('e')) {
    ++p;
    const bool exponent_negative = TakeSign(p);
    complete = DigitOf(*p) <= 9;
    if (!complete) return p;
    std::int64_t exponent = 0;
    for (std::uint64_t digit; (digit = DigitOf(*p)) <= 9; ++p) {
      if (exponent < kExponentCap) exponent = exponent * 10 + static_cast<std::int64_t>(digit);
    }
    if (exponent_negative) exponent = -exponent;
    // Beyond the cap every scale gives infinity or zero alike, so clamping
    // changes no result; it keeps the scale inside 32 bits.
    std::int64_t scale = exponent + number.Scale;
    if (scale > kExponentCap) scale = kExponentCap;
    if (scale < -kExponentCap) scale = -kExponentCap;
    number.Scale = static_cast<std::int32_t>(scale);
  }
  return p;
}

// A token longer than 64 bytes is its first 64: they are read again from a
// copy with a blank after them, and the token's pointers moved back to its
// own bytes.
TToken CutToken(const unsigned char* start);

}  // namespace number_scan

inline void ScanToken(const unsigned char* start, TToken& token) {
  bool complete;
  const unsigned char* const stop = number_scan::ScanNumber(start, token.Number, complete);
  const unsigned char* end = stop;
  // Only a token that is no number goes on past its number syntax.
  while (!IsBlank(*end)) ++end;
  token.Start = start;
  token.End = end;
  token.IsNumber = complete && stop == end;
  if (end - start > kTokenCapacity) {
    const TToken cut = number_scan::CutToken(start);
    token = cut;
  }
}

inline Extended DigitsValue(const TNumber& number) {
  using namespace number_scan;
  const std::int32_t digits = number.WholeDigits + number.FractionDigits;
  if (digits <= kExactDigits) return static_cast<Extended>(number.Digits);
  // 20 digits, the commonest longer case: the first 19 are exact, and the
  // last is the one step rounded.  Digits misses the 20-digit integer by a
  // multiple of 2^64, and the first digit, `lead`, places it between
  // lead * 10^19 and (lead + 1) * 10^19, less than 2^64 apart: so the last
  // 19 digits are Digits - lead * 10^19, modulo 2^64.  On the benchmark's
  // file of mixed numbers, where a quarter have 20 digits, this takes 52
  // instructions a line off (callgrind).
  if (digits == kExactDigits + 1) {
    const unsigned char* const first = number.WholeDigits != 0 ? number.Whole : number.Whole + 1;
    const std::uint64_t lead = DigitOf(*first);
    const std::uint64_t rest = number.Digits - lead * kPowersOfTen[kExactDigits];
    const std::uint64_t head = lead * kPowersOfTen[kExactDigits - 1] + rest / 10;
    const Extended shifted = static_cast<Extended>(head) * 10;
    return shifted + static_cast<int>(rest % 10);
  }
  return RoundedDigits(number.Whole, number.WholeDigits, number.FractionDigits);
}

inline Extended TextToReal(const TNumber& number) {
  const Extended value = ScaleByPowerOfTen(DigitsValue(number), number.Scale);
  return number.Negative ? -value : value;
}
