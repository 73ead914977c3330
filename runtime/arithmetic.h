// The arithmetic mode of the run and the checked operations on reals.
//
// The x87 unit works with a 64-bit significand and rounds to nearest, ties
// to even.  Its exception conditions stay masked: an overflow is detected
// at the operation that causes it, by looking at its operands and its
// result, and raised there as EOverflow.  Underflow and inexact results
// raise nothing.
#pragma once

#include "runtime/extended.h"

// Clears pending floating-point conditions, empties the register stack and
// loads the arithmetic mode.
void ResetArithmetic();

// The control word in force: 64-bit significand, round to nearest, every
// condition masked.
inline constexpr unsigned kArithmeticControlWord = 0x137F;
unsigned CurrentControlWord();

// Raises EOverflow as coming from the place that called it.
[[noreturn]] void RaiseOverflow();

// Stores a real into a Double: rounds to nearest, ties to even.  A finite
// value whose rounded magnitude passes the largest finite Double raises
// EOverflow from the code that made the store; an infinity stores silently.
__attribute__((always_inline)) inline double StoreDouble(Extended value) {
  const double stored = static_cast<double>(value);
  if (__builtin_expect(__builtin_isinf(stored) && !__builtin_isinf(value), 0)) RaiseOverflow();
  return stored;
}

// value * factor, rounded to the 64-bit significand; a finite product beyond
// the Extended range raises EOverflow from the code that multiplied.
__attribute__((always_inline)) inline Extended CheckedMultiply(Extended value, Extended factor) {
  const Extended product = value * factor;
  if (__builtin_expect(
          __builtin_isinf(product) && !__builtin_isinf(value) && !__builtin_isinf(factor), 0)) {
    RaiseOverflow();
  }
  return product;
}
