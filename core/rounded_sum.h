// The running sum's step, Sum := Sum + Value: two non-negative Doubles added
// as an Extended (64-bit significand, to nearest, ties to even) and stored
// into a Double (53 bits, to nearest, ties to even).  Both Extended types
// compute it with SumRoundedTwice, each with its own Extended addition;
// doc/design.md ("Real arithmetic") shows why the shortcut gives the same
// bits.  Included by real-x87.h and soft_extended.h.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

namespace rounded_sum_detail {

// Whether the machine adds Doubles as IEEE 754 binary64 says: rounded once,
// to nearest, with no wider intermediate (FLT_EVAL_METHOD 0).  Where doubles
// live in x87 registers (32-bit x86) they do not.
inline constexpr bool kExactDoubleArithmetic =
    std::numeric_limits<double>::is_iec559 &&
    std::numeric_limits<double>::round_style == std::round_to_nearest && FLT_EVAL_METHOD == 0;

// The error is made this much larger before it is added back: an error
// within 2^-9 of the half gap to the next Double takes the Extended addition.
inline constexpr double kErrorWidening = 1 + 0x1p-9;

}  // namespace rounded_sum_detail

// a + b for non-negative Doubles a and b (zeros of either sign, +infinity,
// no NaN), rounded to 64 bits and then to 53: the bits of extended_sum(a, b),
// the Extended addition stored into a Double.  Where Doubles add exactly it
// is their own sum s, unless the exact error of s, made a little larger and
// added to s, does not give s back: the exact sum may then lie so near a
// midpoint between two Doubles that the 64-bit rounding lands on it, and
// extended_sum decides.
template <typename ExtendedSum>
inline double SumRoundedTwice(double a, double b, ExtendedSum extended_sum) {
  if constexpr (rounded_sum_detail::kExactDoubleArithmetic) {
    const double s = a + b;
    // a + b = s + error, exactly (Fast2Sum: the larger operand first).
    const double larger = a > b ? a : b;
    const double smaller = b < a ? b : a;
    const double error = smaller + (larger - s);
    // Equal, or unordered where s is infinite, which is the sum then too.
    if (!std::islessgreater(s + error * rounded_sum_detail::kErrorWidening, s)) [[likely]] {
      return s;
    }
  }
  return extended_sum(a, b);
}
