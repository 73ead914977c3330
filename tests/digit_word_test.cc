// Eight bytes read as digits at once, against a plain loop over the bytes
// written from the rule: the digits are the bytes '0' to '9', a run of
// them ends at its first other byte, and its value is M := M * 10 + d.
#include "console/digit_word.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/scan_bytes.h"

namespace {

struct TDigitRun {
  std::int32_t count;
  std::uint64_t values[9];  // the value of the first n digits
};

TDigitRun ByTheBytes(const unsigned char* bytes) {
  TDigitRun run{0, {}};
  std::uint64_t value = 0;
  while (run.count < 8 && bytes[run.count] >= '0' && bytes[run.count] <= '9') {
    value = value * 10 + (bytes[run.count] - '0');
    run.values[++run.count] = value;
  }
  return run;
}

// Every byte value at every place of the word, after digits of every kind
// and before bytes that borrow or carry (0x00, '/', ':', 0xFF), digits, or
// the word's own leftovers.
TEST(DigitWordTest, CountAndValueAgreeWithTheBytesForEveryByteAtEveryPlace) {
  static const std::string kAfter[] = {std::string(8, '\0'),
                                       std::string(8, '/'),
                                       std::string(8, ':'),
                                       std::string(8, '\xFF'),
                                       "98765432",
                                       "0\x1A"
                                       "5 9\n7."};
  TPaddedBytes<16> bytes;
  unsigned char* const data = bytes.Data();
  for (int place = 0; place < 8; ++place) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
      for (const std::string& after : kAfter) {
        for (int i = 0; i < place; ++i)
          data[i] = static_cast<unsigned char>('0' + (i * 7 + byte) % 10);
        data[place] = static_cast<unsigned char>(byte);
        for (int i = place + 1; i < 8; ++i)
          data[i] = static_cast<unsigned char>(after[i - place - 1]);
        const TDigitRun expected = ByTheBytes(data);
        const TDigitWord word(bytes.At(0));
        ASSERT_EQ(word.Count(), expected.count) << "byte " << byte << " at place " << place;
        for (std::int32_t n = 0; n <= expected.count; ++n) {
          ASSERT_EQ(word.Value(n), expected.values[n])
              << "the first " << n << " digits, byte " << byte << " at place " << place;
        }
      }
    }
  }
}

TEST(DigitWordTest, EightDigitsHaveTheirWholeValue) {
  TPaddedBytes<16> bytes;
  for (const std::string digits : {"00000000", "99999999", "12345678", "90000001"}) {
    for (int i = 0; i < 8; ++i) bytes.Data()[i] = static_cast<unsigned char>(digits[i]);
    bytes.PlaceBound(8);
    const TDigitWord word(bytes.At(0));
    ASSERT_EQ(word.Count(), 8);
    EXPECT_EQ(word.Value(8), std::stoull(digits));
    EXPECT_EQ(word.Value(3), std::stoull(digits.substr(0, 3)));
    EXPECT_EQ(word.Value(0), 0u);
  }
}

}  // namespace
