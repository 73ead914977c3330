#include "console/power_of_ten.h"

using namespace power_of_ten;

Extended ScaleByPowerOfTenInSteps(Extended value, std::int32_t exponent) {
  if (exponent >= kScaleLimit) return value == 0 ? value : ExtendedInfinity();
  if (exponent <= -kScaleLimit) return 0;
  if (exponent > 0) {
    const int n = exponent;
    value = CheckedMultiply(value, kSmallPowers[n % 32], MEAN_RAISE_SITE());
    if ((n / 32) % 16 != 0)
      value = CheckedMultiply(value, kMediumPowers[(n / 32) % 16], MEAN_RAISE_SITE());
    if (n / 512 != 0) value = CheckedMultiply(value, kLargePowers[n / 512], MEAN_RAISE_SITE());
    return value;
  }
  // Division by powers of one and more cannot overflow; a quotient below the
  // smallest normal value becomes subnormal or zero.
  const auto m = static_cast<unsigned>(-exponent);
  value = DivideBy(value, kSmallDivisors[m % 32]);
  if ((m / 32) % 16 != 0) value = DivideBy(value, kMediumDivisors[(m / 32) % 16]);
  if (m / 512 != 0) value = DivideBy(value, kLargeDivisors[m / 512]);
  return value;
}
