// FormatText: placeholders filled in order, and a text that never passes
// its capacity.
#include "core/format_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// FormatText with a capacity of at most 64 into a larger buffer, whose byte
// just past the capacity must stay untouched.
struct Formatted {
  std::string text;
  // Kept beside the text so that the returned length can be checked even at capacity 0, where no
  // text is read.
  std::size_t length;
};

Formatted Fill(std::size_t capacity, const char* format, std::initializer_list<FormatArg> args) {
  char buffer[65];
  EXPECT_LT(capacity, sizeof buffer);
  // Filling with '#' first makes a stray write at buffer[capacity] visible.
  std::memset(buffer, '#', sizeof buffer);
  const std::size_t length = FormatText(buffer, capacity, format, args);
  EXPECT_EQ(buffer[capacity], '#') << "written past the capacity";
  // With capacity 0 there is no room even for the terminator, so the check below would not hold.
  if (capacity == 0) return {"", length};
  EXPECT_EQ(buffer[length], '\0');
  return {std::string(buffer, length), length};
}

TEST(FormatTextTest, FillsPlaceholdersInOrder) {
  const Formatted f = Fill(64, "%s=%d [%x] at %p%%", {"n", -42, 0xBEEFu, FormatArg::Address(0x1A)});
  EXPECT_EQ(f.text, "n=-42 [BEEF] at 0000001A%");
  EXPECT_EQ(f.length, f.text.size());
}

TEST(FormatTextTest, Numbers) {
  EXPECT_EQ(Fill(64, "%d", {std::int32_t{0}}).text, "0");
  // The smallest 64-bit value has no positive counterpart, so a plain negation before printing
  // would overflow.
  EXPECT_EQ(Fill(64, "%d", {std::numeric_limits<std::int64_t>::min()}).text,
            "-9223372036854775808");
  EXPECT_EQ(Fill(64, "%x", {std::int32_t{0}}).text, "0");
  // A negative 32-bit argument prints its own eight digits, not sixteen from widening to 64 bits.
  EXPECT_EQ(Fill(64, "%x", {std::int32_t{-1}}).text, "FFFFFFFF");
  EXPECT_EQ(Fill(64, "%x", {0xC000001Du}).text, "C000001D");
  EXPECT_EQ(Fill(64, "%p", {FormatArg::Address(0)}).text, "00000000");
  EXPECT_EQ(Fill(64, "%p", {FormatArg::Address(0xFFFFFFFF)}).text, "FFFFFFFF");
  if constexpr (sizeof(std::uintptr_t) > 4) {
    EXPECT_EQ(
        Fill(64, "%p", {FormatArg::Address(static_cast<std::uintptr_t>(0x123456789ull))}).text,
        "123456789");
  }
}

TEST(FormatTextTest, PlaceholderWithoutArgumentIsLeftOut) {
  // The second placeholder has no argument and vanishes, while the text after it stays.
  EXPECT_EQ(Fill(64, "a%sb%dc", {"x"}).text, "axbc");
  EXPECT_EQ(Fill(64, "100%", {}).text, "100%");
}

TEST(FormatTextTest, CutsAtTheCapacity) {
  // The capacity here includes the terminator, so 6 leaves room for five characters.
  const Formatted f = Fill(6, "%s", {"abcdefgh"});
  EXPECT_EQ(f.text, "abcde");
  EXPECT_EQ(f.length, 5u);
  EXPECT_EQ(Fill(1, "abc", {}).text, "");
  EXPECT_EQ(Fill(0, "abc", {}).length, 0u);
}

}  // namespace
