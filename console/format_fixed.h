// The text of a real number with a field width and a number of decimals:
// fixed notation for magnitudes below 2^120, exponent notation above that
// and for a negative number of decimals.  Pure: no I/O, no allocation.
#pragma once

#include <cstdint>

#include "core/real.h"

inline constexpr int kFormatWidthLimit = 255;

struct FixedText {
  char Text[kFormatWidthLimit + 1];
  std::int32_t Length;
};

FixedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals);

// Scales a magnitude into the range from 1 to under 16 (or zero) and returns
// the decimal exponent used: A is about Scaled times 10^Exponent.
struct ScaledDecimal {
  Extended Scaled;
  std::int32_t Exponent;
};
ScaledDecimal ScaleDecimal(Extended magnitude);

// A carry digit and count rounded decimal digits of a scaled value below 16:
// the value times 10^17, rounded to an integer, as 18 digits; digits past
// the 18th are zeros, and with fewer the first digit left out rounds up
// from 5.  A count outside 0 to 256 is taken as the nearest of the two.
struct DecimalDigits {
  int Carry;
  char Digits[256];  // '0' to '9'
};
void ProduceDigits(std::int32_t count, Extended scaled, DecimalDigits* result);
