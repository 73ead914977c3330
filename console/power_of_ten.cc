#include "console/power_of_ten.h"

using namespace power_of_ten;

Extended ScaleUp(Extended value, std::uint32_t n) {
  if (n >= kScaleLimit) return value == 0 ? value : ExtendedInfinity();
  value = CheckedMultiply(value, kSmallPowers[n % 32], MEAN_RAISE_SITE());
  if ((n / 32) % 16 != 0) {
    value = CheckedMultiply(value, kMediumPowers[(n / 32) % 16], MEAN_RAISE_SITE());
  }
  if (n / 512 != 0) value = CheckedMultiply(value, kLargePowers[n / 512], MEAN_RAISE_SITE());
  return value;
}

// Division by powers of one and more cannot overflow; a quotient below the
// smallest normal value becomes subnormal or zero.
Extended ScaleDown(Extended value, std::uint32_t n) {
  if (n >= kScaleLimit) return 0;
  value = DivideBy(value, kSmallDivisors[n % 32]);
  if ((n / 32) % 16 != 0) value = DivideBy(value, kMediumDivisors[(n / 32) % 16]);
  if (n / 512 != 0) value = DivideBy(value, kLargeDivisors[n / 512]);
  return value;
}
