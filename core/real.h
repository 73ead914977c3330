// Extended: the 80-bit double-extended real (sign, 15-bit exponent, 64-bit
// significand with an explicit integer bit), and every operation the program
// does on it.  Every number the program reads and every intermediate result
// is an Extended; only Value, Sum and Mean are Doubles.
//
// Every operation rounds its result once, to the 64-bit significand, to
// nearest with ties to even; subnormal results and signed zeros are kept.
// Nothing here raises for an inexact, tiny or invalid result; the two
// checked operations below raise EOverflow where a finite result passes the
// range.
//
// Two implementations stand behind this header, chosen here and nowhere
// else: the x87 unit's own 80-bit long double where the target has one, and
// a software type (real-soft.h) everywhere else, or wherever
// MEAN_SOFT_EXTENDED is defined.  Extended supports + - * / (binary and
// unary minus) and the six comparisons, and converts exactly from integers
// and from double.
#pragma once

#include <cmath>
#include <cstdint>

// The 80 bits of an Extended: the sign and the biased 15-bit exponent, and
// the 64-bit significand with its explicit integer bit.
struct ExtendedBits {
  std::uint16_t SignExponent;
  std::uint64_t Significand;
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

#if !defined(MEAN_SOFT_EXTENDED) && (defined(__i386__) || defined(__x86_64__)) && \
    defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define MEAN_X87_EXTENDED 1
#include "core/real-x87.h"
#else
#define MEAN_X87_EXTENDED 0
#include "core/real-soft.h"
#endif

#include "core/raise.h"

// The operations, the same for both implementations:
//
//   constexpr Extended MakeExtended(std::uint64_t significand, int exponent)
//       significand * 2^exponent, exact (the value must fit as a normal
//       Extended).
//   Extended ExtendedInfinity()                  +infinity
//   bool IsNan(Extended), IsInfinite(Extended)   classification
//   bool SignBit(Extended)                       set for negatives and -0
//   Extended Magnitude(Extended)                 the value without its sign
//   int BinaryExponent(Extended x)               E with |x| = m * 2^E,
//       1 <= m < 2, for a finite non-zero x (subnormals included)
//   Extended RoundToInteger(Extended)            to nearest, ties to even
//   std::uint64_t ToUnsigned(Extended x)         x an integer, 0 <= x < 2^64
//   double ToDouble(Extended)                    rounded to nearest, ties to
//       even; overflow gives an infinity
//   Divisor PrepareDivisor(Extended d)           d (finite, not zero) made
//       ready to divide by, at compile time; Extended DivideBy(Extended a,
//       const Divisor& d) is then a / d, the same bits
//   double RoundedSum(double a, double b)      ToDouble(Extended(a) +
//       Extended(b)) for non-negative a and b (zeros of either sign,
//       +infinity): the sum rounded to the 64-bit significand, then stored
//   double ChainedRoundedSum(double a, double b) the same bits, for a loop
//       that waits on the sum alone: its step is then one Double addition
//       where the machine adds Doubles exactly
//   ExtendedBits BitsOf(Extended), Extended FromBits(ExtendedBits)
//       the 80 bits of the format, for tests and for arbitrary patterns
//   void ResetArithmetic()                       clears pending conditions
//       and loads the arithmetic mode (64-bit significand, to nearest)
//   bool ArithmeticModeInForce()                 whether that mode holds

// A finite value whose rounded magnitude passes the largest finite Double
// raises EOverflow at site, the code that made the store (MEAN_RAISE_SITE()
// there); an infinity stores silently.
inline double StoreDouble(Extended value, const void* site) {
  const double stored = ToDouble(value);
  if (std::isinf(stored) && !IsInfinite(value)) RaiseOverflow(site);
  return stored;
}

// The sum of two non-negative Doubles computed as an Extended and stored
// into a Double (RoundedSum); a finite sum whose store passes the largest
// finite Double raises EOverflow at site, as StoreDouble does.
inline double StoreSum(double a, double b, const void* site) {
  const double stored = RoundedSum(a, b);
  if (std::isinf(stored) && !std::isinf(a) && !std::isinf(b)) {
    RaiseOverflow(site);
  }
  return stored;
}

// value * factor, rounded; a finite product beyond the Extended range raises
// EOverflow at site, the code that multiplied.
inline Extended CheckedMultiply(Extended value, Extended factor, const void* site) {
  const Extended product = value * factor;
  if (IsInfinite(product) && !IsInfinite(value) && !IsInfinite(factor)) {
    RaiseOverflow(site);
  }
  return product;
}
