/*
 * Handles the two rarer cases of number reading: DigitsValue calls RoundedDigits for more than 20
 * digits, and ScanToken calls CutToken for a token over 64 bytes.
 */
#include "console/text_to_real.h"

namespace number_scan {

Extended RoundedDigits(const unsigned char* whole, std::int32_t whole_digits,
                       std::int32_t fraction_digits) {
  // The digits after the point follow the point that follows the whole
  // digits.
  const unsigned char* const fraction = whole + whole_digits + 1;
  std::uint64_t exact = 0;
  Extended rounded = 0;
  std::int32_t taken = 0;
  const auto take = [&](unsigned char byte) {
    const std::uint64_t digit = DigitOf(byte);
    if (taken < kExactDigits) {
      exact = exact * 10 + digit;
    } else {
      // The first 19 digits move over once, unrounded; from here each step rounds, so the order of
      // operations affects the result.
      if (taken == kExactDigits) rounded = static_cast<Extended>(exact);
      rounded = rounded * 10;
      rounded = rounded + static_cast<int>(digit);
    }
    ++taken;
  };
  for (std::int32_t i = 0; i < whole_digits; ++i) take(whole[i]);
  for (std::int32_t i = 0; i < fraction_digits; ++i) take(fraction[i]);
  return taken <= kExactDigits ? static_cast<Extended>(exact) : rounded;
}

TToken CutToken(const unsigned char* start) {
  unsigned char cut[kTokenCapacity + 1 + kWordSlack];
  __builtin_memcpy(cut, start, kTokenCapacity);
  // The blank stops the scan inside the copy; the slack after it keeps eight-byte loads within the
  // array.
  cut[kTokenCapacity] = ' ';
  TToken token;
  bool complete;
  const unsigned char* const stop = ScanNumber(cut, token.Number, complete);
  token.Start = start;
  token.End = start + kTokenCapacity;
  token.IsNumber = complete && stop == cut + kTokenCapacity;
  // Whole points into the local copy, which ends with this call, so it is moved to the same offset
  // in the caller's text.
  token.Number.Whole = start + (token.Number.Whole - cut);
  return token;
}

}  // namespace number_scan
