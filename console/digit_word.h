// Digits read eight bytes at a time: the one way the reader turns digits
// into an integer.
#pragma once

#include <bit>
#include <cstdint>

#include "console/scan_bytes.h"

// The eight bytes from a place on, read as digits: how many digits lead
// them, and the value of the first n of those.
class TDigitWord {
 public:
  explicit TDigitWord(TScanPointer p) {
    const std::uint64_t word = p.Word();
    // Each byte less '0': the borrow of a byte below '0' reaches only the
    // bytes after it.
    digits_ = word - '0' * kEachByte;
    // Bit 7 is set in each byte that is no digit, the first one at least,
    // which the digits before it reach with no borrow or carry: a byte below
    // '0', less '0', wraps to 0xD0 or above; one above '9' comes to bit 7
    // plus 0x46 (up to 0xB9) or less '0' (from 0xB0 on).
    non_digits_ = ((word + 0x46 * kEachByte) | digits_) & (0x80 * kEachByte);
  }

  // The digits before the first byte that is no digit: 0 to 8.
  std::int32_t Count() const { return std::countr_zero(non_digits_) >> 3; }

  // The value of the first n digits, 0 <= n <= Count().
  std::uint64_t Value(std::int32_t n) const {
    // The n digits shifted up to the word's last bytes, with zeros before
    // them, are eight digits of the same value.
    return EightDigits(digits_ * kShiftUp[n]);
  }

 private:
  static constexpr std::uint64_t kEachByte = 0x0101'0101'0101'0101;
  // A shift up by 8 - n bytes as a product, modulo 2^64, where a shift by
  // all eight bytes would be no shift at all: 7 instructions a line fewer
  // than two shifts on the short lines (bench/run.sh (c)).
  static constexpr std::uint64_t kShiftUp[kWordSize + 1] = {
      0, 1ULL << 56, 1ULL << 48, 1ULL << 40, 1ULL << 32, 1ULL << 24, 1ULL << 16, 1ULL << 8, 1};

  // The value of eight digits, each byte 0 to 9, the first digit in the
  // lowest byte: the digits are taken pairwise, then the pairs by fours,
  // each step one multiplication.
  static std::uint64_t EightDigits(std::uint64_t digits) {
    const std::uint64_t pairs = digits * 10 + (digits >> 8);
    return (((pairs & 0x0000'00FF'0000'00FF) * (100 + (1'000'000ULL << 32))) +
            (((pairs >> 16) & 0x0000'00FF'0000'00FF) * (1 + (10'000ULL << 32)))) >>
           32;
  }

  std::uint64_t digits_;      // each byte less '0'
  std::uint64_t non_digits_;  // bit 7 of each byte that is no digit
};
