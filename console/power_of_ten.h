// Scaling by a power of ten, shared by number reading and number writing.
#pragma once

#include <cstdint>

#include "core/real.h"

// value * 10^exponent through the three tables of powers of ten: at most
// three multiplications or divisions, each rounded to the 64-bit
// significand.  An exponent of 5120 or more gives +infinity (a zero stays
// zero), one of -5120 or less gives +0.  A product beyond the Extended range
// raises EOverflow.
Extended ScaleByPowerOfTen(Extended value, std::int32_t exponent);

// The tables: small[i] = 10^i (i < 32), medium[k] = 10^(32 k) (1 <= k < 16),
// large[j] = 10^(512 j) (1 <= j < 10), each the Extended value nearest to the
// exact power.
Extended SmallPowerOfTen(int i);
Extended MediumPowerOfTen(int k);
Extended LargePowerOfTen(int j);
