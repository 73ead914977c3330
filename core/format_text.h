// Fills the placeholders of a text: %s a text, %d a signed decimal, %x an
// unsigned hexadecimal with upper-case letters and no leading zeros, %p an
// address in upper-case hexadecimal with at least 8 digits.  Works in the
// caller's buffer only, so it is safe in a fault handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct FormatArg {
  enum class Kind { kText, kNumber, kAddress };
  Kind kind;
  const char* text = "";
  std::int64_t number = 0;
  std::uintptr_t address = 0;

  FormatArg(const char* t) : kind(Kind::kText), text(t) {}        // NOLINT: implicit by design
  FormatArg(std::int64_t n) : kind(Kind::kNumber), number(n) {}   // NOLINT
  FormatArg(std::int32_t n) : kind(Kind::kNumber), number(n) {}   // NOLINT
  FormatArg(std::uint32_t n) : kind(Kind::kNumber), number(n) {}  // NOLINT
  static FormatArg Address(std::uintptr_t a) {
    FormatArg arg(std::int64_t{0});
    arg.kind = Kind::kAddress;
    arg.address = a;
    return arg;
  }
};

// Writes at most capacity - 1 characters and a terminating zero; returns the
// length written.  Arguments are taken in order; a placeholder without an
// argument is left out.
std::size_t FormatText(char* out, std::size_t capacity, const char* format,
                       std::initializer_list<FormatArg> args);
