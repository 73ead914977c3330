// The common line, read in one pass: a number alone on its line.  Most input
// is made of such lines, and for them the whole work of ReadNumber and
// SkipLine comes to what ScanPlainLine does here, with the same value to the
// bit.
#pragma once

#include <cstdint>

#include "console/console_stream.h"
#include "console/text_to_real.h"
#include "core/real.h"

// Bytes 0x00 to 0x20 end a token.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The largest scale a settled number may have: a settled number has fewer
// than kTokenCapacity digits, so its value stays below 10^95, far inside the
// Double range, and neither its store into a Double nor its addition to a
// finite sum can overflow.
inline constexpr std::int32_t kPlainLineScaleLimit = 31;

// Reads the line at text (length bytes, and one more byte that may be read
// whatever it holds) when all of it lies within the length: leading spaces,
// a token of fewer than kTokenCapacity bytes (up to the first blank), and
// the rest of the line up to its LF with no 0x1A byte.  Such a line comes to
// one of two things, as ReadNumber and SkipLine read it:
// - the token is a number that is not negative and whose scale is at most
//   kPlainLineScaleLimit: the line counts; returns its length with the line
//   end, and sets value to the number;
// - the token is not a number: the line is dropped; returns minus its
//   length.
// Anything else (a negative number, which ends the entry, a larger scale,
// other blanks before the token, a line that does not end within the
// length) is not settled: returns 0.
__attribute__((always_inline)) inline std::int32_t ScanPlainLine(const unsigned char* text,
                                                                 std::int32_t length,
                                                                 Extended& value) {
  value = 0;
  std::int32_t at = 0;
  if (__builtin_expect(text[0] == ' ', 0)) {
    while (at < length && text[at] == ' ') ++at;
    if (at == length) return 0;
  }
  const char* const start = reinterpret_cast<const char*>(text) + at;
  const char* const end = reinterpret_cast<const char*>(text) + length;
  const char* const limit = end - start > kTokenCapacity ? start + kTokenCapacity : end;
  const NumberScan scan = ScanNumber(start, limit);
  const char* p = scan.Stop;
  if (__builtin_expect(p < limit && *p == '\n' && scan.Complete && !scan.Negative &&
                           scan.Scale <= kPlainLineScaleLimit,
                       1)) {
    value = NumberValue(scan);
    return static_cast<std::int32_t>(p + 1 - reinterpret_cast<const char*>(text));
  }
  // The token ends at the first blank; a line that starts with another
  // blank is left to the general reader, which skips blanks across lines.
  const char* token_end = p;
  while (token_end < limit && !IsBlank(*token_end)) ++token_end;
  if (token_end == start || token_end == limit) return 0;
  const bool number = scan.Complete && p == token_end;
  if (number && (scan.Negative || scan.Scale > kPlainLineScaleLimit)) return 0;
  const char* line_end = token_end;
  while (line_end < end && *line_end != '\n' && *line_end != kEndOfInputByte) ++line_end;
  if (line_end == end || *line_end == kEndOfInputByte) return 0;
  const auto used = static_cast<std::int32_t>(line_end + 1 - reinterpret_cast<const char*>(text));
  if (!number) return -used;
  value = NumberValue(scan);
  return used;
}
