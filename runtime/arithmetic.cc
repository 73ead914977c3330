#include "runtime/arithmetic.h"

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

// Out of line and never inlined: its return address is the place in the
// code that stored or multiplied.
__attribute__((noinline, cold)) void RaiseOverflow() {
  throw EOverflow(__builtin_extract_return_addr(__builtin_return_address(0)));
}
