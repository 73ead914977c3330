// The token conversion on arbitrary bytes: every token of the input is read
// with ReadNumber, once with the input delivered in reads of 128 bytes (most
// tokens then lie whole in the stream's buffer) and once byte by byte and
// in uneven reads (every token then crosses refills).  Each token must give
// the same value, the same I/O code and the same overflow either way.
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_input.h"
#include "console/io_status.h"
#include "core/failures.h"
#include "core/real.h"
#include "fuzz/fuzz_platform.h"

namespace {

struct TokenOutcome {
  ExtendedBits bits{};
  std::int32_t code = 0;
  bool overflow = false;
  bool no_token = false;
  friend bool operator==(const TokenOutcome&, const TokenOutcome&) = default;
};

std::vector<TokenOutcome> ReadTokens(const std::string& input, std::vector<std::int32_t> sizes) {
  FuzzPlatform fake;
  fake.input = input;
  fake.read_sizes = std::move(sizes);
  TConsoleStream stream(fake);
  IoStatus = 0;
  std::vector<TokenOutcome> tokens;
  for (;;) {
    TokenOutcome token;
    try {
      token.bits = BitsOf(ReadNumber(stream));
    } catch (const EOverflow&) {
      token.overflow = true;
    }
    token.code = TakeIoStatus();
    token.no_token = stream.NoToken;
    tokens.push_back(token);
    if (token.no_token) break;
  }
  return tokens;
}

std::string Describe(const std::vector<TokenOutcome>& tokens) {
  std::string text;
  for (const TokenOutcome& t : tokens) {
    char line[96];
    std::snprintf(line, sizeof line, "  %04X:%016llX code %d%s%s\n", t.bits.SignExponent,
                  static_cast<unsigned long long>(t.bits.Significand), t.code,
                  t.overflow ? " overflow" : "", t.no_token ? " end" : "");
    text += line;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  ResetArithmetic();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<TokenOutcome> whole = ReadTokens(input, {128});
  const std::vector<std::int32_t> split_sets[] = {{1}, {3, 1, 64, 7, 128, 2}};
  for (const std::vector<std::int32_t>& sizes : split_sets) {
    const std::vector<TokenOutcome> split = ReadTokens(input, sizes);
    if (split != whole) {
      Finding("a token reads differently across refills",
              "input: " + Escaped(input) + "\nin the buffer:\n" + Describe(whole) +
                  "across refills:\n" + Describe(split));
    }
  }
  return 0;
}
