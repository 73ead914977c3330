// Extended: the 80-bit double-extended real (sign, 15-bit exponent, 64-bit
// significand with an explicit integer bit).  Every number the program reads
// and every intermediate result is one; only Value, Sum and Mean are Doubles.
#pragma once

#include <limits>

using Extended = long double;

static_assert(std::numeric_limits<Extended>::is_iec559 &&
                  std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384 &&
                  std::numeric_limits<Extended>::min_exponent == -16381,
              "mean needs long double to be the 80-bit extended format with a 64-bit "
              "significand (x86 and x86-64 with GCC or Clang); this compiler or target "
              "has no such type");
