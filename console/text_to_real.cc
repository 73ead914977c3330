#include "console/text_to_real.h"

#include "console/power_of_ten.h"

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An exponent beyond this already scales every value to infinity or zero;
// the digits beyond it are read without changing it, so nothing overflows.
constexpr std::int64_t kExponentCap = 1'000'000'000;

// The digits are accumulated exactly in 64 bits for the first 19 of them:
// up to there every step M := M * 10 + d is exact in the 64-bit significand
// too.  From the 20th on each step M := M * 10, then M := M + d, rounds in
// Extended.
constexpr int kExactDigits = 19;

struct Mantissa {
  std::uint64_t integer = 0;
  int count = 0;
  Extended rounded = 0;  // the value once count has passed kExactDigits

  Extended Value() const {
    return count <= kExactDigits ? static_cast<Extended>(integer) : rounded;
  }
};

__attribute__((noinline)) void AddRoundedDigit(Mantissa& m, int digit) {
  if (m.count == kExactDigits) m.rounded = static_cast<Extended>(m.integer);
  ++m.count;
  // A token holds at most 64 digits, far inside the range; a longer text
  // whose digits alone pass the range overflows here.
  m.rounded = CheckedMultiply(m.rounded, 10);
  m.rounded = m.rounded + digit;
}

// Takes the digits from p on into the mantissa; returns the first
// character that is not a digit (or end).
inline const char* ScanDigits(const char* p, const char* end, Mantissa& m) {
  std::uint64_t integer = m.integer;
  int count = m.count;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    if (count < kExactDigits) {
      integer = integer * 10 + digit;
      ++count;
    } else {
      m.integer = integer;
      m.count = count;
      AddRoundedDigit(m, static_cast<int>(digit));
      count = m.count;
    }
  }
  m.integer = integer;
  m.count = count;
  return p;
}

}  // namespace

NumberScan ScanNumber(const char* text, const char* end) {
  const char* p = text;
  Mantissa mantissa;
  NumberScan scan;
  // Stops at the first character that does not fit; complete tells whether
  // the text before it is a whole number.
  const auto stop = [&](const char* at, bool complete) {
    scan.Stop = at;
    scan.Complete = complete;
    scan.Digits = mantissa.Value();
    return scan;
  };

  if (p < end && (*p == '+' || *p == '-')) {
    scan.Negative = *p == '-';
    ++p;
  }
  const char* const body = p;

  p = ScanDigits(p, end, mantissa);
  std::int32_t fraction_digits = 0;
  if (p < end && *p == '.') {
    const char* first = ++p;
    p = ScanDigits(p, end, mantissa);
    fraction_digits = static_cast<std::int32_t>(p - first);
  }

  std::int64_t exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    if (p == end || !IsDigit(*p)) return stop(p, false);
    while (p < end && IsDigit(*p)) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (exponent_negative) exponent = -exponent;
  }

  // Beyond the cap every scale gives infinity or zero alike, so clamping
  // changes no result; it keeps the scale inside 32 bits.
  std::int64_t scale = exponent - fraction_digits;
  if (scale > kExponentCap) scale = kExponentCap;
  if (scale < -kExponentCap) scale = -kExponentCap;
  scan.Scale = static_cast<std::int32_t>(scale);
  // Something must follow the sign.
  return stop(p, p != body);
}

Extended NumberValue(const NumberScan& scan) {
  const Extended value = ScaleByPowerOfTen(scan.Digits, scan.Scale);
  return scan.Negative ? -value : value;
}

std::int32_t TextToReal(const char* text, std::int32_t length, Extended* value) {
  const NumberScan scan = ScanNumber(text, text + length);
  if (!scan.Complete || scan.Stop != text + length) {
    *value = scan.Digits;
    return static_cast<std::int32_t>(scan.Stop - text) + 1;
  }
  *value = NumberValue(scan);
  return 0;
}
