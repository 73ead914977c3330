// SoftExtended: the 80-bit double-extended format (sign, 15-bit exponent,
// 64-bit significand with an explicit integer bit) computed in portable
// C++, for targets without an x87 unit.  Its results are bit for bit those
// of the x87 unit with control word 0x137F: every operation rounds once, to
// a 64-bit significand, to nearest with ties to even; subnormal results
// (biased exponent 0, integer bit 0), signed zeros and infinities are kept;
// nothing traps.  An invalid operation (0 * inf, inf - inf, 0 / 0,
// inf / inf) gives the x87 "real indefinite", a quiet NaN.
//
// Every result, the conversions included (from integers, from a Double and
// to a Double), is built exact as a significand with 64 more bits below it
// (the lowest one sticky) and handed to RoundAndPack, the one place where
// results are rounded, to 64 bits for an Extended or 53 for a Double, where
// they are packed and where an overflow becomes an infinity.  Only NaNs,
// infinities, zeros and operands returned as they stand are made without
// it.
//
// The values handled are the canonical patterns: normals, subnormals,
// zeros, infinities and NaNs.  Unnormals and pseudo-denormals never arise.
#pragma once

#include <bit>
#include <climits>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "core/rounded_sum.h"

namespace soft_extended_detail {

using u64 = std::uint64_t;
using i32 = std::int32_t;

inline constexpr u64 kTopBit = u64{1} << 63;

// The 128-bit (High:Low).
struct Wide {
  u64 High;
  u64 Low;
};

// a * b in full, with 32-bit pieces.
constexpr Wide MultiplyWidePortable(u64 a, u64 b) {
  const u64 mask = 0xFFFFFFFFu;
  const u64 a_low = a & mask, a_high = a >> 32;
  const u64 b_low = b & mask, b_high = b >> 32;
  const u64 low_low = a_low * b_low;
  const u64 low_high = a_low * b_high;
  const u64 high_low = a_high * b_low;
  const u64 high_high = a_high * b_high;
  const u64 middle = (low_low >> 32) + (low_high & mask) + (high_low & mask);
  return Wide{high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
              (middle << 32) | (low_low & mask)};
}

// (high:low) / divisor for high < divisor: the quotient, and the remainder
// in *remainder.  Long division in 32-bit digits (Knuth's algorithm D for
// two digits).
constexpr u64 DivideWidePortable(u64 high, u64 low, u64 divisor, u64* remainder) {
  const u64 base = u64{1} << 32;
  const int shift = std::countl_zero(divisor);
  divisor <<= shift;
  const u64 top = (high << shift) | ((low >> (63 - shift)) >> 1);
  const u64 rest = low << shift;
  const u64 divisor_high = divisor >> 32, divisor_low = divisor & (base - 1);
  const u64 rest_high = rest >> 32, rest_low = rest & (base - 1);

  u64 q1 = top / divisor_high;
  u64 r = top - q1 * divisor_high;
  while (q1 >= base || q1 * divisor_low > ((r << 32) | rest_high)) {
    --q1;
    r += divisor_high;
    if (r >= base) break;
  }
  const u64 middle = (top << 32) + rest_high - q1 * divisor;

  u64 q0 = middle / divisor_high;
  r = middle - q0 * divisor_high;
  while (q0 >= base || q0 * divisor_low > ((r << 32) | rest_low)) {
    --q0;
    r += divisor_high;
    if (r >= base) break;
  }
  *remainder = ((middle << 32) + rest_low - q0 * divisor) >> shift;
  return (q1 << 32) + q0;
}

#if defined(__SIZEOF_INT128__) && !defined(MEAN_SOFT_NO_INT128)
__extension__ typedef unsigned __int128 u128;

constexpr Wide MultiplyWide(u64 a, u64 b) {
  const u128 product = static_cast<u128>(a) * b;
  return Wide{static_cast<u64>(product >> 64), static_cast<u64>(product)};
}

constexpr u64 DivideWide(u64 high, u64 low, u64 divisor, u64* remainder) {
  const u128 dividend = (static_cast<u128>(high) << 64) | low;
  const u64 quotient = static_cast<u64>(dividend / divisor);
  *remainder = low - quotient * divisor;
  return quotient;
}
#else
constexpr Wide MultiplyWide(u64 a, u64 b) { return MultiplyWidePortable(a, b); }
constexpr u64 DivideWide(u64 high, u64 low, u64 divisor, u64* remainder) {
  return DivideWidePortable(high, low, divisor, remainder);
}
#endif

// The reciprocal of a divisor whose bit 63 is set: floor((2^128 - 1) /
// divisor) - 2^64.  With it DivideByReciprocal needs no division.
constexpr u64 ReciprocalOf(u64 divisor) {
  u64 remainder = 0;
  return DivideWide(~divisor, ~u64{0}, divisor, &remainder);
}

// (high:low) / divisor for high < divisor and divisor's bit 63 set, through
// its reciprocal: two products and at most two corrections (Moller and
// Granlund, division by invariant integers).  The quotient, and the
// remainder in *remainder.  The first correction goes either way about as
// often, so it is made with masks instead of a jump.
constexpr u64 DivideByReciprocal(u64 high, u64 low, u64 divisor, u64 reciprocal, u64* remainder) {
  const Wide estimate = MultiplyWide(reciprocal, high);
  u64 fraction = estimate.Low + low;
  u64 quotient = estimate.High + high + (fraction < low) + 1;
  u64 rest = low - quotient * divisor;
  const u64 over = u64{0} - u64{rest > fraction};
  quotient += over;
  rest += divisor & over;
  if (rest >= divisor) {
    ++quotient;
    rest -= divisor;
  }
  *remainder = rest;
  return quotient;
}

// (significand:extra) shifted right by count >= 1; every bit shifted out of
// the extra word is kept as its lowest bit (sticky).
constexpr void ShiftRightJam(u64& significand, u64& extra, i32 count) {
  if (count < 64) {
    extra = (significand << (64 - count)) | (extra >> count) | ((extra << (64 - count)) != 0);
    significand >>= count;
  } else if (count == 64) {
    extra = significand | (extra != 0);
    significand = 0;
  } else if (count < 128) {
    extra = (significand >> (count - 64)) | (((significand << (128 - count)) | extra) != 0);
    significand = 0;
  } else {
    extra = (significand | extra) != 0;
    significand = 0;
  }
}

// Rounds kept + extra / 2^64 to an integer, to nearest with ties to even.
// Returns the rounded value; it may wrap to 0 when kept is all ones.  The
// carry out of extra + (2^63 - 1) is the rounding up above the half; adding
// kept's lowest bit as well takes the tie to even.  Without a jump: which
// way a value rounds is as good as random.
constexpr u64 RoundToNearestEven(u64 kept, u64 extra) {
  return kept + u64{extra + (kTopBit - 1 + (kept & 1)) < extra};
}

// The two formats a result is rounded to, told apart by their precision:
// the Extended itself (64 bits, the integer bit stored, a 15-bit exponent)
// and the Double it is stored into (53 bits, the integer bit implied, an
// 11-bit exponent).  A normal value's exponent runs from 1 - Bias to Bias;
// the field all ones is an infinity's or a NaN's.
template <int Precision>
struct Format {
  static_assert(Precision == 64 || Precision == 53);
  static constexpr i32 Bias = Precision == 64 ? 16383 : 1023;
  static constexpr i32 MinExponent = 1 - Bias;
  static constexpr i32 MaxExponent = Bias;

  // Whether a value 1.x * 2^exponent is normal in this format.
  static constexpr bool InNormalRange(i32 exponent) {
    return static_cast<std::uint32_t>(exponent - MinExponent) <=
           static_cast<std::uint32_t>(MaxExponent - MinExponent);
  }
};

}  // namespace soft_extended_detail

class SoftExtended {
 public:
  using u64 = std::uint64_t;
  using i32 = std::int32_t;

  constexpr SoftExtended() = default;

  // Exact from every integer type.
  template <std::integral Integer>
  constexpr SoftExtended(Integer n) {  // NOLINT: as implicit as for a built-in real
    if constexpr (std::is_signed_v<Integer>) {
      const bool negative = n < 0;
      const u64 magnitude = negative ? u64{0} - static_cast<u64>(n) : static_cast<u64>(n);
      *this = Scaled(negative, magnitude, 0);
    } else {
      *this = Scaled(false, static_cast<u64>(n), 0);
    }
  }

  // Exact from a Double.  A signalling NaN comes out quiet.
  constexpr SoftExtended(double d) {  // NOLINT: as implicit as for a built-in real
    const u64 bits = std::bit_cast<u64>(d);
    const bool negative = (bits >> 63) != 0;
    const i32 field = static_cast<i32>((bits >> 52) & 0x7FF);
    const u64 fraction = bits & ((u64{1} << 52) - 1);
    if (field == 0x7FF) {
      *this =
          WithSign(fraction == 0 ? Infinity() : Quiet(FromFields(0x7FFF, kTopBit | fraction << 11)),
                   negative);
      return;
    }
    // The significand with its integer bit, and its lowest bit's exponent.
    const u64 significand = fraction | (u64{field != 0} << 52);
    *this = Scaled(negative, significand,
                   field + (field == 0) - soft_extended_detail::Format<53>::Bias - 52);
  }

  // The value with these fields as they stand.
  static constexpr SoftExtended FromFields(std::uint16_t sign_exponent, u64 significand) {
    SoftExtended x;
    x.sign_exponent_ = sign_exponent;
    x.significand_ = significand;
    return x;
  }
  constexpr std::uint16_t SignExponentField() const { return sign_exponent_; }
  constexpr u64 SignificandField() const { return significand_; }

  // significand * 2^exponent, rounded: exact where it fits.
  static constexpr SoftExtended Make(u64 significand, int exponent) {
    return Scaled(false, significand, exponent);
  }

  static constexpr SoftExtended Infinity() { return FromFields(0x7FFF, kTopBit); }
  // The x87 "real indefinite".
  static constexpr SoftExtended Indefinite() {
    return FromFields(0xFFFF, kTopBit | (kTopBit >> 1));
  }

  constexpr bool Sign() const { return (sign_exponent_ >> 15) != 0; }
  constexpr i32 ExponentField() const { return sign_exponent_ & 0x7FFF; }
  constexpr bool IsSpecial() const { return ExponentField() == 0x7FFF; }
  constexpr bool IsNan() const { return IsSpecial() && (significand_ << 1) != 0; }
  constexpr bool IsInfinite() const { return IsSpecial() && (significand_ << 1) == 0; }
  constexpr bool IsZero() const { return ExponentField() == 0 && significand_ == 0; }
  constexpr bool IsNormal() const {
    return soft_extended_detail::Format<64>::InNormalRange(ExponentField() - kBias);
  }

  constexpr SoftExtended Magnitude() const {
    return FromFields(static_cast<std::uint16_t>(sign_exponent_ & 0x7FFF), significand_);
  }

  // E with |x| = m * 2^E, 1 <= m < 2; for a zero, an infinity and a NaN the
  // values ilogb gives.
  constexpr int BinaryExponent() const {
    if (IsNan()) return FP_ILOGBNAN;
    if (IsInfinite()) return INT_MAX;
    if (IsZero()) return FP_ILOGB0;
    return Unpack().Exponent;
  }

  // To nearest integer, ties to even; the sign of a zero result is kept.
  constexpr SoftExtended RoundToInteger() const {
    if (IsSpecial()) return IsNan() ? Quiet(*this) : *this;
    if (IsZero()) return *this;
    const Unpacked u = Unpack();
    if (u.Exponent >= 63) return *this;
    if (u.Exponent < -1) return Zero(Sign());
    const u64 whole = u.Exponent == -1 ? 0 : u.Significand >> (63 - u.Exponent);
    const u64 fraction = u.Significand << (u.Exponent + 1);
    return Scaled(Sign(), soft_extended_detail::RoundToNearestEven(whole, fraction), 0);
  }

  // The integer part of a value from 0 to under 2^64.
  constexpr u64 ToUnsigned() const {
    if (Sign() || IsSpecial() || IsZero()) return 0;
    const Unpacked u = Unpack();
    if (u.Exponent < 0 || u.Exponent > 63) return 0;
    return u.Significand >> (63 - u.Exponent);
  }

  // Rounded to nearest, ties to even; beyond the range an infinity.  A NaN
  // keeps the top of its payload.
  constexpr double ToDouble() const {
    // Within the Double's normal range, the common case, the value is a
    // normal Extended: no special value needs a look.
    const i32 exponent = ExponentField() - kBias;
    if (soft_extended_detail::Format<53>::InNormalRange(exponent)) {
      return RoundAndPack<53>(Sign(), exponent, significand_, 0);
    }
    if (IsNan()) {
      return std::bit_cast<double>((static_cast<u64>(Sign()) << 63) | (u64{0x7FF} << 52) |
                                   (significand_ << 1 >> 12));
    }
    // A subnormal or a zero lies at the least exponent.
    return RoundAndPack<53>(Sign(), ExponentField() == 0 ? 1 - kBias : exponent, significand_, 0);
  }

  // The sum of two non-negative Doubles computed as an Extended and rounded
  // to a Double: the same bits as (SoftExtended(a) +
  // SoftExtended(b)).ToDouble(), most often found with the machine's own
  // Double addition (SumRoundedTwice).
  static double RoundedSum(double a, double b) {
    return SumRoundedTwice(
        a, b, [](double x, double y) { return (SoftExtended(x) + SoftExtended(y)).ToDouble(); });
  }

  // A divisor known in advance, a finite non-zero value, with the
  // reciprocal of its normalized significand.
  struct Divisor;
  static constexpr Divisor Prepare(SoftExtended d);

  // a / d.Value, the same bits as Divide; a finite non-zero a is divided
  // through the reciprocal.
  static constexpr SoftExtended DivideBy(SoftExtended a, const Divisor& d);

  friend constexpr SoftExtended operator-(SoftExtended x) {
    x.sign_exponent_ ^= 0x8000;
    return x;
  }
  friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return a.Sign() == b.Sign() ? AddMagnitudes(a, b, a.Sign())
                                : SubtractMagnitudes(a, b, a.Sign());
  }
  friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return a.Sign() != b.Sign() ? AddMagnitudes(a, b, a.Sign())
                                : SubtractMagnitudes(a, b, a.Sign());
  }
  friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) { return Multiply(a, b); }
  friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) { return Divide(a, b); }

  constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // Zeros of either sign are equal; a NaN is unordered with everything.
  friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
    if (a.IsNan() || b.IsNan()) return false;
    if (a.IsZero() && b.IsZero()) return true;
    return a.sign_exponent_ == b.sign_exponent_ && a.significand_ == b.significand_;
  }
  friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
    if (a.IsNan() || b.IsNan()) return std::partial_ordering::unordered;
    if (a.IsZero() && b.IsZero()) return std::partial_ordering::equivalent;
    if (a.Sign() != b.Sign()) {
      return a.Sign() ? std::partial_ordering::less : std::partial_ordering::greater;
    }
    const std::strong_ordering magnitude = a.ExponentField() != b.ExponentField()
                                               ? a.ExponentField() <=> b.ExponentField()
                                               : a.significand_ <=> b.significand_;
    return a.Sign() ? 0 <=> magnitude : magnitude;
  }

 private:
  static constexpr u64 kTopBit = soft_extended_detail::kTopBit;
  static constexpr i32 kBias = soft_extended_detail::Format<64>::Bias;

  // A finite non-zero value as significand * 2^(Exponent - 63), the
  // significand's bit 63 set.
  struct Unpacked {
    i32 Exponent;
    u64 Significand;
  };

  constexpr Unpacked Unpack() const {
    if (ExponentField() != 0) return Unpacked{ExponentField() - kBias, significand_};
    const int shift = std::countl_zero(significand_);
    return Unpacked{1 - kBias - shift, significand_ << shift};
  }

  static constexpr SoftExtended Zero(bool negative) { return FromFields(negative ? 0x8000 : 0, 0); }

  // The value magnitude * 2^exponent with the given sign, rounded: exact for
  // every magnitude unless the exponent takes it out of the range.
  static constexpr SoftExtended Scaled(bool negative, u64 magnitude, i32 exponent) {
    if (magnitude == 0) return Zero(negative);
    const int shift = std::countl_zero(magnitude);
    return RoundAndPack<64>(negative, exponent + 63 - shift, magnitude << shift, 0);
  }

  // The one step that rounds and packs every result, the conversions
  // included: (significand + extra / 2^64) * 2^(exponent - 63) rounded to
  // Precision bits, to nearest with ties to even, and packed as an Extended
  // (Precision 64) or as a Double (53).  The significand's bit 63 is set,
  // unless the exponent lies at or below the format's least, where a
  // significand as it stands is that of a subnormal.  Below the normal range
  // the value is rounded as a subnormal; beyond it, it becomes an infinity.
  template <int Precision>
  static constexpr std::conditional_t<Precision == 64, SoftExtended, double> RoundAndPack(
      bool negative, i32 exponent, u64 significand, u64 extra) {
    using Format = soft_extended_detail::Format<Precision>;
    if (!Format::InNormalRange(exponent)) {
      if (exponent > Format::MaxExponent) {
        // 1.0 just beyond the greatest exponent, which packs as an infinity.
        exponent = Format::MaxExponent + 1;
        significand = kTopBit;
        extra = 0;
      } else {
        soft_extended_detail::ShiftRightJam(significand, extra, Format::MinExponent - exponent);
        exponent = Format::MinExponent;
      }
    }
    // The Precision bits kept, and below them the rest with a sticky lowest
    // bit.
    u64 kept = significand;
    u64 below = extra;
    if constexpr (Precision < 64) {
      kept = significand >> (64 - Precision);
      below = (significand << Precision) | (extra != 0);
    }
    u64 rounded = soft_extended_detail::RoundToNearestEven(kept, below);
    // The rounding may carry out of the kept bits (all ones rounded up):
    // 1.0 one exponent higher, up to the infinity's field beyond the
    // greatest.  At the least exponent the integer bit tells the least
    // normal from a subnormal (field 0).  An Extended stores its integer
    // bit, so both are put right here; in a Double, whose integer bit is
    // implied, the rounded significand is added to the biased exponent less
    // one, and both come out of that addition.
    if constexpr (Precision == 64) {
      // [[unlikely]]: 1.1 instructions a line fewer on the benchmark's file
      // of 10^6 lines (callgrind).
      if (rounded < kept) [[unlikely]] {
        rounded = kTopBit;
        ++exponent;
      }
      const i32 field = exponent > Format::MinExponent ? exponent + Format::Bias
                                                       : static_cast<i32>(rounded >> 63);
      return FromFields(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), rounded);
    } else {
      const u64 field_less_one = static_cast<u64>(exponent + Format::Bias - 1);
      return std::bit_cast<double>((u64{negative} << 63) + (field_less_one << (Precision - 1)) +
                                   rounded);
    }
  }

  static constexpr SoftExtended Quiet(SoftExtended x) {
    x.significand_ |= kTopBit >> 1;
    return x;
  }

  // The NaN an operation with a NaN operand gives: the x87 keeps the NaN
  // with the larger significand, made quiet.
  static constexpr SoftExtended PropagateNan(SoftExtended a, SoftExtended b) {
    if (a.IsNan() && b.IsNan()) {
      const u64 qa = a.significand_ | (kTopBit >> 1), qb = b.significand_ | (kTopBit >> 1);
      if (qa != qb) return Quiet(qa > qb ? a : b);
      return Quiet(a.Sign() ? b : a);
    }
    return Quiet(a.IsNan() ? a : b);
  }

  // |a| + |b| with the given sign.  The operands are aligned as stored: a
  // subnormal needs no normalising, since at the least exponent the sum is
  // exact and packs as a subnormal or the least normal by itself.  Only an
  // exponent difference of 64 or more loses bits to the sticky bit.
  static constexpr SoftExtended AddMagnitudes(SoftExtended a, SoftExtended b, bool negative) {
    // x: the operand with the greater exponent field.
    SoftExtended x = a, y = b;
    if (a.ExponentField() < b.ExponentField()) {
      x = b;
      y = a;
    }
    i32 field_x = x.ExponentField(), field_y = y.ExponentField();
    // [[unlikely]]: 0.4 instructions a line fewer on the benchmark's file of
    // 10^6 lines (callgrind).
    if (field_x == 0x7FFF || field_y == 0) [[unlikely]] {
      if (x.IsSpecial()) {
        if (a.IsNan() || b.IsNan()) return PropagateNan(a, b);
        return WithSign(Infinity(), negative);
      }
      if (y.IsZero()) return WithSign(x, negative);
      field_x += field_x == 0;
      field_y = 1;
    }
    const i32 difference = field_x - field_y;
    u64 sum = x.significand_;
    u64 addend = y.significand_;
    i32 exponent = field_x - kBias;
    u64 extra = 0;
    if (difference >= 64) {
      soft_extended_detail::ShiftRightJam(addend, extra, difference);
    } else if (difference != 0) {
      extra = addend << (64 - difference);
      addend >>= difference;
    }
    sum += addend;
    if (sum < addend) {
      extra = (sum << 63) | (extra >> 1) | (extra & 1);
      sum = (sum >> 1) | kTopBit;
      ++exponent;
    }
    return RoundAndPack<64>(negative, exponent, sum, extra);
  }

  // |a| - |b|, the sign given for a positive difference.
  static constexpr SoftExtended SubtractMagnitudes(SoftExtended a, SoftExtended b, bool negative) {
    if (a.IsSpecial() || b.IsSpecial()) {
      if (a.IsNan() || b.IsNan()) return PropagateNan(a, b);
      if (a.IsInfinite() && b.IsInfinite()) return Indefinite();
      return a.IsInfinite() ? WithSign(a, negative) : WithSign(b, !negative);
    }
    if (a.IsZero()) return b.IsZero() ? Zero(false) : WithSign(b, !negative);
    if (b.IsZero()) return WithSign(a, negative);
    Unpacked x = a.Unpack(), y = b.Unpack();
    if (x.Exponent < y.Exponent || (x.Exponent == y.Exponent && x.Significand < y.Significand)) {
      const Unpacked t = x;
      x = y;
      y = t;
      negative = !negative;
    }
    if (x.Exponent == y.Exponent) {
      const u64 difference = x.Significand - y.Significand;
      if (difference == 0) return Zero(false);
      const int shift = std::countl_zero(difference);
      return RoundAndPack<64>(negative, x.Exponent - shift, difference << shift, 0);
    }
    u64 extra = 0;
    soft_extended_detail::ShiftRightJam(y.Significand, extra, x.Exponent - y.Exponent);
    u64 low = u64{0} - extra;
    u64 high = x.Significand - y.Significand - (extra != 0);
    i32 exponent = x.Exponent;
    if (high == 0) {
      high = low;
      low = 0;
      exponent -= 64;
    }
    const int shift = std::countl_zero(high);
    if (shift != 0) {
      high = (high << shift) | (low >> (64 - shift));
      low <<= shift;
      exponent -= shift;
    }
    return RoundAndPack<64>(negative, exponent, high, low);
  }

  static constexpr SoftExtended Multiply(SoftExtended a, SoftExtended b) {
    const bool negative = a.Sign() != b.Sign();
    if (a.IsSpecial() || b.IsSpecial()) {
      if (a.IsNan() || b.IsNan()) return PropagateNan(a, b);
      if (a.IsZero() || b.IsZero()) return Indefinite();
      return WithSign(Infinity(), negative);
    }
    if (a.IsZero() || b.IsZero()) return Zero(negative);
    const Unpacked x = a.Unpack(), y = b.Unpack();
    soft_extended_detail::Wide product =
        soft_extended_detail::MultiplyWide(x.Significand, y.Significand);
    i32 exponent = x.Exponent + y.Exponent + 1;
    if ((product.High & kTopBit) == 0) {
      product.High = (product.High << 1) | (product.Low >> 63);
      product.Low <<= 1;
      --exponent;
    }
    return RoundAndPack<64>(negative, exponent, product.High, product.Low);
  }

  static constexpr SoftExtended Divide(SoftExtended a, SoftExtended b) {
    const bool negative = a.Sign() != b.Sign();
    if (a.IsSpecial() || b.IsSpecial()) {
      if (a.IsNan() || b.IsNan()) return PropagateNan(a, b);
      if (a.IsInfinite() && b.IsInfinite()) return Indefinite();
      return a.IsInfinite() ? WithSign(Infinity(), negative) : Zero(negative);
    }
    if (b.IsZero()) return a.IsZero() ? Indefinite() : WithSign(Infinity(), negative);
    if (a.IsZero()) return Zero(negative);
    const Unpacked x = a.Unpack(), y = b.Unpack();
    i32 exponent = x.Exponent - y.Exponent;
    u64 remainder = 0;
    u64 quotient = 0;
    if (x.Significand >= y.Significand) {
      quotient = soft_extended_detail::DivideWide(x.Significand >> 1, x.Significand << 63,
                                                  y.Significand, &remainder);
    } else {
      quotient = soft_extended_detail::DivideWide(x.Significand, 0, y.Significand, &remainder);
      --exponent;
    }
    return RoundAndPack<64>(negative, exponent, quotient, RemainderPlace(remainder, y.Significand));
  }

  // What a division's remainder makes of the bits below the quotient: only
  // its place against half the divisor matters (above, at or below the
  // half, or nothing at all).  Computed without a jump, as the rounding is.
  static constexpr u64 RemainderPlace(u64 remainder, u64 divisor) {
    const u64 rest = divisor - remainder;
    return (u64{remainder >= rest} << 63) | (u64{remainder != 0} & u64{remainder != rest});
  }

  static constexpr SoftExtended WithSign(SoftExtended x, bool negative) {
    x.sign_exponent_ =
        static_cast<std::uint16_t>((x.sign_exponent_ & 0x7FFF) | (negative ? 0x8000 : 0));
    return x;
  }

  u64 significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

struct SoftExtended::Divisor {
  SoftExtended Value;
  u64 Significand = 0;
  i32 Exponent = 0;
  u64 Reciprocal = 0;
};

constexpr SoftExtended::Divisor SoftExtended::Prepare(SoftExtended d) {
  const Unpacked u = d.Unpack();
  return Divisor{d, u.Significand, u.Exponent, soft_extended_detail::ReciprocalOf(u.Significand)};
}

constexpr SoftExtended SoftExtended::DivideBy(SoftExtended a, const Divisor& d) {
  if (!a.IsNormal() && (a.IsSpecial() || a.IsZero())) return Divide(a, d.Value);
  const Unpacked x = a.Unpack();
  i32 exponent = x.Exponent - d.Exponent;
  // A dividend's significand at or above the divisor's is halved first, so
  // that the quotient fits 64 bits; without a jump, as it is a coin toss.
  const u64 halve = u64{x.Significand >= d.Significand};
  exponent += static_cast<i32>(halve) - 1;
  const u64 high = x.Significand >> halve;
  const u64 low = (x.Significand << 63) & (u64{0} - halve);
  u64 remainder = 0;
  const u64 quotient =
      soft_extended_detail::DivideByReciprocal(high, low, d.Significand, d.Reciprocal, &remainder);
  return RoundAndPack<64>(a.Sign() != d.Value.Sign(), exponent, quotient,
                          RemainderPlace(remainder, d.Significand));
}
