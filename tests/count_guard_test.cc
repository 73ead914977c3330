// The count of accepted values stops at the largest 32-bit integer: the
// program accepts 2,147,483,647 values, and the next one ends the run with
// EIntOverflow instead of a count that wraps.  The lines come from a fake
// platform that hands out lines of "0" as fast as the stream asks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "app/enter_values.h"
#include "console/console_stream.h"
#include "console/io_status.h"
#include "core/failures.h"
#include "tests/test_support.h"

namespace {

// Standard input: `lines` lines of "0" and then the end; standard output: a
// pipe that takes everything.
class ZeroLines final : public platform::Platform {
 public:
  explicit ZeroLines(std::uint64_t lines) : bytes_left_(2 * lines) {
    for (std::size_t i = 0; i < sizeof block_; i += 2) std::memcpy(block_ + i, "0\n", 2);
  }

  platform::Handle GetStdHandle(platform::StdHandle which) override {
    return static_cast<platform::Handle>(which);
  }
  platform::FileType GetFileType(platform::Handle) override { return platform::FileType::kPipe; }
  void CloseHandle(platform::Handle) override {}
  std::int32_t ReadFile(platform::Handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    const std::uint64_t n = bytes_left_ < static_cast<std::uint64_t>(count) ? bytes_left_ : count;
    std::memcpy(buffer, block_, static_cast<std::size_t>(n));
    bytes_left_ -= n;
    bytes_given_ += n;
    *delivered = static_cast<std::int32_t>(n);
    return 0;
  }
  std::int32_t WriteFile(platform::Handle, const void*, std::int32_t) override { return 0; }

  std::uint64_t BytesGiven() const { return bytes_given_; }

 private:
  char block_[kStreamBufferSize];
  std::uint64_t bytes_left_;
  std::uint64_t bytes_given_ = 0;
};

TEST(CountGuardTest, TheValueAfterTheLargestCountRaisesIntOverflow) {
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
  ZeroLines input(std::uint64_t{kLargest} + 2);
  FakePlatform output;
  ConsoleInput = TConsoleStream(input);
  ConsoleOutput = TConsoleStream(output);
  IoStatus = 0;
  double mean = -1;
  std::int32_t count = -1;
  try {
    EnterValues(mean, count);
    ADD_FAILURE() << "the entry ended normally with " << count << " values";
  } catch (const EIntOverflow& failure) {
    EXPECT_STREQ(failure.Message(), "Integer overflow");
    EXPECT_NE(failure.RaiseAddress(), nullptr);
  }
  EXPECT_EQ(count, kLargest) << "every value before the failing one is counted";
  EXPECT_EQ(mean, -1) << "no mean is worked out";
  // The failing value is the line after the largest count, taken with its
  // line end; the line behind it is never read.
  const std::uint64_t taken =
      input.BytesGiven() - static_cast<std::uint64_t>(ConsoleInput.End - ConsoleInput.Position);
  EXPECT_EQ(taken, 2 * (std::uint64_t{kLargest} + 1));
  ResetConsoleStreams();
}

}  // namespace
