#include "console/power_of_ten.h"

using namespace power_of_ten;

Extended SmallPowerOfTen(int i) { return kSmallPowers[i]; }
Extended MediumPowerOfTen(int k) { return kMediumPowers[k]; }
Extended LargePowerOfTen(int j) { return kLargePowers[j]; }

// Hot: with positive exponents in the input it runs in most blocks, and its
// code is kept with the reading loop's.
__attribute__((noinline, hot)) Extended ScaleByPowerOfTenSlowly(Extended value,
                                                                std::int32_t exponent) {
  if (exponent >= kScaleLimit) {
    if (value == 0) return value;
    return ExtendedInfinity();
  }
  if (exponent <= -kScaleLimit) return 0;
  if (exponent > 0) {
    const int n = exponent;
    value = CheckedMultiply(value, kSmallPowers[n % 32], MEAN_RAISE_SITE());
    if ((n / 32) % 16 != 0)
      value = CheckedMultiply(value, kMediumPowers[(n / 32) % 16], MEAN_RAISE_SITE());
    if (n / 512 != 0) value = CheckedMultiply(value, kLargePowers[n / 512], MEAN_RAISE_SITE());
    return value;
  }
  return ScaleByPowerOfTen(value, exponent);
}
