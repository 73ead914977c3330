// The common line, read in one pass: a number alone on its line.  Most input
// is made of such lines, and for them the whole work of ReadNumber and
// SkipLine comes to what ScanPlainLine does here, with the same value to the
// bit.
#pragma once

#include <cstdint>

#include "console/console_stream.h"
#include "console/text_to_real.h"
#include "core/real.h"

// The largest scale a settled number may have: a settled number has fewer
// than kTokenCapacity digits, so its value stays below 10^95, far inside the
// Double range, and neither its store into a Double nor its addition to a
// finite sum can overflow.
inline constexpr std::int32_t kPlainLineScaleLimit = 31;

// Reads the line at text (length bytes, and one more byte that may be read
// whatever it holds) when it is spaces, a number of fewer than
// kTokenCapacity bytes that is not negative and whose scale is at most
// kPlainLineScaleLimit, and LF (or CR LF) right after it, all within the
// length.  Returns the line's length with its line end, and sets value to
// the number's value, the one ReadNumber gives; 0 when the line is not of
// that form or does not end within the length: nothing about it is settled
// then.
__attribute__((always_inline)) inline std::int32_t ScanPlainLine(const unsigned char* text,
                                                                 std::int32_t length,
                                                                 Extended& value) {
  std::int32_t at = 0;
  if (__builtin_expect(text[0] == ' ', 0)) {
    while (at < length && text[at] == ' ') ++at;
    if (at == length) return 0;
  }
  const char* const start = reinterpret_cast<const char*>(text) + at;
  const char* const limit =
      length - at > kTokenCapacity ? start + kTokenCapacity : start + (length - at);
  const NumberScan scan = ScanNumber(start, limit);
  const char* p = scan.Stop;
  if (p == limit || !scan.Complete || scan.Negative || scan.Scale > kPlainLineScaleLimit) {
    return 0;
  }
  if (*p != '\n') {
    if (*p != '\r' || p + 1 == limit || p[1] != '\n') return 0;
    ++p;
  }
  value = NumberValue(scan);
  return static_cast<std::int32_t>(p - reinterpret_cast<const char*>(text)) + 1;
}
