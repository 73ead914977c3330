/*
 * Expands a format in one pass, writing through a TextBuilder over the caller's buffer. The
 * placeholder letter alone selects the argument's field, so %d given a text prints 0.
 */
#include "core/format_text.h"

#include "core/text_builder.h"

namespace {

void PutUnsigned(TextBuilder& out, std::uint64_t value, unsigned base, int min_digits) {
  char digits[24];
  int n = 0;
  // Runs at least once, so zero gives a digit. Digits gather lowest first and are put out
  // reversed: 0x2F with min_digits 8 becomes 0000002F.
  do {
    const unsigned d = static_cast<unsigned>(value % base);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    value /= base;
  } while (value != 0);
  while (n < min_digits) digits[n++] = '0';
  while (n > 0) out.Put(digits[--n]);
}

}  // namespace

std::size_t FormatText(char* out, std::size_t capacity, const char* format,
                       std::initializer_list<FormatArg> args) {
  TextBuilder result(out, capacity);
  const FormatArg* next = args.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    // A percent sign at the very end is copied, which keeps the scan inside the string.
    if (*p != '%' || p[1] == '\0') {
      result.Put(*p);
      continue;
    }
    const char placeholder = *++p;
    if (placeholder == '%') {
      result.Put('%');
      continue;
    }
    if (next == args.end()) continue;
    const FormatArg& arg = *next++;
    switch (placeholder) {
      case 's':
        result.Put(arg.text);
        break;
      case 'd':
        if (arg.number < 0) {
          result.Put('-');
          // Unsigned negation also covers the lowest 64-bit value.
          PutUnsigned(result, 0 - static_cast<std::uint64_t>(arg.number), 10, 1);
        } else {
          PutUnsigned(result, static_cast<std::uint64_t>(arg.number), 10, 1);
        }
        break;
      case 'x':
        // Only the low 32 bits are kept: -1 prints as FFFFFFFF.
        PutUnsigned(result, static_cast<std::uint64_t>(arg.number) & 0xFFFFFFFFu, 16, 1);
        break;
      case 'p':
        PutUnsigned(result, arg.address, 16, 8);
        break;
      default:
        break;
    }
  }
  return result.Length();
}
