// Extended computed in software (soft_extended.h): for targets without the
// x87 unit, or wherever MEAN_SOFT_EXTENDED is defined.  There is no
// arithmetic mode to load: every operation already rounds to a 64-bit
// significand, to nearest, and raises nothing.  Included by real.h only.
#pragma once

#include <cstdint>

#include "core/soft_extended.h"

using Extended = SoftExtended;

constexpr Extended MakeExtended(std::uint64_t significand, int exponent) {
  return SoftExtended::Make(significand, exponent);
}

constexpr Extended ExtendedInfinity() { return SoftExtended::Infinity(); }
constexpr bool IsNan(Extended x) { return x.IsNan(); }
constexpr bool IsInfinite(Extended x) { return x.IsInfinite(); }
constexpr bool SignBit(Extended x) { return x.Sign(); }
constexpr Extended Magnitude(Extended x) { return x.Magnitude(); }
constexpr int BinaryExponent(Extended x) { return x.BinaryExponent(); }
constexpr Extended RoundToInteger(Extended x) { return x.RoundToInteger(); }
constexpr std::uint64_t ToUnsigned(Extended x) { return x.ToUnsigned(); }
constexpr double ToDouble(Extended x) { return x.ToDouble(); }
using Divisor = SoftExtended::Divisor;
constexpr Divisor PrepareDivisor(Extended d) { return SoftExtended::Prepare(d); }
constexpr Extended DivideBy(Extended a, const Divisor& d) { return SoftExtended::DivideBy(a, d); }
inline double RoundedSum(double a, double b) { return SoftExtended::RoundedSum(a, b); }
inline double ChainedRoundedSum(double a, double b) { return SoftExtended::RoundedSum(a, b); }

constexpr ExtendedBits BitsOf(Extended x) {
  return ExtendedBits{x.SignExponentField(), x.SignificandField()};
}
constexpr Extended FromBits(ExtendedBits bits) {
  return SoftExtended::FromFields(bits.SignExponent, bits.Significand);
}

inline void ResetArithmetic() {}
inline bool ArithmeticModeInForce() { return true; }
