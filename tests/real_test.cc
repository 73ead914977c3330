// The checked operations on reals: the store into a Double, the sum of two
// Doubles stored into one, and the multiplication, each raising EOverflow
// where a finite result passes the range.
#include "core/real.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/failures.h"
#include "tests/test_support.h"

namespace {

constexpr std::uint64_t kOne = 1;
const Extended kInf = ExtendedInfinity();

// DBL_MAX is (2^53 - 1) * 2^971; the Doubles' rounding boundary above it lies
// halfway to 2^1024, at (2^54 - 1) * 2^970.
const Extended kDoubleMax = MakeExtended((kOne << 53) - 1, 971);
const Extended kHalfwayAboveDoubleMax = MakeExtended((kOne << 54) - 1, 970);

// A store or multiplication whose raise site is this one place.
const void* const kTestSite = &kTestSite;
double Store(Extended value) { return StoreDouble(value, kTestSite); }
Extended Multiply(Extended value, Extended factor) {
  return CheckedMultiply(value, factor, kTestSite);
}

TEST(StoreDoubleTest, FiniteValueBeyondTheDoubleRangeRaisesOverflow) {
  for (const Extended value : {MakeExtended(1, 1400), -MakeExtended(1, 1400),
                               kHalfwayAboveDoubleMax, -kHalfwayAboveDoubleMax}) {
    SCOPED_TRACE(Describe(value));
    try {
      Store(value);
      ADD_FAILURE() << "no failure raised";
    } catch (const EOverflow& failure) {
      EXPECT_EQ(failure.RaiseAddress(), kTestSite) << "reported at the site given";
    }
  }
}

TEST(StoreDoubleTest, ValuesThatRoundIntoTheRangeStore) {
  // The next Extended above DBL_MAX, and the one just below the halfway
  // point, both round down to DBL_MAX.
  const Extended next_above = MakeExtended((kOne << 53) - 1, 971) + MakeExtended(1, 960);
  const Extended below_halfway = MakeExtended(((kOne << 54) - 1) * 1024 - 1, 960);
  EXPECT_EQ(Store(kDoubleMax), DBL_MAX);
  EXPECT_EQ(Store(next_above), DBL_MAX);
  EXPECT_EQ(Store(below_halfway), DBL_MAX);
  EXPECT_EQ(Store(-kDoubleMax), -DBL_MAX);
}

TEST(StoreDoubleTest, InfinitiesStoreSilently) {
  EXPECT_EQ(Store(kInf), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Store(-kInf), -std::numeric_limits<double>::infinity());
}

TEST(StoreDoubleTest, TinyValuesBecomeZeroOrSubnormalWithTheirSign) {
  const double zero = Store(-MakeExtended(1, -1400));
  EXPECT_EQ(zero, 0.0);
  EXPECT_TRUE(std::signbit(zero));

  // 1.5 times the smallest subnormal Double lies halfway between 1 and 2
  // times it: ties go to the even one, 2.
  const double tie = Store(-MakeExtended(3, -1075));
  EXPECT_EQ(std::fpclassify(tie), FP_SUBNORMAL);
  EXPECT_EQ(tie, -2 * std::numeric_limits<double>::denorm_min());
}

double StoreSumOf(double a, double b) { return StoreSum(a, b, kTestSite); }

// The sums need the program's arithmetic mode (a process on 64-bit Windows
// starts with a 53-bit significand).
class StoreSumTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetArithmetic(); }
};

// With the 64-bit rounding first, DBL_MAX plus 2^970 - 2^959 reaches the
// midpoint above DBL_MAX and rounds up to infinity, where the Double sum
// alone stays at DBL_MAX.
TEST_F(StoreSumTest, FiniteSumBeyondTheDoubleRangeRaisesOverflow) {
  for (const auto& [a, b] :
       {std::pair{DBL_MAX, 0x1p970 - 0x1p959}, std::pair{0x1p970 - 0x1p959, DBL_MAX},
        std::pair{DBL_MAX, 0x1p970}, std::pair{DBL_MAX, DBL_MAX}, std::pair{0x1p1023, 0x1p1023}}) {
    SCOPED_TRACE(Describe(a) + " + " + Describe(b));
    try {
      StoreSumOf(a, b);
      ADD_FAILURE() << "no failure raised";
    } catch (const EOverflow& failure) {
      EXPECT_EQ(failure.RaiseAddress(), kTestSite) << "reported at the site given";
    }
  }
}

TEST_F(StoreSumTest, SumsThatRoundIntoTheRangeStore) {
  EXPECT_EQ(StoreSumOf(DBL_MAX, 0x1p970 - 0x1p959 - 0x1p917), DBL_MAX);
  EXPECT_EQ(StoreSumOf(DBL_MAX, 0x1p970 - 0x1p960), DBL_MAX);
  EXPECT_EQ(StoreSumOf(0x1p1023, 0x1p1023 - 0x1p971), DBL_MAX);
  EXPECT_EQ(StoreSumOf(0.5, 0.25), 0.75);
}

TEST_F(StoreSumTest, AnInfiniteOperandStoresSilently) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(StoreSumOf(inf, 1.0), inf);
  EXPECT_EQ(StoreSumOf(DBL_MAX, inf), inf);
  EXPECT_EQ(StoreSumOf(inf, inf), inf);
}

TEST(CheckedMultiplyTest, FiniteProductBeyondTheRangeRaises) {
  const Extended huge = MakeExtended(1, 13000);
  EXPECT_THROW(Multiply(huge, huge), EOverflow);
  EXPECT_THROW(Multiply(-huge, huge), EOverflow);
  try {
    Multiply(huge, huge);
  } catch (const EOverflow& failure) {
    EXPECT_EQ(failure.RaiseAddress(), kTestSite) << "reported at the site given";
  }
}

TEST(CheckedMultiplyTest, ProductsInTheRangeAndInfinitiesPassSilently) {
  EXPECT_TRUE(
      SameBits(MakeExtended(1, 16000), Multiply(MakeExtended(1, 8000), MakeExtended(1, 8000))));
  EXPECT_TRUE(SameBits(kInf, Multiply(kInf, 2)));
  EXPECT_TRUE(SameBits(-kInf, Multiply(MakeExtended(1, 13000), -kInf)));
}

}  // namespace
