// Scaling by a power of ten, shared by number reading and number writing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/real.h"

namespace power_of_ten {

// The Extended value nearest to each power, as its significand (integer bit
// included) times a power of two: kSmallPowers[i] = 10^i (i < 32),
// kMediumPowers[k] = 10^(32 k) (1 <= k < 16), kLargePowers[j] = 10^(512 j)
// (1 <= j < 10).  Entry 0 of the medium and large tables is never used.
constexpr Extended kSmallPowers[] = {
    MakeExtended(0x8000000000000000, -63),  // 1e0
    MakeExtended(0xA000000000000000, -60),  // 1e1
    MakeExtended(0xC800000000000000, -57),  // 1e2
    MakeExtended(0xFA00000000000000, -54),  // 1e3
    MakeExtended(0x9C40000000000000, -50),  // 1e4
    MakeExtended(0xC350000000000000, -47),  // 1e5
    MakeExtended(0xF424000000000000, -44),  // 1e6
    MakeExtended(0x9896800000000000, -40),  // 1e7
    MakeExtended(0xBEBC200000000000, -37),  // 1e8
    MakeExtended(0xEE6B280000000000, -34),  // 1e9
    MakeExtended(0x9502F90000000000, -30),  // 1e10
    MakeExtended(0xBA43B74000000000, -27),  // 1e11
    MakeExtended(0xE8D4A51000000000, -24),  // 1e12
    MakeExtended(0x9184E72A00000000, -20),  // 1e13
    MakeExtended(0xB5E620F480000000, -17),  // 1e14
    MakeExtended(0xE35FA931A0000000, -14),  // 1e15
    MakeExtended(0x8E1BC9BF04000000, -10),  // 1e16
    MakeExtended(0xB1A2BC2EC5000000, -7),   // 1e17
    MakeExtended(0xDE0B6B3A76400000, -4),   // 1e18
    MakeExtended(0x8AC7230489E80000, 0),    // 1e19
    MakeExtended(0xAD78EBC5AC620000, 3),    // 1e20
    MakeExtended(0xD8D726B7177A8000, 6),    // 1e21
    MakeExtended(0x878678326EAC9000, 10),   // 1e22
    MakeExtended(0xA968163F0A57B400, 13),   // 1e23
    MakeExtended(0xD3C21BCECCEDA100, 16),   // 1e24
    MakeExtended(0x84595161401484A0, 20),   // 1e25
    MakeExtended(0xA56FA5B99019A5C8, 23),   // 1e26
    MakeExtended(0xCECB8F27F4200F3A, 26),   // 1e27
    MakeExtended(0x813F3978F8940984, 30),   // 1e28
    MakeExtended(0xA18F07D736B90BE5, 33),   // 1e29
    MakeExtended(0xC9F2C9CD04674EDF, 36),   // 1e30
    MakeExtended(0xFC6F7C4045812296, 39),   // 1e31
};
constexpr Extended kMediumPowers[] = {
    MakeExtended(0x8000000000000000, -63),   // 1e0
    MakeExtended(0x9DC5ADA82B70B59E, 43),    // 1e32
    MakeExtended(0xC2781F49FFCFA6D5, 149),   // 1e64
    MakeExtended(0xEFB3AB16C59B14A3, 255),   // 1e96
    MakeExtended(0x93BA47C980E98CE0, 362),   // 1e128
    MakeExtended(0xB616A12B7FE617AA, 468),   // 1e160
    MakeExtended(0xE070F78D3927556B, 574),   // 1e192
    MakeExtended(0x8A5296FFE33CC930, 681),   // 1e224
    MakeExtended(0xAA7EEBFB9DF9DE8E, 787),   // 1e256
    MakeExtended(0xD226FC195C6A2F8C, 893),   // 1e288
    MakeExtended(0x81842F29F2CCE376, 1000),  // 1e320
    MakeExtended(0x9FA42700DB900AD2, 1106),  // 1e352
    MakeExtended(0xC4C5E310AEF8AA17, 1212),  // 1e384
    MakeExtended(0xF28A9C07E9B09C59, 1318),  // 1e416
    MakeExtended(0x957A4AE1EBF7F3D4, 1425),  // 1e448
    MakeExtended(0xB83ED8DC0795A262, 1531),  // 1e480
};
constexpr Extended kLargePowers[] = {
    MakeExtended(0x8000000000000000, -63),    // 1e0
    MakeExtended(0xE319A0AEA60E91C7, 1637),   // 1e512
    MakeExtended(0xC976758681750C17, 3338),   // 1e1024
    MakeExtended(0xB2B8353B3993A7E4, 5039),   // 1e1536
    MakeExtended(0x9E8B3B5DC53D5DE5, 6740),   // 1e2048
    MakeExtended(0x8CA554C020A1F0A6, 8441),   // 1e2560
    MakeExtended(0xF9895D25D88B5A8B, 10141),  // 1e3072
    MakeExtended(0xDD5DC8A2BF27F3F8, 11842),  // 1e3584
    MakeExtended(0xC46052028A20979B, 13543),  // 1e4096
    MakeExtended(0xAE3511626ED559F0, 15244),  // 1e4608
};

// The same powers made ready to divide by.
template <std::size_t N>
constexpr std::array<Divisor, N> Divisors(const Extended (&powers)[N]) {
  std::array<Divisor, N> divisors{};
  for (std::size_t i = 0; i < N; ++i) divisors[i] = PrepareDivisor(powers[i]);
  return divisors;
}
constexpr auto kSmallDivisors = Divisors(kSmallPowers);
constexpr auto kMediumDivisors = Divisors(kMediumPowers);
constexpr auto kLargeDivisors = Divisors(kLargePowers);

constexpr std::int32_t kScaleLimit = 5120;

}  // namespace power_of_ten

// value * 10^exponent through the three tables of powers of ten: at most
// three multiplications or divisions (by small[n mod 32], then
// medium[(n div 32) mod 16], then large[n div 512], each step left out where
// its power is 1), each rounded to the 64-bit significand.  An exponent of
// 5120 or more gives +infinity (a zero stays zero), one of -5120 or less
// gives +0.  A product beyond the Extended range raises EOverflow.
inline Extended ScaleByPowerOfTen(Extended value, std::int32_t exponent);

// The multiplications, for 0 < n; and the divisions, for 32 <= n.
Extended ScaleUp(Extended value, std::uint32_t n);
Extended ScaleDown(Extended value, std::uint32_t n);

// A power below 10^32 divides in one step, made here, in line: 24
// instructions a line fewer on the mixed numbers (bench/run.sh (c)).
inline Extended ScaleByPowerOfTen(Extended value, std::int32_t exponent) {
  const std::uint32_t down = 0u - static_cast<std::uint32_t>(exponent);
  if (down == 0) return value;
  if (down < 32u) return DivideBy(value, power_of_ten::kSmallDivisors[down]);
  if (exponent > 0) return ScaleUp(value, static_cast<std::uint32_t>(exponent));
  return ScaleDown(value, down);
}
