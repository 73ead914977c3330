// The I/O status: taken once, and checked into an EInOutError.
#include "console/io_status.h"

#include <gtest/gtest.h>

#include "core/failures.h"
#include "core/raise.h"

namespace {

class IoStatusTest : public ::testing::Test {
 protected:
  void SetUp() override { IoStatus = 0; }
  void TearDown() override { IoStatus = 0; }
};

TEST_F(IoStatusTest, TakeReturnsTheCodeOnce) {
  IoStatus = 105;
  EXPECT_EQ(TakeIoStatus(), 105);
  EXPECT_EQ(TakeIoStatus(), 0);
}

TEST_F(IoStatusTest, CheckWithoutPendingCodeDoesNothing) {
  EXPECT_NO_THROW(CheckIo(MEAN_RAISE_SITE()));
  EXPECT_EQ(IoStatus, 0);
}

// The message of each code is failures_test.cc's.
TEST_F(IoStatusTest, CheckRaisesThePendingCode) {
  IoStatus = 106;
  const void* const site = MEAN_RAISE_SITE();
  try {
    CheckIo(site);
    ADD_FAILURE() << "CheckIo raised nothing";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.IoCode, 106);
    EXPECT_EQ(e.RaiseAddress(), site);
  }
  EXPECT_EQ(IoStatus, 0);
}

}  // namespace
