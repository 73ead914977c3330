// Builds a text in a caller's buffer: characters past the capacity are
// dropped, and the text always ends with a terminating zero.  Allocates
// nothing, so it is safe in a fault handler.
#pragma once

#include <cstddef>

class TextBuilder {
 public:
  // capacity counts the terminating zero too; with 0 nothing is written.
  TextBuilder(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {
    if (capacity_ > 0) out_[0] = '\0';
  }

  void Put(char c) {
    if (length_ + 1 < capacity_) {
      out_[length_++] = c;
      out_[length_] = '\0';
    }
  }
  void Put(const char* text) {
    while (*text != '\0') Put(*text++);
  }
  void PutRepeated(char c, std::size_t count) {
    while (count-- > 0) Put(c);
  }

  std::size_t Length() const { return length_; }

 private:
  char* out_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};
