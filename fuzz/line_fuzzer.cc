// The line step against the reference reader written from the manual
// page's rules (tests/console_input_reference.h), on arbitrary bytes delivered in
// arbitrary blocks with failed reads among them: every line must come to
// the same thing, the same value to the bit, the same code, the same bytes
// taken and the same reads.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/real.h"
#include "fuzz/finding.h"
#include "tests/console_input_reference.h"
#include "tests/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first 16 bytes choose the block sizes, the failed reads and how many
  // blocks a file read ahead hands over at once (0: none); the rest is the
  // input.
  const std::size_t config_size = size < 16 ? size : 16;
  FuzzedDataProvider provider(data, config_size);
  std::vector<std::int32_t> sizes(provider.ConsumeIntegralInRange<std::size_t>(1, 8));
  for (std::int32_t& s : sizes) s = provider.ConsumeIntegralInRange<std::int32_t>(1, 128);
  // An I/O device error, access denied, a broken pipe (the end of the input).
  static constexpr std::int32_t kCodes[] = {1117, 5, 109};
  std::vector<std::pair<int, std::int32_t>> failures(provider.ConsumeIntegralInRange<int>(0, 2));
  for (auto& [at, code] : failures) {
    at = provider.ConsumeIntegralInRange<int>(0, 60);
    code = kCodes[provider.ConsumeIntegralInRange<int>(0, 2)];
  }
  const int ahead_pieces = provider.ConsumeIntegralInRange<int>(0, 32);
  const std::string input(reinterpret_cast<const char*>(data) + config_size, size - config_size);
  if (input.size() > 8192) return 0;
  ResetArithmetic();
  const std::string difference = input_reference::CompareLineByLine(
      FakePlatform::Script(input, sizes, failures), 1000, ahead_pieces);
  if (!difference.empty()) {
    Finding("the line step and the rules differ", difference + "\ninput: " + Escaped(input));
  }
  return 0;
}
