#include "console/text_to_real.h"

namespace number_scan {

__attribute__((noinline)) const char* TakeRoundedDigits(const char* p, const char* end,
                                                        Extended& mantissa) {
  Extended m = mantissa;
  for (; p < end && IsDigit(*p); ++p) {
    // A token holds at most 64 digits, far inside the range; a longer text
    // whose digits alone pass the range overflows here.
    m = CheckedMultiply(m, 10, MEAN_RAISE_SITE());
    m = m + (*p - '0');
  }
  mantissa = m;
  return p;
}

}  // namespace number_scan

std::int32_t TextToReal(const char* text, std::int32_t length, Extended* value) {
  const NumberScan scan = ScanNumber(text, text + length);
  if (!scan.Complete || scan.Stop != text + length) {
    *value = scan.Digits;
    return static_cast<std::int32_t>(scan.Stop - text) + 1;
  }
  *value = NumberValue(scan);
  return 0;
}
