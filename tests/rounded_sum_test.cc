// RoundedSum and ChainedRoundedSum, the running sum's step, against the
// plain Extended addition and its store into a Double, bit for bit: sums on and next to the
// midpoints between two Doubles, around powers of two, subnormal, at the top of the range and
// infinite, and random ones.  On the x87 build the plain way is the unit's own addition; on the
// software build the software one, which tests/soft_extended_test.cc compares with the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/real.h"
#include "tests/random.h"

namespace {

using u64 = std::uint64_t;
using Sums = std::vector<std::pair<double, double>>;

// The least subnormal Double, as a literal: GCC 12 for aarch64 at -O3 with
// -frounding-math puts numeric_limits' denorm_min() into a list of Doubles
// as a 16-byte constant, and every element after it, and what follows the
// list, moves.
constexpr double kLeastSubnormal = 0x1p-1074;

// The plain way: the Extended addition, then the store.
double PlainSum(double a, double b) {
  return ToDouble(static_cast<Extended>(a) + static_cast<Extended>(b));
}

void AddIfNonNegative(Sums& sums, double a, double b) {
  if (a >= 0 && b >= 0) sums.emplace_back(a, b);
}

// a = A * 2^q and b = B * 2^(q - k), A and B of 53 bits, whose exact sum
// (A * 2^k + B) * 2^(q - k) has the bits below its 53rd on the half, moved
// by delta units of its last bit: for k of 12 and more the 64-bit rounding
// cuts it at bit k - 11 from the bottom, and the offsets around 2^(k - 12)
// put its half there.  Both orders of the operands.
void AddShiftedMidpoints(Sums& sums, Random& random, int q) {
  const u64 low53 = u64{1} << 52;
  for (int k = 1; k <= 53; ++k) {
    std::vector<std::int64_t> deltas = {0, 1, -1};
    if (k >= 12) {
      const std::int64_t tie = std::int64_t{1} << (k - 12);
      for (const std::int64_t d : {tie, tie - 1, tie + 1, 2 * tie, 4 * tie, 8 * tie}) {
        deltas.push_back(d);
        deltas.push_back(-d);
      }
    }
    for (const u64 a_low : {u64{0}, u64{1}}) {  // A even and odd
      const u64 A = low53 | (random.Next() >> 12 << 1) | a_low;
      // B's part above its k low bits, so that B has 53 bits.
      const u64 high = k == 53 ? 0 : (u64{1} << (52 - k)) | (random.Next() >> 12 >> k);
      for (const std::int64_t delta : deltas) {
        const u64 low = (u64{1} << (k - 1)) + static_cast<u64>(delta);
        if (low >= (u64{1} << k)) continue;
        const u64 B = (high << k) | low;
        if (B < low53 || B >= 2 * low53) continue;
        const double a = std::ldexp(static_cast<double>(A), q);
        const double b = std::ldexp(static_cast<double>(B), q - k);
        sums.emplace_back(a, b);
        sums.emplace_back(b, a);
      }
    }
  }
}

// Midpoints between two Doubles, exact and a little off: b half a's last
// place moved by a fraction of that place, from far below the 64-bit
// rounding's half place (2^-12 of it) to beyond the margin of the check
// (2^-10 of it); and operands of nearby sizes whose sum's low bits are set
// the same way.  In the middle of the range and near both ends.
Sums MidpointSums() {
  Sums sums;
  Random random(0x3D1D);
  for (const int e : {0, 52, 53, -30, 600, 1000, 1022, -1000, -1009, -1010}) {
    for (const u64 significand : {(u64{1} << 52) | 2, (u64{1} << 52) | 3, (u64{1} << 53) - 1,
                                  (u64{1} << 53) - 2, u64{0x1921FB54442D18}}) {
      const double a = std::ldexp(static_cast<double>(significand), e - 52);
      const double place = std::ldexp(1.0, e - 52);
      for (const double fraction :
           {0.0, 0x1p-54, 0x1p-40, 0x1p-13, 0x1p-12, 0x1p-12 + 0x1p-52, 0x1p-12 - 0x1p-52, 0x1p-11,
            0x1p-10, 0x1p-10 + 0x1p-30, 0x1p-10 - 0x1p-30, 0x1p-9, 0x1p-3}) {
        AddIfNonNegative(sums, a, place / 2 + fraction * place);
        AddIfNonNegative(sums, a, place / 2 - fraction * place);
      }
    }
    AddShiftedMidpoints(sums, random, e - 52);
  }
  return sums;
}

// Sums just below, at and above a power of two P, with the error on either
// side: next to the midpoint below P (whose gap is half the one above), on
// P, and next to the midpoint above it, each moved by offsets around the
// 64-bit rounding's half place on that side (2^-65 of P below, 2^-64 above).
Sums PowerOfTwoSums() {
  Sums sums;
  for (const int e : {0, 1, 60, -60, 1023, -1009, -1010, -1021}) {
    const double power = std::ldexp(1.0, e);
    const double below = std::nextafter(power, 0.0);
    const struct {
      double a;
      double b;  // the sum's aim, less a
    } aims[] = {{below, power - below},
                {below, (power - below) / 2},
                {power, 0.0},
                {power, (std::nextafter(power, HUGE_VAL) - power) / 2}};
    for (const auto& aim : aims) {
      for (const double scale :
           {0.0, 0x1p-66, 0x1p-65, 0x1p-64, 0x1p-63, 0x1p-62, 0x1p-60, 0x1p-73, 0x1p-54}) {
        const double offset = power * scale;
        AddIfNonNegative(sums, aim.a, aim.b + offset);
        AddIfNonNegative(sums, aim.a, aim.b - offset);
        AddIfNonNegative(sums, aim.b + offset, aim.a);
      }
    }
    sums.emplace_back(power / 2, power / 2);
    sums.emplace_back(below / 2, power / 2);
  }
  return sums;
}

// Subnormal operands and sums, the least normals, and sums around 2^-1010,
// below which every sum of two Doubles has at most 64 bits.
Sums SubnormalSums() {
  const double least = kLeastSubnormal;
  const double values[] = {0.0,
                           -0.0,
                           least,
                           3 * least,
                           0x1.5555555555555p-1030,
                           std::nextafter(DBL_MIN, 0.0),
                           DBL_MIN / 2,
                           DBL_MIN,
                           std::nextafter(DBL_MIN, 1.0),
                           0x1.fffffffffffffp-1011,
                           0x1p-1010,
                           0x1.0000000000001p-1010,
                           0x1.fffffffffffffp-1001,
                           0x1.8p-1000};
  Sums sums;
  for (const double a : values) {
    for (const double b : values) sums.emplace_back(a, b);
  }
  return sums;
}

// The top of the range.  The Double rounding's boundary above DBL_MAX lies
// at DBL_MAX + 2^970; with the 64-bit rounding first, a sum from 2^959 below
// it rounds up to infinity as well.
Sums TopOfRangeSums() {
  const double top = DBL_MAX;
  const double lower = std::nextafter(DBL_MAX, 0.0);
  return {{top, 0x1p970},
          {top, 0x1p970 - 0x1p959},  // the least b that rounds to infinity
          {0x1p970 - 0x1p959, top},
          {top, 0x1p970 - 0x1p959 - 0x1p917},  // the greatest that does not
          {top, 0x1p970 - 0x1p958},
          {top, 0x1p970 - 0x1p960},
          {top, 0x1p970 + 0x1p918},
          {top, 0x1p970 * (1 - 0x1p-9)},
          {top, 0x1p969},
          {top, 0x1p971},
          {top, top},
          {top, 0x1p1023},
          {lower, 0x1p971},
          {lower, 0x1p970},
          {lower, 0x1p971 + 0x1p959},
          {0x1p1023, 0x1p1023},
          {0x1p1023, 0x1p1023 - 0x1p970},
          {0x1p1023, 0x1p1023 - 0x1p971},
          {0x1.8p1023, 0x1p1022},
          {0x1.8p1023, 0x1.ffffffffffffep1021}};
}

// An infinite operand, with the other finite or infinite.
Sums InfiniteSums() {
  const double inf = HUGE_VAL;
  Sums sums;
  for (const double other : {0.0, -0.0, kLeastSubnormal, 1.0, DBL_MAX, inf}) {
    sums.emplace_back(inf, other);
    sums.emplace_back(other, inf);
  }
  return sums;
}

// Random non-negative operands: any two, of every magnitude; pairs of nearby
// and of very different sizes, in either order; and sums next to a midpoint
// at a random distance.
Sums RandomSums() {
  Random random(0x5E7A);
  Sums sums;
  const auto any = [&random] {
    // Finite patterns with the sign clear, a few of them subnormal.
    u64 bits = random.Next() >> 1;
    if (random.Below(8) == 0) bits &= (u64{1} << 52) - 1;
    if ((bits >> 52) == 0x7FF) bits ^= u64{1} << 62;
    return std::bit_cast<double>(bits);
  };
  for (int i = 0; i < 100000; ++i) {
    const double a = any();
    sums.emplace_back(a, any());
    const int e = a == 0 ? -1074 : std::ilogb(a);
    const int k = static_cast<int>(random.Below(140)) - 4;
    const double b = std::ldexp(static_cast<double>(random.Next() >> 11), e - 52 - k);
    sums.emplace_back(a, b);
    sums.emplace_back(b, a);
    const double place = std::ldexp(1.0, std::max(e, -1022) - 52);
    const double off = std::ldexp(place, -1 - static_cast<int>(random.Below(60)));
    AddIfNonNegative(sums, a, place / 2 + (random.Below(2) != 0 ? off : -off));
  }
  return sums;
}

struct SumShape {
  const char* name;
  Sums (*make)();
  // Whether the shape must hold sums that the plain way rounds to another
  // Double than the Double addition does, where the shortcut must not stop.
  bool rounds_twice;
};

void PrintTo(const SumShape& shape, std::ostream* os) { *os << shape.name; }

class RoundedSumTest : public ::testing::TestWithParam<SumShape> {
 protected:
  void SetUp() override {
    if (!rounded_sum_detail::kExactDoubleArithmetic) {
      GTEST_SKIP() << "Doubles live in x87 registers here: both steps are the plain way itself";
    }
    ResetArithmetic();
  }
};

TEST_P(RoundedSumTest, SameBitsAsThePlainWay) {
  const Sums sums = GetParam().make();
  int twice_rounded = 0;
  for (const auto& [a, b] : sums) {
    twice_rounded += std::bit_cast<u64>(PlainSum(a, b)) != std::bit_cast<u64>(a + b);
  }
  if (GetParam().rounds_twice) {
    EXPECT_GT(twice_rounded, 0) << "no sum here where rounding twice changes the Double";
  }
  const std::pair<const char*, double (*)(double, double)> steps[] = {
      {"RoundedSum", RoundedSum}, {"ChainedRoundedSum", ChainedRoundedSum}};
  for (const auto& [name, step] : steps) {
    int differences = 0;
    for (const auto& [a, b] : sums) {
      const double plain = PlainSum(a, b);
      const double got = step(a, b);
      if (std::bit_cast<u64>(got) != std::bit_cast<u64>(plain) && ++differences <= 20) {
        std::ostringstream why;
        why << name << ": " << std::hexfloat << a << " + " << b << ": " << got << " instead of "
            << plain;
        ADD_FAILURE() << why.str();
      }
    }
    EXPECT_EQ(differences, 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RoundedSumTest,
                         ::testing::Values(SumShape{"Midpoints", MidpointSums, true},
                                           SumShape{"PowersOfTwo", PowerOfTwoSums, true},
                                           SumShape{"Subnormal", SubnormalSums, false},
                                           SumShape{"TopOfRange", TopOfRangeSums, true},
                                           SumShape{"Infinite", InfiniteSums, false},
                                           SumShape{"Random", RandomSums, true}),
                         [](const ::testing::TestParamInfo<SumShape>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
