#include "runtime/arithmetic.h"

#include <cmath>

#include "runtime/failures.h"

#if !defined(__i386__) && !defined(__x86_64__)
#error "the arithmetic mode is only built for the x87 unit of x86 and x86-64"
#endif

void ResetArithmetic() {
  const unsigned short control = kArithmeticControlWord;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
}

unsigned CurrentControlWord() {
  unsigned short control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

// Both operations are kept out of line so that the raise address, the
// return address, lies in the code that stored or multiplied.
__attribute__((noinline)) double StoreDouble(Extended value) {
  // volatile: the rounding to Double happens here, at the store.
  volatile double stored = static_cast<double>(value);
  const double result = stored;
  if (std::isinf(result) && !std::isinf(value)) {
    throw EOverflow(__builtin_extract_return_addr(__builtin_return_address(0)));
  }
  return result;
}

__attribute__((noinline)) Extended CheckedMultiply(Extended value, Extended factor) {
  volatile Extended product = value * factor;
  const Extended result = product;
  if (std::isinf(result) && !std::isinf(value) && !std::isinf(factor)) {
    throw EOverflow(__builtin_extract_return_addr(__builtin_return_address(0)));
  }
  return result;
}
