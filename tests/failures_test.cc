// The I/O failure's message by code.
#include "core/failures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

struct IoMessageCase {
  // Signed, since a negative code is valid input too: -3 gives "I/O error -3".
  std::int32_t code;
  const char* message;
};
void PrintTo(const IoMessageCase& c, std::ostream* os) { *os << c.code; }

class IoErrorMessageTest : public ::testing::TestWithParam<IoMessageCase> {};

// Checks the text twice, once from the function and once through the exception built from the same
// code, so the two cannot drift apart.
TEST_P(IoErrorMessageTest, MessageOfTheCode) {
  const IoMessageCase& c = GetParam();
  SCOPED_TRACE(c.code);
  EXPECT_STREQ(IoErrorMessage(c.code).text, c.message);

  // Only the address matters: it goes in as the place of the failure and must come back unchanged
  // from RaiseAddress.
  const int place = 0;
  const EInOutError e(c.code, &place);
  EXPECT_STREQ(e.Message(), c.message);
  EXPECT_EQ(e.IoCode, c.code);
  EXPECT_STREQ(e.ClassName(), "EInOutError");
  EXPECT_EQ(e.RaiseAddress(), &place);
}

// Codes without a text of their own fall back to "I/O error" and the number. 104 and 105 are here
// because their neighbour 106 does have a text.
INSTANTIATE_TEST_SUITE_P(
    IoErrorMessage, IoErrorMessageTest,
    ::testing::Values(IoMessageCase{2, "File not found"}, IoMessageCase{3, "Path not found"},
                      IoMessageCase{4, "Too many open files"},
                      IoMessageCase{5, "File access denied"},
                      IoMessageCase{100, "Read beyond end of file"},
                      IoMessageCase{101, "Disk full"}, IoMessageCase{106, "Invalid numeric input"},
                      IoMessageCase{104, "I/O error 104"}, IoMessageCase{105, "I/O error 105"},
                      IoMessageCase{112, "I/O error 112"}, IoMessageCase{-3, "I/O error -3"}));

}  // namespace
