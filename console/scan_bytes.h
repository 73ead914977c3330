// The bytes that the reader's scans walk, and the bounds they stop at.
//
// A scan tests no bound: it stops at a byte that ends what it scans, and a
// 0x1A byte ends every scan.  So every buffer that is scanned is a
// TPaddedBytes, which holds a 0x1A byte right after its valid bytes (the
// bound byte), room after that for every word a scan loads and for the bound
// of a token, and room before its first byte for the start of a token that
// the valid bytes' end cut short.  A scan walks TScanPointers, which only a
// TPaddedBytes hands out: a scan over any other bytes does not compile.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The most bytes a token takes; the bytes after them start the next token.
inline constexpr std::int32_t kTokenCapacity = 64;

// The byte that ends every scan: it stands after the valid bytes, on the
// 65th byte of a token while the token is scanned (TTokenBound), and in the
// input, where it ends the input.
inline constexpr unsigned char kBoundByte = 0x1A;

// A LF or a bound byte: the only two bytes whose bit 4 set gives 0x1A.
constexpr bool IsLineEndOrBound(unsigned char byte) { return (byte | 0x10) == kBoundByte; }

// A scan loads up to a word of bytes at any byte up to the one that stops
// it.
inline constexpr std::int32_t kWordSize = 8;
static_assert(std::endian::native == std::endian::little, "a word holds its first byte lowest");

// A place in a TPaddedBytes.
class TScanPointer {
 public:
  TScanPointer() = default;

  unsigned char operator*() const { return *at_; }
  // The word of the eight bytes from here, the first in its lowest byte.
  std::uint64_t Word() const {
    std::uint64_t word;
    __builtin_memcpy(&word, at_, sizeof word);
    return word;
  }

  TScanPointer& operator++() {
    ++at_;
    return *this;
  }
  TScanPointer& operator+=(std::ptrdiff_t n) {
    at_ += n;
    return *this;
  }
  friend TScanPointer operator+(TScanPointer p, std::ptrdiff_t n) { return p += n; }
  friend std::ptrdiff_t operator-(TScanPointer a, TScanPointer b) { return a.at_ - b.at_; }
  friend bool operator==(TScanPointer, TScanPointer) = default;

 private:
  template <std::int32_t>
  friend class TPaddedBytes;
  friend class TTokenBound;
  explicit TScanPointer(unsigned char* at) : at_(at) {}

  unsigned char* at_ = nullptr;
};

// Up to Capacity valid bytes, at indices 0 to End - 1, with the bound byte
// at End (0 <= End <= Capacity).  Before index 0 lies room for fewer than
// 64 bytes, the start of a token carried over from bytes that went before.
// After the bound byte lies room for the bound of a token that starts at
// End at the latest, which also holds every word loaded at a byte up to it.
template <std::int32_t Capacity>
class TPaddedBytes {
 public:
  static constexpr std::int32_t kRoomBefore = kTokenCapacity;
  static constexpr std::int32_t kRoomAfter = kTokenCapacity;

  TPaddedBytes() { bytes_[kRoomBefore] = kBoundByte; }

  // -kRoomBefore <= index <= Capacity.
  TScanPointer At(std::int32_t index) { return TScanPointer(Data() + index); }
  std::int32_t IndexOf(TScanPointer p) const {
    return static_cast<std::int32_t>(p.at_ - (bytes_ + kRoomBefore));
  }

  // Index 0, where bytes are read in.
  unsigned char* Data() { return bytes_ + kRoomBefore; }

  // Puts the bound byte at `end`, and hands back the byte it covers.
  unsigned char PlaceBound(std::int32_t end) {
    const unsigned char covered = Data()[end];
    Data()[end] = kBoundByte;
    return covered;
  }

  // Moves the bytes before `end` into the room before index 0, so that a
  // token start that ends at `end`, fewer than 64 bytes, ends right before
  // index 0.  The 64 bytes before `end` move in one piece, through a copy:
  // they overlap their new place when `end` is below 64.
  void CarryOver(std::int32_t end) {
    unsigned char last[kRoomBefore];
    __builtin_memcpy(last, Data() + end - kRoomBefore, sizeof last);
    __builtin_memcpy(bytes_, last, sizeof last);
  }

 private:
  unsigned char bytes_[kRoomBefore + Capacity + 1 + kRoomAfter] = {};
};

// The 64-byte cut of a token, folded into the bound its scan sees: while it
// lives, the bound byte stands on the token's 65th byte, and the byte it
// covers comes back when it ends.  The token's scan stops there at the
// latest, so a token that reaches it has its 64 bytes and is whole, wherever
// the valid bytes end.  The token must start at End at the latest.
class TTokenBound {
 public:
  explicit TTokenBound(TScanPointer start) : at_(start.at_ + kTokenCapacity), covered_(*at_) {
    *at_ = kBoundByte;
  }
  ~TTokenBound() { *at_ = covered_; }
  TTokenBound(const TTokenBound&) = delete;
  TTokenBound& operator=(const TTokenBound&) = delete;

  // Whether a scan that stopped at `stop` stopped at the cut.
  bool Reached(TScanPointer stop) const { return stop.at_ == at_; }

 private:
  unsigned char* const at_;
  const unsigned char covered_;
};
