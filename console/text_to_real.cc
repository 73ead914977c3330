#include "console/text_to_real.h"

std::int32_t TextToReal(const char* text, std::int32_t length, Extended* value) {
  const NumberScan scan = ScanNumber(text, text + length);
  if (!scan.Complete || scan.Stop != text + length) {
    *value = scan.Digits;
    return static_cast<std::int32_t>(scan.Stop - text) + 1;
  }
  *value = NumberValue(scan);
  return 0;
}
