/*
 * Turns a real number into padded text. FormatFixed settles NaN and infinity at once; any other
 * magnitude is brought to a value below 16 with a decimal exponent, ProduceDigits rounds that to
 * decimal digits, and the digits are laid out in fixed or exponent notation. A scaled value may be
 * 10 or more, so the digits come with a separate carry, which both layouts must print as a leading
 * 1.
 */
#include "console/format_fixed.h"

#include "console/power_of_ten.h"
#include "core/text_builder.h"

namespace {

// With up to 36 integer digits, a sign, a carry and the point, 216 decimals come to 255
// characters, the format width limit.
constexpr std::int32_t kMaxDecimals = 216;
constexpr std::int32_t kMaxFixedExponent = 35;
constexpr Extended kDigitMultiplier = MakeExtended(100'000'000'000'000'000, 0);  // 10^17
constexpr std::uint64_t kCarryLimit = 1'000'000'000'000'000'000u;                // 10^18

// The body right-aligned in a field of width characters (width at most the
// limit; 0 or less means no padding).
FixedText RightAligned(const TextBuilder& body, const char* text, std::int32_t width) {
  FixedText out;
  const auto length = static_cast<std::int32_t>(body.Length());
  TextBuilder field(out.Text, sizeof out.Text);
  if (width > length) field.PutRepeated(' ', static_cast<std::size_t>(width - length));
  field.Put(text);
  out.Length = static_cast<std::int32_t>(field.Length());
  return out;
}

FixedText ExponentNotation(bool negative, Extended scaled, std::int32_t exponent,
                           std::int32_t width) {
  // Sign, point, E, exponent sign and four exponent digits take 8 characters; a width of 12 leaves
  // 4 digits, so 1234 becomes " 1.234E+0003".
  std::int32_t count = width - 8;
  if (count < 2) count = 2;
  if (count > 18) count = 18;
  DecimalDigits digits;
  ProduceDigits(count, scaled, &digits);
  // With a carry the digits shown are the carry and the first count - 1.
  const char* shown = digits.Digits;
  char first = shown[0];
  ++shown;
  if (digits.Carry == 1) {
    ++exponent;
    first = '1';
    --shown;
  }
  char text[kFormatWidthLimit + 1];
  TextBuilder body(text, sizeof text);
  body.Put(negative ? '-' : ' ');
  body.Put(first);
  body.Put('.');
  for (std::int32_t i = 0; i < count - 1; ++i) body.Put(shown[i]);
  body.Put('E');
  body.Put(exponent >= 0 ? '+' : '-');
  const std::int32_t magnitude = exponent >= 0 ? exponent : -exponent;
  body.Put(static_cast<char>('0' + magnitude / 1000 % 10));
  body.Put(static_cast<char>('0' + magnitude / 100 % 10));
  body.Put(static_cast<char>('0' + magnitude / 10 % 10));
  body.Put(static_cast<char>('0' + magnitude % 10));
  return RightAligned(body, text, width);
}

}  // namespace

ScaledDecimal ScaleDecimal(Extended magnitude) {
  std::int32_t exponent = 0;
  // An infinity or a NaN has no decimal exponent: it comes back as it is.
  if (IsNan(magnitude) || IsInfinite(magnitude)) return {magnitude, exponent};
  // One pass can fall short because k is rounded down: 16383 has binary exponent 13, so k is 3 and
  // leaves 16.383; the next pass takes k as 1 and ends at 1.6383 with exponent 4. Binary exponents
  // 0 to 3 give k = 0, hence the range from 1 to under 16.
  while (magnitude != 0) {
    const int binary_exponent = BinaryExponent(magnitude);
    // 19728 / 65536 lies just below log10(2); the shift floors negatives too.
    const std::int32_t k = (binary_exponent * 19728) >> 16;
    if (k == 0) break;
    exponent += k;
    magnitude = ScaleByPowerOfTen(magnitude, -k);
  }
  return {magnitude, exponent};
}

void ProduceDigits(std::int32_t count, Extended scaled, DecimalDigits* result) {
  constexpr auto kDigitRoom = static_cast<std::int32_t>(sizeof result->Digits);
  count = count < 0 ? 0 : count > kDigitRoom ? kDigitRoom : count;
  const Extended product = scaled * kDigitMultiplier;
  std::uint64_t y = ToUnsigned(RoundToInteger(product));  // to nearest, ties to even
  result->Carry = 0;
  // A scaled value below 16 keeps y under 1.6 * 10^18, so one subtraction leaves at most 18
  // digits.
  if (y >= kCarryLimit) {
    y -= kCarryLimit;
    result->Carry = 1;
  }
  char* d = result->Digits;
  for (int i = 17; i >= 0; --i) {
    d[i] = static_cast<char>('0' + y % 10);
    y /= 10;
  }
  if (count >= 18) {
    for (std::int32_t i = 18; i < count; ++i) d[i] = '0';
    return;
  }
  if (d[count] < '5') return;
  // Round up from the first digit left out, carrying leftwards.
  for (std::int32_t i = count - 1; i >= 0; --i) {
    if (d[i] != '9') {
      ++d[i];
      return;
    }
    d[i] = '0';
  }
  // Only nines stood before the cut: 9.99 at two digits becomes 00 with a carry, which FormatFixed
  // prints as 10.0.
  result->Carry += 1;
}

FixedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals) {
  // A width of 0 or less means no padding.
  const std::int32_t w = width > kFormatWidthLimit ? kFormatWidthLimit : width < 0 ? 0 : width;
  char text[kFormatWidthLimit + 1];
  TextBuilder body(text, sizeof text);
  if (IsNan(value) || IsInfinite(value)) {
    body.Put(IsNan(value) ? "Nan" : value > 0 ? "+Inf" : "-Inf");
    return RightAligned(body, text, w);
  }
  const bool negative = SignBit(value);
  const Extended magnitude = Magnitude(value);

  if (decimals < 0) {
    const ScaledDecimal s = ScaleDecimal(magnitude);
    return ExponentNotation(negative, s.Scaled, s.Exponent, w);
  }
  const std::int32_t d = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  ScaledDecimal s{magnitude, 0};
  // Smaller magnitudes stay unscaled, so 0.05 keeps its leading zeros as digits 005.
  if (magnitude >= 10) {
    s = ScaleDecimal(magnitude);
    if (s.Exponent > kMaxFixedExponent) return ExponentNotation(negative, s.Scaled, s.Exponent, w);
  }
  // For 1000 with two decimals the scaled value is 10 and the exponent 2: five digits 00000 and a
  // carry give 1000.00.
  std::int32_t integer_digits = s.Exponent + 1;
  DecimalDigits digits;
  ProduceDigits(integer_digits + d, s.Scaled, &digits);
  if (negative) body.Put('-');
  if (digits.Carry == 1) body.Put('1');
  for (std::int32_t i = 0; i < integer_digits; ++i) body.Put(digits.Digits[i]);
  if (d > 0) {
    body.Put('.');
    for (std::int32_t i = 0; i < d; ++i) body.Put(digits.Digits[integer_digits + i]);
  }
  return RightAligned(body, text, w);
}
