// The formatting of a real on arbitrary 80-bit patterns, widths and
// decimals: FormatFixed's text keeps its bounds and the field rules (the
// special values, the exponent form, the fixed form, the padding to the
// width), and WriteFixed writes that text right-aligned in a field of at
// least the width.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console_output.h"
#include "console/format_fixed.h"
#include "console/io_status.h"
#include "core/real.h"
#include "fuzz/finding.h"
#include "tests/fake_platform.h"

namespace {

bool AllDigits(const std::string& text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// Checks the body (the text without its padding) against the form the value
// and the arguments call for; returns what is wrong, or "".
std::string BodyFault(Extended value, std::int32_t width, std::int32_t decimals,
                      const std::string& body) {
  const std::int32_t w = width > kFormatWidthLimit ? kFormatWidthLimit : width;
  if (IsNan(value)) return body == "Nan" ? "" : "a NaN is not Nan";
  if (IsInfinite(value)) {
    return body == (SignBit(value) ? "-Inf" : "+Inf") ? "" : "an infinity is not +Inf or -Inf";
  }
  const bool exponent_form = decimals < 0 || Magnitude(value) >= MakeExtended(1, 120);
  if (exponent_form) {
    std::int64_t n = static_cast<std::int64_t>(w) - 8;
    if (n < 2) n = 2;
    if (n > 18) n = 18;
    if (body.size() != static_cast<std::size_t>(n) + 8) return "exponent form of the wrong length";
    if (body[0] != (SignBit(value) ? '-' : ' ')) return "exponent form with the wrong sign";
    const std::size_t point = 2;
    const std::size_t e = body.size() - 6;
    if (!AllDigits(body.substr(1, 1)) || body[point] != '.' ||
        !AllDigits(body.substr(point + 1, e - point - 1)) || body[e] != 'E' ||
        (body[e + 1] != '+' && body[e + 1] != '-') || !AllDigits(body.substr(e + 2))) {
      return "exponent form malformed";
    }
    if (Magnitude(value) != 0 && body[1] == '0') return "exponent form with a leading zero";
    // The digits shown stand for the value within one unit of the last one.
    const long double shown = std::strtold(body.c_str(), nullptr);
    const long double magnitude = std::fabs(static_cast<long double>(value));
    if (std::isfinite(shown) && magnitude > 1e-4900L && magnitude < 1e4900L) {
      const long double unit = std::pow(10.0L, static_cast<long double>(1 - n));
      if (std::fabs(std::fabs(shown) - magnitude) > magnitude * unit * 1.01L) {
        return "exponent form far from the value";
      }
    }
    return "";
  }
  const std::int32_t d = decimals > 216 ? 216 : decimals;
  std::size_t at = 0;
  if (SignBit(value)) {
    if (body.empty() || body[0] != '-') return "fixed form of a negative value without its minus";
    at = 1;
  }
  const std::size_t point = body.find('.');
  if (d == 0) {
    if (point != std::string::npos || !AllDigits(body.substr(at))) return "fixed form malformed";
  } else {
    if (point == std::string::npos || !AllDigits(body.substr(at, point - at)) ||
        body.size() - point - 1 != static_cast<std::size_t>(d) ||
        !AllDigits(body.substr(point + 1))) {
      return "fixed form malformed";
    }
  }
  const long double shown = std::strtold(body.c_str(), nullptr);
  const long double exact = static_cast<long double>(value);
  // Rounded to d decimals, after rounding to 18 digits from the first one
  // of the units (below 10) or of the scaled value (17 decimals of it).
  const long double tolerance = 0.5L * std::pow(10.0L, static_cast<long double>(-d)) * 1.0001L +
                                std::fmax(std::fabs(exact), 10.0L) * 1.1e-17L;
  if (std::fabs(shown - exact) > tolerance) return "fixed form far from the value";
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The pattern's sign and exponent, its significand, the width and the
  // decimals, in this order, little-endian.
  if (size < 18) return 0;
  ExtendedBits bits;
  std::int32_t width = 0;
  std::int32_t decimals = 0;
  std::memcpy(&bits.SignExponent, data, 2);
  std::memcpy(&bits.Significand, data + 2, 8);
  std::memcpy(&width, data + 10, 4);
  std::memcpy(&decimals, data + 14, 4);
  ResetArithmetic();
  const Extended value = FromBits(bits);

  // The steps behind the formatter, public too, on every argument: the
  // scaling keeps an infinity or a NaN as it is and brings everything else
  // to zero or from 1 to under 16; the digits are digits for every count.
  const ScaledDecimal scaled = ScaleDecimal(Magnitude(value));
  if (IsNan(value) || IsInfinite(value)) {
    if (BitsOf(scaled.Scaled) != BitsOf(Magnitude(value)) && !IsNan(scaled.Scaled)) {
      Finding("ScaleDecimal changed a special value", "");
    }
  } else if (scaled.Scaled != 0 && (scaled.Scaled < 1 || scaled.Scaled >= 16)) {
    Finding("ScaleDecimal left the range from 1 to under 16", "");
  } else {
    DecimalDigits digits;
    ProduceDigits(width, scaled.Scaled, &digits);
    const std::int32_t count = width < 0 ? 0 : width > 256 ? 256 : width;
    // With no digit asked for, the value rounds to whole tens: 16 gives 2.
    if (digits.Carry < 0 || digits.Carry > (count == 0 ? 2 : 1)) {
      Finding("ProduceDigits carried more than the value holds", "");
    }
    for (std::int32_t i = 0; i < count; ++i) {
      if (digits.Digits[i] < '0' || digits.Digits[i] > '9') {
        Finding("ProduceDigits gave something else than a digit", "");
      }
    }
  }

  const FixedText text = FormatFixed(value, width, decimals);
  char where[96];
  std::snprintf(where, sizeof where, "value %04X:%016llX width %d decimals %d", bits.SignExponent,
                static_cast<unsigned long long>(bits.Significand), width, decimals);
  if (text.Length < 0 || text.Length > kFormatWidthLimit) Finding("text out of its bounds", where);
  const std::string all(text.Text, static_cast<std::size_t>(text.Length));
  const std::size_t body_start = all.find_first_not_of(' ');
  if (body_start == std::string::npos) Finding("text without a body", where);
  // An exponent form starts with a blank in place of a plus sign.
  std::size_t start = body_start;
  if (start > 0 && all.find('E') != std::string::npos && !SignBit(value) && !IsNan(value) &&
      !IsInfinite(value)) {
    --start;
  }
  const std::string body = all.substr(start);
  const std::string fault = BodyFault(value, width, decimals, body);
  if (!fault.empty()) Finding(fault.c_str(), std::string(where) + "\ntext [" + all + "]");
  const std::int32_t w = width > kFormatWidthLimit ? kFormatWidthLimit : width;
  const std::size_t expected_length = static_cast<std::size_t>(w) > body.size() && w > 0
                                          ? static_cast<std::size_t>(w)
                                          : body.size();
  if (all.size() != expected_length) Finding("padding not up to the width", where);

  // The field as written: at least the width, the text at its end.  Widths
  // far beyond what a field of text needs are left out: their spaces only
  // take time.
  if (width <= 1 << 16) {
    FakePlatform fake;
    TConsoleStream stream(fake);
    IoStatus = 0;
    WriteFixed(stream, value, width, decimals);
    FlushOutput(stream);
    if (TakeIoStatus() != 0) Finding("a write to a good device failed", where);
    const std::size_t field = width > text.Length ? static_cast<std::size_t>(width) : all.size();
    if (fake.written.size() != field ||
        fake.written.compare(field - all.size(), all.size(), all) != 0 ||
        fake.written.find_first_not_of(' ') < field - all.size()) {
      Finding("WriteFixed's field is not the text right-aligned in the width", where);
    }
  }
  return 0;
}
