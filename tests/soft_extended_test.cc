// SoftExtended against the x87 unit, bit for bit, on edge operands and on
// random ones; and its wide multiply and divide against the compiler's
// 128-bit integers.  The number of random cases per operation comes from
// MEAN_SOFT_EXTENDED_CASES (default 20000); tests/soft_extended_long.sh
// runs many more.
#include "core/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/power_of_ten.h"
#include "core/real.h"
#include "tests/random.h"

namespace {

using u64 = std::uint64_t;
namespace detail = soft_extended_detail;

long CaseCount() {
  const char* text = std::getenv("MEAN_SOFT_EXTENDED_CASES");
  return text != nullptr ? std::atol(text) : 20000;
}

// Significands with the shapes that stress rounding: random bits, long
// runs of ones or zeros, one bit set or clear, the ends of the range.
u64 RandomSignificand(Random& random) {
  switch (random.Below(6)) {
    case 0:
      return random.Next();
    case 1: {  // ones from the top down to some bit
      const int low = static_cast<int>(random.Below(64));
      return ~u64{0} << low;
    }
    case 2: {  // the top bit and a run of ones ending anywhere
      const int width = static_cast<int>(random.Below(63)) + 1;
      const int low = static_cast<int>(random.Below(static_cast<u64>(64 - width)));
      return (((u64{1} << width) - 1) << low) | detail::kTopBit;
    }
    case 3:
      return detail::kTopBit | (u64{1} << random.Below(64));
    case 4:
      return ~(u64{1} << random.Below(63));
    default:
      return detail::kTopBit | random.Below(8);
  }
}

// A canonical finite pattern: normal, subnormal or zero.
[[maybe_unused]] SoftExtended RandomFinite(Random& random, int exponent_field) {
  const std::uint16_t sign = random.Below(2) != 0 ? 0x8000 : 0;
  u64 significand = RandomSignificand(random) | detail::kTopBit;
  if (exponent_field <= 0) {
    significand >>= 1 + random.Below(63);  // subnormal, or zero
    exponent_field = 0;
  }
  return SoftExtended::FromFields(static_cast<std::uint16_t>(sign | exponent_field), significand);
}

// Exponent fields: anywhere, near the ends of the range, or near another
// operand's (so that sums cancel and carry).
[[maybe_unused]] int RandomExponentField(Random& random, int near) {
  switch (random.Below(4)) {
    case 0:
      return static_cast<int>(random.Below(0x7FFF));
    case 1:
      return static_cast<int>(random.Below(140)) - 70;  // subnormal or near the least normal
    case 2:
      return 0x7FFE - static_cast<int>(random.Below(80));
    default: {
      const int e = near + static_cast<int>(random.Below(141)) - 70;
      return e < 0 ? 0 : e > 0x7FFE ? 0x7FFE : e;
    }
  }
}

// Answers of the x87 unit, kept in tests/data/soft_extended_answers.txt so
// that targets without the unit check the software type against it too: one
// operation per line, its operands and its result, Extended values as
// "SEXP:SIGNIFICAND" and Doubles as their 16 hexadecimal bits.
//   + - * / a b = r    the four operations on Extended values
//   d a = r            a stored into a Double
//   i a = r            a rounded to an integer
//   s a b = r          the sum of two Doubles stored into a Double
std::string AnswerText(SoftExtended x) {
  std::ostringstream s;
  s << std::hex << std::setfill('0') << std::setw(4) << x.SignExponentField() << ':'
    << std::setw(16) << x.SignificandField();
  return s.str();
}
std::string AnswerText(double d) {
  std::ostringstream s;
  s << std::hex << std::setfill('0') << std::setw(16) << std::bit_cast<u64>(d);
  return s.str();
}
SoftExtended ExtendedFromAnswer(const std::string& text) {
  return SoftExtended::FromFields(
      static_cast<std::uint16_t>(std::stoul(text.substr(0, 4), nullptr, 16)),
      std::stoull(text.substr(5), nullptr, 16));
}
double DoubleFromAnswer(const std::string& text) {
  return std::bit_cast<double>(static_cast<u64>(std::stoull(text, nullptr, 16)));
}

const char* const kAnswersPath = MEAN_TEST_DATA "/soft_extended_answers.txt";

// The operation of one line, as the software type computes it: the line
// with its result put in.
std::string SoftAnswerLine(const std::string& line) {
  std::istringstream words(line);
  std::string op, a, b;
  words >> op >> a;
  if (op == "d") return op + ' ' + a + " = " + AnswerText(ExtendedFromAnswer(a).ToDouble());
  if (op == "i") return op + ' ' + a + " = " + AnswerText(ExtendedFromAnswer(a).RoundToInteger());
  words >> b;
  const std::string head = op + ' ' + a + ' ' + b + " = ";
  if (op == "s") {
    return head + AnswerText(SoftExtended::RoundedSum(DoubleFromAnswer(a), DoubleFromAnswer(b)));
  }
  const SoftExtended x = ExtendedFromAnswer(a), y = ExtendedFromAnswer(b);
  const SoftExtended r = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y;
  return head + AnswerText(r);
}

std::vector<std::string> AnswerLines() {
  std::ifstream file(kAnswersPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(SoftExtendedAnswersTest, SameAsTheX87Unit) {
  const std::vector<std::string> lines = AnswerLines();
  ASSERT_GT(lines.size(), 1000u) << "cannot read " << kAnswersPath;
  int differences = 0;
  for (const std::string& line : lines) {
    const std::string soft = SoftAnswerLine(line);
    if (soft != line && ++differences <= 20) ADD_FAILURE() << "x87 " << line << "\nsoft " << soft;
  }
  EXPECT_EQ(differences, 0);
}

#if (defined(__i386__) || defined(__x86_64__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64

// The x87 unit: long double under control word 0x137F (64-bit significand,
// to nearest, every condition masked).
using Hard = long double;

void LoadHardMode() {
  const unsigned short control = 0x137F;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control) : "memory");
}

Hard ToHard(SoftExtended x) {
  Hard h = 0;
  const u64 significand = x.SignificandField();
  const std::uint16_t sign_exponent = x.SignExponentField();
  std::memcpy(&h, &significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&h) + 8, &sign_exponent, 2);
  return h;
}

SoftExtended FromHard(Hard h) {
  u64 significand = 0;
  std::uint16_t sign_exponent = 0;
  std::memcpy(&significand, &h, 8);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&h) + 8, 2);
  return SoftExtended::FromFields(sign_exponent, significand);
}

bool SameBits(SoftExtended a, SoftExtended b) {
  return a.SignExponentField() == b.SignExponentField() &&
         a.SignificandField() == b.SignificandField();
}

// Edge operands: zeros, subnormals, the least and greatest normals, values
// next to powers of two, one-half-ulp steps, the power-of-ten table,
// Doubles' range ends, integers near 2^63 and 2^64, infinities and the
// indefinite NaN; each with both signs.
std::vector<SoftExtended> EdgeOperands() {
  std::vector<SoftExtended> v;
  const auto add = [&v](std::uint16_t e, u64 s) { v.push_back(SoftExtended::FromFields(e, s)); };
  const u64 top = detail::kTopBit;
  const u64 ones = ~u64{0};
  // Zeros and subnormals.
  for (const u64 s : {u64{0}, u64{1}, u64{2}, u64{3}, top >> 1, (top >> 1) + 1, ones >> 1,
                      (ones >> 1) - 1, u64{0x5555555555555555}}) {
    add(0, s);
  }
  // The least normals, the greatest, and values around one.
  for (const std::uint16_t e :
       {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{64}, std::uint16_t{65},
        std::uint16_t{0x7FFD}, std::uint16_t{0x7FFE}, std::uint16_t{16382}, std::uint16_t{16383},
        std::uint16_t{16384}, std::uint16_t{16383 - 64}, std::uint16_t{16383 - 65},
        std::uint16_t{16383 + 63}, std::uint16_t{16383 + 64}}) {
    for (const u64 s : {top, top + 1, top + 2, ones, ones - 1, top | (top >> 1), top | 0x400,
                        top | 0x7FF, top | 0x800, top | 0xC00}) {
      add(e, s);
    }
  }
  // Small integers and halves: the rounding of RoundToInteger and the
  // divisors that make exact halves.
  for (const double d : {0.5, 1.5, 2.5, 3.0, 5.0, 10.0, 0.25, 0.75, 1e-300, 1e300, 3.5, 7.0}) {
    v.push_back(SoftExtended(d));
  }
  // Integers near 2^63 and 2^64, and values a half away from them.
  for (const u64 n : {ones, ones - 1, top, top - 1, top + 1, top - 2, u64{1} << 62}) {
    v.push_back(SoftExtended(n));
  }
  add(16383 + 62, ones);      // 2^63 - 0.5
  add(16383 + 62, ones - 2);  // 2^63 - 1.5
  add(16383 + 61, ones);      // 2^62 - 0.25
  add(16383 + 63, top | 1);   // 2^63 + 1
  // The Double range: DBL_MAX, the halfway point to 2^1024 and either side
  // of it, the least normal and subnormal Doubles and their halves.
  const SoftExtended dbl_max(DBL_MAX);
  const u64 dbl_max_significand = dbl_max.SignificandField();
  const std::uint16_t dbl_max_exponent = dbl_max.SignExponentField();
  for (const u64 s : {dbl_max_significand, dbl_max_significand | 0x400,
                      (dbl_max_significand | 0x400) - 1, (dbl_max_significand | 0x400) + 1,
                      dbl_max_significand | 0x3FF, dbl_max_significand - 0x400}) {
    add(dbl_max_exponent, s);
  }
  for (const int e : {-1022, -1023, -1074, -1075, -1076, -1080}) {
    for (const u64 s : {top, top + 1, ones, top | (top >> 1), top | (top >> 2)}) {
      add(static_cast<std::uint16_t>(16383 + e), s);
    }
  }
  // The power-of-ten table: 10^0 to 10^31, 10^32k and 10^512j, nearest.
  for (int i = 0; i < 32; ++i)
    add(BitsOf(power_of_ten::kSmallPowers[i]).SignExponent,
        BitsOf(power_of_ten::kSmallPowers[i]).Significand);
  for (int k = 1; k < 16; ++k)
    add(BitsOf(power_of_ten::kMediumPowers[k]).SignExponent,
        BitsOf(power_of_ten::kMediumPowers[k]).Significand);
  for (int j = 1; j < 10; ++j)
    add(BitsOf(power_of_ten::kLargePowers[j]).SignExponent,
        BitsOf(power_of_ten::kLargePowers[j]).Significand);
  // Specials.
  v.push_back(SoftExtended::Infinity());
  v.push_back(SoftExtended::Indefinite());
  const std::size_t count = v.size();
  for (std::size_t i = 0; i < count; ++i) v.push_back(-v[i]);
  return v;
}

// Compares every operation on one pair, bit for bit.  Returns a text for
// the first difference, or an empty one.
std::string CompareBinary(SoftExtended a, SoftExtended b) {
  const Hard ha = ToHard(a), hb = ToHard(b);
  const struct {
    const char* name;
    SoftExtended soft;
    Hard hard;
  } results[] = {
      {"+", a + b, ha + hb}, {"-", a - b, ha - hb}, {"*", a * b, ha * hb}, {"/", a / b, ha / hb}};
  std::ostringstream why;
  for (const auto& r : results) {
    if (!SameBits(r.soft, FromHard(r.hard))) {
      why << AnswerText(a) << ' ' << r.name << ' ' << AnswerText(b) << ": x87 "
          << AnswerText(FromHard(r.hard)) << ", soft " << AnswerText(r.soft) << '\n';
    }
  }
  const bool soft_order[] = {a == b, a != b, a<b, a <= b, a> b, a >= b};
  const bool hard_order[] = {ha == hb, ha != hb, ha<hb, ha <= hb, ha> hb, ha >= hb};
  const char* order_names[] = {"==", "!=", "<", "<=", ">", ">="};
  for (int i = 0; i < 6; ++i) {
    if (soft_order[i] != hard_order[i]) {
      why << AnswerText(a) << ' ' << order_names[i] << ' ' << AnswerText(b) << ": x87 "
          << hard_order[i] << ", soft " << soft_order[i] << '\n';
    }
  }
  return why.str();
}

std::string CompareUnary(SoftExtended a) {
  const Hard ha = ToHard(a);
  std::ostringstream why;
  const auto differ = [&why, a](const char* name, auto soft, auto hard) {
    if (soft != hard)
      why << name << ' ' << AnswerText(a) << ": x87 " << hard << ", soft " << soft << '\n';
  };
  if (!SameBits(-a, FromHard(-ha))) why << "negate " << AnswerText(a) << '\n';
  if (!SameBits(a.Magnitude(), FromHard(__builtin_fabsl(ha))))
    why << "magnitude " << AnswerText(a) << '\n';
  const SoftExtended rounded = a.RoundToInteger();
  const Hard hard_rounded = __builtin_rintl(ha);
  if (!SameBits(rounded, FromHard(hard_rounded))) {
    why << "round " << AnswerText(a) << ": x87 " << AnswerText(FromHard(hard_rounded)) << ", soft "
        << AnswerText(rounded) << '\n';
  }
  if (hard_rounded >= 0 && hard_rounded < 0x1p64L) {
    differ("unsigned", rounded.ToUnsigned(), static_cast<u64>(hard_rounded));
  }
  differ("double", std::bit_cast<u64>(a.ToDouble()), std::bit_cast<u64>(static_cast<double>(ha)));
  differ("nan", a.IsNan(), static_cast<bool>(__builtin_isnan(ha)));
  differ("infinite", a.IsInfinite(), static_cast<bool>(__builtin_isinf(ha)));
  differ("sign", a.Sign(), static_cast<bool>(__builtin_signbitl(ha)));
  if (!a.IsNan() && !a.IsInfinite() && !a.IsZero()) {
    differ("exponent", a.BinaryExponent(), __builtin_ilogbl(ha));
  }
  return why.str();
}

class SoftExtendedVsX87Test : public ::testing::Test {
 protected:
  void SetUp() override { LoadHardMode(); }

  // Keeps the first few differences as failures and counts them all.
  void Note(const std::string& why) {
    if (why.empty()) return;
    ++differences_;
    if (differences_ <= 20) ADD_FAILURE() << why;
  }
  void TearDown() override { EXPECT_EQ(differences_, 0) << "operations that differ from the x87"; }

  long differences_ = 0;
};

TEST_F(SoftExtendedVsX87Test, EveryPairOfEdgeOperands) {
  const std::vector<SoftExtended> edges = EdgeOperands();
  for (const SoftExtended a : edges) {
    Note(CompareUnary(a));
    for (const SoftExtended b : edges) Note(CompareBinary(a, b));
  }
}

TEST_F(SoftExtendedVsX87Test, RandomOperands) {
  Random random(0x5EED0F5EEDull);
  const long cases = CaseCount();
  for (long i = 0; i < cases; ++i) {
    const int ea = RandomExponentField(random, 16383);
    const SoftExtended a = RandomFinite(random, ea);
    const SoftExtended b = RandomFinite(random, RandomExponentField(random, ea));
    Note(CompareUnary(a));
    Note(CompareBinary(a, b));
  }
}

// Sums and products whose exact value lies halfway between two Extended
// values, normal and subnormal: the ties must go to the even significand.
TEST_F(SoftExtendedVsX87Test, HalfwayResults) {
  Random random(0x7135);
  const long cases = CaseCount();
  for (long i = 0; i < cases; ++i) {
    // x plus half its last place (and an odd multiple of it).
    const int e = RandomExponentField(random, 16383);
    const SoftExtended x = RandomFinite(random, e < 66 ? 66 : e);
    const SoftExtended half = SoftExtended::FromFields(
        static_cast<std::uint16_t>((x.SignExponentField() & 0x7FFF) - 64 +
                                   static_cast<int>(random.Below(2))),
        detail::kTopBit | (random.Below(2) != 0 ? detail::kTopBit >> 1 : 0));
    Note(CompareBinary(x, half));
    Note(CompareBinary(x, -half));
    // c * m with c, m odd and the product 65 bits long: a tie at the last
    // place; scaled anywhere in the range, subnormal results included.
    const u64 c = (random.Below(u64{1} << 31) << 1) | 3;
    const u64 low = (~u64{0} / c) + 1;
    const u64 m = (low + random.Below(low)) | 1;
    const int field = RandomExponentField(random, 0);
    const SoftExtended sm = SoftExtended::FromFields(
        static_cast<std::uint16_t>(field < 1 ? 1 : field), m << std::countl_zero(m));
    Note(CompareBinary(SoftExtended(c), sm));
    // A subnormal with an odd significand halved: a tie in the subnormal
    // range.
    const SoftExtended odd = SoftExtended::FromFields(0, (random.Next() >> 1) | 1);
    Note(CompareBinary(odd, SoftExtended(2)));
    Note(CompareBinary(odd, SoftExtended(0.5)));
  }
}

// Doubles widen exactly; integers convert exactly.
TEST_F(SoftExtendedVsX87Test, ConversionsFromDoubleAndIntegers) {
  Random random(0xD0B1E);
  const long cases = CaseCount();
  for (long i = 0; i < cases; ++i) {
    u64 bits = random.Next();
    if (random.Below(4) == 0) bits &= 0x800FFFFFFFFFFFFFu;   // subnormal or zero
    if (random.Below(16) == 0) bits |= 0x7FF0000000000000u;  // infinity or NaN
    const double d = std::bit_cast<double>(bits);
    if (!SameBits(SoftExtended(d), FromHard(static_cast<Hard>(d)))) {
      Note("from double " + std::to_string(bits));
    }
    const u64 n = random.Next() >> random.Below(64);
    const std::int64_t s = static_cast<std::int64_t>(random.Next()) >> random.Below(64);
    const std::int32_t w = static_cast<std::int32_t>(random.Next());
    if (!SameBits(SoftExtended(n), FromHard(static_cast<Hard>(n)))) {
      Note("from unsigned " + std::to_string(n));
    }
    if (!SameBits(SoftExtended(s), FromHard(static_cast<Hard>(s)))) {
      Note("from signed " + std::to_string(s));
    }
    if (!SameBits(SoftExtended(w), FromHard(static_cast<Hard>(w)))) {
      Note("from 32-bit " + std::to_string(w));
    }
    // significand * 2^exponent, wherever the value is a normal Extended.
    const u64 m = random.Next() | 1;
    const int exponent = static_cast<int>(random.Below(32700)) - 16380;
    if (!SameBits(SoftExtended::Make(m, exponent),
                  FromHard(std::ldexp(static_cast<Hard>(m), exponent)))) {
      Note("make " + std::to_string(m) + " " + std::to_string(exponent));
    }
  }
}

// The sum of two non-negative Doubles, rounded to 64 bits and then to a
// Double: random pairs, pairs from the whole range, and sums that fall on,
// next to and near the midpoint between two Doubles, where the two roundings
// can differ; each pair in both orders.
TEST_F(SoftExtendedVsX87Test, RoundedSum) {
  Random random(0x50D0);
  auto check_one = [&](double a, double b) {
    const double hard = static_cast<double>(static_cast<Hard>(a) +
                                            static_cast<Hard>(b));  // stored: rounded once more
    const double soft = SoftExtended::RoundedSum(a, b);
    if (std::bit_cast<u64>(soft) != std::bit_cast<u64>(hard)) {
      std::ostringstream why;
      why << std::hexfloat << "sum of " << a << " and " << b << ": " << soft << " instead of "
          << hard;
      Note(why.str());
    }
  };
  auto check = [&](double a, double b) {
    // A NaN never reaches a sum of Doubles, nor does a negative operand.
    if (std::isnan(a) || std::isnan(b) || a < 0 || b < 0) return;
    check_one(a, b);
    check_one(b, a);
  };
  const long cases = CaseCount();
  for (long i = 0; i < cases; ++i) {
    // Any two Doubles, and two of nearby sizes.
    check(std::bit_cast<double>(random.Next() >> 1), std::bit_cast<double>(random.Next() >> 1));
    const double a = std::ldexp(static_cast<double>(random.Next() >> 11),
                                static_cast<int>(random.Below(2100)) - 1100);
    const double near = std::ldexp(static_cast<double>(random.Next() >> 11),
                                   std::ilogb(a) - 52 - static_cast<int>(random.Below(70)));
    check(a, near);
    // Half the last place of a, and that moved by a small part of a place.
    const double place = std::ldexp(1.0, std::ilogb(a) - 52);
    const int m = 1 + static_cast<int>(random.Below(52));
    for (const double off : {0.0, std::ldexp(place, -m), -std::ldexp(place, -m)}) {
      check(a, place / 2 + off);
      // Half the place below a power of two.
      const double power = std::ldexp(1.0, std::ilogb(a));
      check(power - place / 2, place / 4 + off);
    }
  }
  // The ends of the range.
  for (const double a : {DBL_MAX, DBL_MIN, 0x1p-1000, 0x1p1023, 0.0, -0.0, HUGE_VAL}) {
    for (const double b : {DBL_MAX, DBL_MIN, 0x1p970, 0x1p969, 0x1p-1074, 0.0, -0.0, HUGE_VAL}) {
      check(a, b);
    }
  }
}

// The kept answers are the x87 unit's own.  With MEAN_WRITE_SOFT_ANSWERS set
// the table is made anew first: edge operands, each with a partner among
// them, random pairs, and sums of Doubles.
TEST_F(SoftExtendedVsX87Test, KeptAnswersAreTheUnits) {
  const auto hard_line = [](const std::string& line) {
    std::istringstream words(line);
    std::string op, a, b;
    words >> op >> a;
    if (op == "d") {
      return op + ' ' + a + " = " + AnswerText(static_cast<double>(ToHard(ExtendedFromAnswer(a))));
    }
    if (op == "i") {
      return op + ' ' + a + " = " +
             AnswerText(FromHard(__builtin_rintl(ToHard(ExtendedFromAnswer(a)))));
    }
    words >> b;
    const std::string head = op + ' ' + a + ' ' + b + " = ";
    if (op == "s") {
      const Hard sum =
          static_cast<Hard>(DoubleFromAnswer(a)) + static_cast<Hard>(DoubleFromAnswer(b));
      return head + AnswerText(static_cast<double>(sum));
    }
    const Hard x = ToHard(ExtendedFromAnswer(a)), y = ToHard(ExtendedFromAnswer(b));
    const Hard r = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y;
    return head + AnswerText(FromHard(r));
  };
  if (std::getenv("MEAN_WRITE_SOFT_ANSWERS") != nullptr) {
    const std::vector<SoftExtended> edges = EdgeOperands();
    std::vector<std::pair<SoftExtended, SoftExtended>> pairs;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      pairs.emplace_back(edges[i], edges[(i * 7 + 3) % edges.size()]);
    }
    Random random(0xA115);
    for (int i = 0; i < 150; ++i) {
      const int e = RandomExponentField(random, 16383);
      pairs.emplace_back(RandomFinite(random, e),
                         RandomFinite(random, RandomExponentField(random, e)));
    }
    std::ofstream out(kAnswersPath);
    for (const auto& [a, b] : pairs) {
      for (const char* op : {"+", "-", "*", "/"}) {
        out << hard_line(std::string(op) + ' ' + AnswerText(a) + ' ' + AnswerText(b)) << '\n';
      }
    }
    for (const SoftExtended a : edges) {
      out << hard_line("d " + AnswerText(a)) << '\n' << hard_line("i " + AnswerText(a)) << '\n';
    }
    for (int i = 0; i < 300; ++i) {
      const double a = std::ldexp(static_cast<double>(random.Next() >> 11),
                                  static_cast<int>(random.Below(2100)) - 1100);
      const double b = std::ldexp(static_cast<double>(random.Next() >> 11),
                                  std::ilogb(a) - 52 - static_cast<int>(random.Below(70)));
      const double place = std::ldexp(1.0, std::ilogb(a) - 52);
      // Both orders: the larger operand first or second.
      out << hard_line(random.Below(2) != 0 ? "s " + AnswerText(a) + ' ' + AnswerText(b)
                                            : "s " + AnswerText(b) + ' ' + AnswerText(a))
          << '\n';
      out << hard_line(
                 "s " + AnswerText(a) + ' ' +
                 AnswerText(place / 2 + std::ldexp(place, -1 - static_cast<int>(random.Below(52)))))
          << '\n';
    }
  }
  const std::vector<std::string> lines = AnswerLines();
  ASSERT_GT(lines.size(), 1000u) << "cannot read " << kAnswersPath;
  for (const std::string& line : lines) {
    const std::string hard = hard_line(line);
    if (hard != line) Note("kept " + line + ", x87 " + hard);
  }
}

// Integers near 2^63 and 2^64 and values a little off them: the rounding
// to an integer and the unsigned conversion.
TEST_F(SoftExtendedVsX87Test, IntegersNearTheTopOfUnsigned) {
  Random random(0x2064);
  const long cases = CaseCount();
  for (long i = 0; i < cases; ++i) {
    const int e = 16383 + static_cast<int>(random.Below(70)) - 4;
    const SoftExtended x = RandomFinite(random, e);
    Note(CompareUnary(x));
    Note(CompareUnary(x.Magnitude()));
  }
}

#endif  // the x87 unit

// The portable wide multiply and divide, for compilers without 128-bit
// integers, against the ones with them.
#if defined(__SIZEOF_INT128__)
TEST(WideArithmeticTest, PortableFormsAgreeWithTheCompilers) {
  Random random(0x128);
  const long cases = CaseCount() * 10;
  int differences = 0;
  const u64 edges[] = {0,
                       1,
                       2,
                       0xFFFFFFFF,
                       u64{1} << 32,
                       detail::kTopBit,
                       detail::kTopBit + 1,
                       ~u64{0},
                       ~u64{0} - 1,
                       0xFFFFFFFF00000000u,
                       0x00000000FFFFFFFFu + 1};
  const auto check = [&differences](u64 a, u64 b, u64 high) {
    if ((b & detail::kTopBit) != 0 && high < b) {
      u64 r1 = 0, r2 = 0;
      const u64 q1 = detail::DivideByReciprocal(high, a, b, detail::ReciprocalOf(b), &r1);
      const u64 q2 = detail::DivideWide(high, a, b, &r2);
      if ((q1 != q2 || r1 != r2) && ++differences <= 20) {
        ADD_FAILURE() << "divide by reciprocal " << high << ":" << a << " by " << b;
      }
    }
    const detail::Wide p = detail::MultiplyWidePortable(a, b);
    const detail::Wide q = detail::MultiplyWide(a, b);
    if (p.High != q.High || p.Low != q.Low) {
      if (++differences <= 20) ADD_FAILURE() << "multiply " << a << " by " << b;
    }
    if (b == 0 || high >= b) return;
    u64 r1 = 0, r2 = 0;
    const u64 q1 = detail::DivideWidePortable(high, a, b, &r1);
    const u64 q2 = detail::DivideWide(high, a, b, &r2);
    if (q1 != q2 || r1 != r2) {
      if (++differences <= 20) {
        ADD_FAILURE() << "divide " << high << ":" << a << " by " << b << ": " << q1 << " r " << r1
                      << ", want " << q2 << " r " << r2;
      }
    }
  };
  for (const u64 a : edges) {
    for (const u64 b : edges) {
      for (const u64 h : edges) check(a, b, h);
    }
  }
  for (long i = 0; i < cases; ++i) {
    const u64 a = RandomSignificand(random) >> random.Below(64);
    const u64 b = RandomSignificand(random) >> random.Below(64);
    check(a, b, b == 0 ? 0 : random.Next() % b);
    check(a, b | detail::kTopBit, b);
    check(a, b | detail::kTopBit, (b | detail::kTopBit) - 1 - random.Below(3));
  }
  EXPECT_EQ(differences, 0);
}
#endif

// Division by a prepared divisor gives the bits of the plain division: the
// power tables and random divisors, against every kind of dividend.
TEST(SoftExtendedDivisorTest, SameBitsAsThePlainDivision) {
  Random random(0xD1715);
  std::vector<SoftExtended> divisors;
  const auto add = [&divisors](Extended power) {
    divisors.push_back(
        SoftExtended::FromFields(BitsOf(power).SignExponent, BitsOf(power).Significand));
  };
  for (int i = 0; i < 32; ++i) add(power_of_ten::kSmallPowers[i]);
  for (int k = 1; k < 16; ++k) add(power_of_ten::kMediumPowers[k]);
  for (int j = 1; j < 10; ++j) add(power_of_ten::kLargePowers[j]);
  for (int i = 0; i < 40; ++i) {
    divisors.push_back(RandomFinite(random, static_cast<int>(random.Below(0x7FFE)) + 1));
  }
  divisors.push_back(SoftExtended::FromFields(0, 1));             // the least subnormal
  divisors.push_back(SoftExtended::FromFields(0x8001, ~u64{0}));  // negative, all ones
  const long cases = CaseCount() / 10 + 1;
  int differences = 0;
  for (const SoftExtended d : divisors) {
    const SoftExtended::Divisor prepared = SoftExtended::Prepare(d);
    std::vector<SoftExtended> dividends = {SoftExtended(0),
                                           -SoftExtended(0),
                                           SoftExtended(1),
                                           SoftExtended::Infinity(),
                                           SoftExtended::Indefinite(),
                                           SoftExtended::FromFields(0, 3),
                                           SoftExtended::FromFields(0x7FFE, ~u64{0})};
    for (long i = 0; i < cases; ++i) {
      const SoftExtended a =
          RandomFinite(random, RandomExponentField(random, d.SignExponentField() & 0x7FFF));
      dividends.push_back(random.Below(2) != 0 ? a : -a);
    }
    for (const SoftExtended a : dividends) {
      const SoftExtended want = a / d, got = SoftExtended::DivideBy(a, prepared);
      if ((got.SignExponentField() != want.SignExponentField() ||
           got.SignificandField() != want.SignificandField()) &&
          ++differences <= 20) {
        ADD_FAILURE() << std::hex << "divide " << a.SignExponentField() << ':'
                      << a.SignificandField() << " by " << d.SignExponentField() << ':'
                      << d.SignificandField();
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
