// The tables of powers of ten and the scaling through them.
#include "console/power_of_ten.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/failures.h"
#include "tests/test_support.h"

namespace {

const Extended kInf = ExtendedInfinity();

// The Extended value nearest to 10^n, worked out exactly: 10^n as a big
// integer, its first 64 bits rounded to nearest, ties to even.
Extended NearestPowerOfTen(int n) {
  // Base 2^32 digits. A product is at most (2^32 - 1) * 10 + 9, so 64 bits hold it and the carry
  // stays below 10.
  std::vector<std::uint32_t> limbs{1};  // least significant first
  for (int i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    // A limb is added only for a carry that isn't zero, so the top limb is never zero and the
    // search for the highest set bit ends inside it.
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  const auto bit = [&limbs](int i) { return (limbs[i / 32] >> (i % 32)) & 1; };
  int length = static_cast<int>(limbs.size()) * 32;
  while (bit(length - 1) == 0) --length;
  // Up to 10^19 the integer fits in 64 bits and is exact; 10^20 has 67 bits and drops 3.
  if (length <= 64) {
    std::uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 1 | bit(i);
    return MakeExtended(value, 0);
  }
  const int dropped = length - 64;
  std::uint64_t significand = 0;
  for (int i = length - 1; i >= dropped; --i) significand = significand << 1 | bit(i);
  bool sticky = false;
  // The highest dropped bit is the half; sticky tells whether anything lies below it. Half without
  // sticky is a tie, which goes up only from an odd significand.
  for (int i = 0; i < dropped - 1; ++i) sticky = sticky || bit(i) != 0;
  const bool round_up = bit(dropped - 1) != 0 && (sticky || (significand & 1) != 0);
  if (!round_up) return MakeExtended(significand, dropped);
  // One more than 64 set bits would wrap to 0, so 2^64 is written as 2^63 with the exponent one
  // higher.
  if (significand == ~std::uint64_t{0}) return MakeExtended(std::uint64_t{1} << 63, dropped + 1);
  return MakeExtended(significand + 1, dropped);
}

TEST(PowerOfTenTableTest, EveryEntryIsTheNearestExtended) {
  for (int i = 0; i < 32; ++i) {
    EXPECT_TRUE(SameBits(NearestPowerOfTen(i), power_of_ten::kSmallPowers[i]))
        << "small[" << i << "]";
  }
  for (int k = 1; k < 16; ++k) {
    EXPECT_TRUE(SameBits(NearestPowerOfTen(32 * k), power_of_ten::kMediumPowers[k]))
        << "medium[" << k << "]";
  }
  for (int j = 1; j < 10; ++j) {
    EXPECT_TRUE(SameBits(NearestPowerOfTen(512 * j), power_of_ten::kLargePowers[j]))
        << "large[" << j << "]";
  }
}

TEST(ScaleByPowerOfTenTest, ZeroExponentReturnsValueUnchanged) {
  for (const Extended v : {Extended(0.1), -Extended(0), Extended(3), -kInf}) {
    EXPECT_TRUE(SameBits(v, ScaleByPowerOfTen(v, 0)));
  }
}

// n = small index + 32 * medium index + 512 * large index: the steps run in
// that order, each rounded.
struct ScaleCase {
  Extended value;
  int small;
  int medium;
  int large;
};

// Each step rounds, so another order could differ in the last bit. The first case is 24 + 32 * 2 +
// 512 * 1 = 600.
TEST(ScaleByPowerOfTenTest, MultipliesAndDividesSmallThenMediumThenLarge) {
  for (const ScaleCase c : {ScaleCase{1, 24, 2, 1}, ScaleCase{3, 4, 9, 9}, ScaleCase{7, 31, 15, 9},
                            ScaleCase{0.1, 17, 0, 3}, ScaleCase{123456789, 5, 3, 0}}) {
    const int n = c.small + 32 * c.medium + 512 * c.large;
    SCOPED_TRACE(n);
    Extended product = c.value * power_of_ten::kSmallPowers[c.small];
    Extended quotient = c.value / power_of_ten::kSmallPowers[c.small];
    if (c.medium != 0) {
      product = product * power_of_ten::kMediumPowers[c.medium];
      quotient = quotient / power_of_ten::kMediumPowers[c.medium];
    }
    if (c.large != 0) {
      product = product * power_of_ten::kLargePowers[c.large];
      quotient = quotient / power_of_ten::kLargePowers[c.large];
    }
    // The case 31, 15, 9 gives n = 5119, where the product is out of range; only its quotient is
    // compared.
    if (n < 4930) {
      EXPECT_TRUE(SameBits(product, ScaleByPowerOfTen(c.value, n)));
    }
    EXPECT_TRUE(SameBits(quotient, ScaleByPowerOfTen(c.value, -n)));
  }
}

// The tables reach 31 + 480 + 4608 = 5119, so 5120 is the first exponent they can't form.
TEST(ScaleByPowerOfTenTest, ExponentsPastTheLimitSaturate) {
  EXPECT_TRUE(SameBits(0, ScaleByPowerOfTen(1, -5120)));
  // The zero is positive although the value is negative.
  EXPECT_TRUE(SameBits(0, ScaleByPowerOfTen(-1, -1000000000)));
  // 2^-13000 is about 1e-3913, so the true product, near 1e1207, would fit; the exponent alone
  // decides.
  EXPECT_TRUE(SameBits(kInf, ScaleByPowerOfTen(MakeExtended(1, -13000), 5120)));
  EXPECT_TRUE(SameBits(kInf, ScaleByPowerOfTen(2, 1000000000)));
  // A zero keeps its value and sign instead of becoming infinity.
  EXPECT_TRUE(SameBits(0, ScaleByPowerOfTen(0, 5120)));
  EXPECT_TRUE(SameBits(-Extended(0), ScaleByPowerOfTen(-Extended(0), 6000)));
}

// Within the limit the multiplication itself overflows and throws, where a larger exponent quietly
// gives infinity.
TEST(ScaleByPowerOfTenTest, ProductBeyondTheRangeRaisesOverflow) {
  EXPECT_THROW(ScaleByPowerOfTen(1, 4933), EOverflow);
  // 2^13000 is about 1e3913.
  EXPECT_THROW(ScaleByPowerOfTen(MakeExtended(1, 13000), 1100), EOverflow);
  EXPECT_THROW(ScaleByPowerOfTen(-MakeExtended(1, 13000), 1100), EOverflow);
}

}  // namespace
