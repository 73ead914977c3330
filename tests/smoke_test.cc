/*
 * One whole run: 12.5 and 7 average to 9.75, standard error stays empty.
 */
#include <gtest/gtest.h>

#include "tests/test_support.h"

TEST(SmokeTest, TypicalRun) {
  const RunResult r = RunMean("12.5\nabc\n7\n-1\n\n");
  EXPECT_EQ(r.out, std::string(kPromptLine) + ResultLine("    9.75", "2"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}
