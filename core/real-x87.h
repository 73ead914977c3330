// Extended on the x87 unit: long double is the 80-bit format itself, and the
// unit rounds every result once under the control word that
// ResetArithmetic loads.  Included by real.h only.
#pragma once

#include <cstdint>
#include <limits>

#include "core/rounded_sum.h"

using Extended = long double;

static_assert(std::numeric_limits<Extended>::is_iec559 &&
                  std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 &&
                  std::numeric_limits<Extended>::min_exponent == -16381,
              "long double is not the 80-bit extended format here");

// The control word in force: 64-bit significand, round to nearest, every
// condition masked (an overflow is found by testing the result at the
// operation itself).
inline constexpr unsigned kArithmeticControlWord = 0x137F;
unsigned CurrentControlWord();

constexpr Extended MakeExtended(std::uint64_t significand, int exponent) {
  // Each step doubles or halves exactly, so the whole is exact.
  Extended value = static_cast<Extended>(significand);
  for (; exponent > 0; --exponent) value *= 2;
  for (; exponent < 0; ++exponent) value /= 2;
  return value;
}

inline Extended ExtendedInfinity() { return __builtin_huge_vall(); }
inline bool IsNan(Extended x) { return __builtin_isnan(x); }
inline bool IsInfinite(Extended x) { return __builtin_isinf(x); }
inline bool SignBit(Extended x) { return __builtin_signbitl(x); }
inline Extended Magnitude(Extended x) { return __builtin_fabsl(x); }
inline int BinaryExponent(Extended x) { return __builtin_ilogbl(x); }
inline Extended RoundToInteger(Extended x) { return __builtin_rintl(x); }
inline std::uint64_t ToUnsigned(Extended x) { return static_cast<std::uint64_t>(x); }
#if defined(__i386__)
// The compiler keeps doubles in x87 registers here, with the 64-bit
// significand: the store into memory is what rounds to a Double, once.
inline double ToDouble(Extended x) {
  volatile double stored = static_cast<double>(x);
  return stored;
}
#else
inline double ToDouble(Extended x) { return static_cast<double>(x); }
#endif

struct Divisor {
  Extended Value = 0;
};
constexpr Divisor PrepareDivisor(Extended d) { return Divisor{d}; }
inline Extended DivideBy(Extended a, const Divisor& d) { return a / d.Value; }

inline double RoundedSum(double a, double b) {
  return ToDouble(static_cast<Extended>(a) + static_cast<Extended>(b));
}
double StoredExtendedSum(double a, double b);
// Where Doubles add exactly (x86-64) the chain is one Double addition a step
// instead of an x87 addition and its store; out of line, the rare x87
// addition leaves the sum in an SSE register.
inline double ChainedRoundedSum(double a, double b) {
  if constexpr (rounded_sum_detail::kExactDoubleArithmetic) {
    return SumRoundedTwice(a, b, StoredExtendedSum);
  } else {
    return RoundedSum(a, b);
  }
}

ExtendedBits BitsOf(Extended x);
Extended FromBits(ExtendedBits bits);

void ResetArithmetic();
inline bool ArithmeticModeInForce() { return CurrentControlWord() == kArithmeticControlWord; }
