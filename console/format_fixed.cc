#include "console/format_fixed.h"

#include <cmath>

#include "console/text_to_real.h"

namespace {

constexpr std::int32_t kMaxDecimals = 216;
constexpr std::int32_t kMaxFixedExponent = 35;
constexpr Extended kDigitMultiplier = 1e17L;
constexpr std::uint64_t kCarryLimit = 1'000'000'000'000'000'000u;  // 10^18

class TextBuilder {
 public:
  void Put(char c) { body_[length_++] = c; }
  void Put(const char* text) {
    while (*text != '\0') Put(*text++);
  }
  // The body right-aligned in a field of width characters.
  FixedText Finish(std::int32_t width) const {
    FixedText out;
    std::int32_t pad = width > length_ ? width - length_ : 0;
    std::int32_t n = 0;
    while (pad-- > 0) out.Text[n++] = ' ';
    for (std::int32_t i = 0; i < length_; ++i) out.Text[n++] = body_[i];
    out.Text[n] = '\0';
    out.Length = n;
    return out;
  }

 private:
  char body_[kFormatWidthLimit + 1];
  std::int32_t length_ = 0;
};

FixedText ExponentNotation(bool negative, Extended scaled, std::int32_t exponent,
                           std::int32_t width) {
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
  TextBuilder body;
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
  return body.Finish(width);
}

}  // namespace

ScaledDecimal ScaleDecimal(Extended magnitude) {
  std::int32_t exponent = 0;
  while (magnitude != 0) {
    const int binary_exponent = std::ilogb(magnitude);
    // 19728 / 65536 lies just below log10(2); the shift floors negatives too.
    const std::int32_t k = (binary_exponent * 19728) >> 16;
    if (k == 0) break;
    exponent += k;
    magnitude = ScaleByPowerOfTen(magnitude, -k);
  }
  return {magnitude, exponent};
}

void ProduceDigits(std::int32_t count, Extended scaled, DecimalDigits* result) {
  Extended product = scaled * kDigitMultiplier;
  product = std::rint(product);  // to nearest, ties to even
  auto y = static_cast<std::uint64_t>(product);
  result->Carry = 0;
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
  result->Carry += 1;
}

FixedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals) {
  const std::int32_t w = width > kFormatWidthLimit ? kFormatWidthLimit : width;
  if (std::isnan(value) || std::isinf(value)) {
    TextBuilder body;
    body.Put(std::isnan(value) ? "Nan" : value > 0 ? "+Inf" : "-Inf");
    return body.Finish(w);
  }
  const bool negative = std::signbit(value);
  const Extended magnitude = std::fabs(value);

  if (decimals < 0) {
    const ScaledDecimal s = ScaleDecimal(magnitude);
    return ExponentNotation(negative, s.Scaled, s.Exponent, w);
  }
  const std::int32_t d = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  ScaledDecimal s{magnitude, 0};
  if (magnitude >= 10) {
    s = ScaleDecimal(magnitude);
    if (s.Exponent > kMaxFixedExponent) return ExponentNotation(negative, s.Scaled, s.Exponent, w);
  }
  std::int32_t integer_digits = s.Exponent + 1;
  DecimalDigits digits;
  ProduceDigits(integer_digits + d, s.Scaled, &digits);
  TextBuilder body;
  if (negative) body.Put('-');
  if (digits.Carry == 1) body.Put('1');
  for (std::int32_t i = 0; i < integer_digits; ++i) body.Put(digits.Digits[i]);
  if (d > 0) {
    body.Put('.');
    for (std::int32_t i = 0; i < d; ++i) body.Put(digits.Digits[integer_digits + i]);
  }
  return body.Finish(w);
}
