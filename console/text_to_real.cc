#include "console/text_to_real.h"

#include <initializer_list>
#include <utility>

namespace number_scan {

Extended RoundedDigits(const unsigned char* whole, std::ptrdiff_t whole_digits,
                       std::ptrdiff_t fraction_digits) {
  const unsigned char* const fraction = whole + whole_digits + 1;
  std::uint64_t exact = 0;
  Extended rounded = 0;
  std::ptrdiff_t taken = 0;
  for (const auto& [run, count] : {std::pair{whole, whole_digits}, {fraction, fraction_digits}}) {
    for (std::ptrdiff_t i = 0; i < count; ++i, ++taken) {
      const std::uint64_t digit = MarkOf(run[i]);
      if (taken < kExactDigits) {
        exact = exact * 10 + digit;
        continue;
      }
      if (taken == kExactDigits) rounded = static_cast<Extended>(exact);
      rounded = CheckedMultiply(rounded, 10, MEAN_RAISE_SITE());
      rounded = rounded + static_cast<int>(digit);
    }
  }
  return taken <= kExactDigits ? static_cast<Extended>(exact) : rounded;
}

}  // namespace number_scan

std::int32_t TextToReal(const char* text, std::int32_t length, Extended* value) {
  const auto* const first = reinterpret_cast<const unsigned char*>(text);
  NumberScan scan;
  ScanNumber(first, scan);
  if (scan.NumberEnd != first + length) {
    *value = scan.Digits;
    return static_cast<std::int32_t>(scan.Stop - first) + 1;
  }
  *value = NumberValue(scan);
  return 0;
}
