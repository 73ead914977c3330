/*
 * Loads and reads back the x87 control word, and moves an Extended to and from its raw fields,
 * where long double is the 80-bit format.
 */
#include "core/real.h"

#if MEAN_X87_EXTENDED

#include <cstring>

void ResetArithmetic() {
  const unsigned short control = kArithmeticControlWord;
  // fninit alone leaves 0x037F, which ArithmeticModeInForce would find unequal to 0x137F, so fldcw
  // must follow.
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
}

unsigned CurrentControlWord() {
  unsigned short control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

// The format's 80 bits lie at the start of the long double, the significand
// first, in little-endian order.
ExtendedBits BitsOf(Extended x) {
  ExtendedBits bits{};
  std::memcpy(&bits.Significand, &x, sizeof bits.Significand);
  // Takes bytes 8 and 9 only; the rest is padding.
  std::memcpy(&bits.SignExponent, reinterpret_cast<const unsigned char*>(&x) + 8,
              sizeof bits.SignExponent);
  return bits;
}

double StoredExtendedSum(double a, double b) { return RoundedSum(a, b); }

Extended FromBits(ExtendedBits bits) {
  Extended x = 0;
  std::memcpy(&x, &bits.Significand, sizeof bits.Significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &bits.SignExponent,
              sizeof bits.SignExponent);
  return x;
}

#endif
