// The x87 unit's own state: ResetArithmetic loads the program's mode and
// clears what an earlier mode left behind.
#include <gtest/gtest.h>

#include "core/real.h"

#if MEAN_X87_EXTENDED

namespace {

unsigned short StatusWord() {
  unsigned short status = 0;
  asm volatile("fnstsw %0" : "=m"(status));
  return status;
}

TEST(ArithmeticModeTest, ResetLoadsTheModeAndClearsConditions) {
  // Another mode first: 53-bit significand, rounding toward zero.
  const unsigned short other = 0x0E7F;
  asm volatile("fldcw %0" : : "m"(other));
  ASSERT_FALSE(ArithmeticModeInForce());
  volatile Extended one = 1;
  volatile Extended zero = 0;
  volatile Extended quotient = one / zero;  // raises the zero-divide flag
  EXPECT_TRUE(IsInfinite(quotient));
  ASSERT_NE(StatusWord() & 0x3F, 0);

  ResetArithmetic();
  EXPECT_TRUE(ArithmeticModeInForce());
  EXPECT_EQ(CurrentControlWord(), kArithmeticControlWord);
  EXPECT_EQ(StatusWord() & 0x3F, 0);

  // 1/3 carries the full 64-bit significand again.
  volatile Extended third = one / 3;
  EXPECT_EQ(BitsOf(third).Significand, 0xAAAAAAAAAAAAAAABu);
}

}  // namespace

#endif
