// Number syntax and conversion: a token's text to an Extended value.
#pragma once

#include <cstdint>

#include "core/real.h"

// Converts the text (length characters) to *value.  Returns 0 when the whole
// text is a valid number, else the 1-based position of the first character
// that does not fit the syntax (a text that ends too early: its length plus
// one).  Raises EOverflow when the value lies beyond the Extended range.
//
// Syntax: [sign] [digits] [. [digits]] [(E|e) [sign] digits], with something
// after the sign.  Up to the first 19 significant digits the value is exact.
std::int32_t TextToReal(const char* text, std::int32_t length, Extended* value);

// A text read as far as it fits the number syntax.
struct NumberScan {
  const char* Stop = nullptr;  // the first character that does not fit, or the end
  bool Complete = false;       // the text before Stop is a whole number
  bool Negative = false;
  std::int32_t Scale = 0;  // the power of ten that scales the digits
  Extended Digits = 0;     // the digits read, unscaled and unsigned
};
NumberScan ScanNumber(const char* text, const char* end);
// The value of a complete number: its digits scaled, its sign applied.
// Raises EOverflow when it lies beyond the Extended range.
Extended NumberValue(const NumberScan& scan);
