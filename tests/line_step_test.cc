// The line step against the reference reader written from the manual
// page's rules (tests/line_comparison.h): random inputs of every shape the
// rules distinguish, cut into random blocks, with failed reads among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/real.h"
#include "tests/fake_platform.h"
#include "tests/line_comparison.h"

namespace {

// Random inputs, and the places in them where a block should end now and
// then: right after a token's 64th byte and at the ends of tokens, where
// the stream decides whether a token may go on.
class InputMaker {
 public:
  explicit InputMaker(std::uint32_t seed) : random_(seed) {}

  std::string Make(std::vector<std::size_t>& edges) {
    std::string input;
    const int lines = Pick(1, 40);
    for (int i = 0; i < lines; ++i) {
      if (Chance(8)) input += Blanks();
      if (Chance(10)) input += "\n";
      const std::size_t start = input.size();
      input += Token();
      edges.push_back(input.size());
      if (input.size() - start > 64) edges.push_back(start + 64);
      if (Chance(4)) input += Blanks() + Rest();
      input += Chance(5) ? "\r\n" : "\n";
      edges.push_back(input.size());
    }
    if (Chance(10)) {
      input.insert(static_cast<std::size_t>(Pick(0, static_cast<int>(input.size()))), 1, '\x1A');
    }
    if (Chance(4)) input.pop_back();  // no line end after the last line
    return input;
  }

  // Reads of the input in blocks of random sizes, often ending at an edge,
  // with failed reads (an I/O error, access denied, a broken pipe) now and
  // then.  Reads of a file deliver whole blocks of 128 bytes but now and
  // then.
  std::deque<FakePlatform::ReadAnswer> Script(const std::string& input,
                                              const std::vector<std::size_t>& edges,
                                              bool file = false) {
    std::deque<FakePlatform::ReadAnswer> script;
    std::size_t next = 0;
    while (next < input.size()) {
      if (Chance(40)) {
        static constexpr std::int32_t kCodes[] = {1117, 5, 109};
        script.push_back({"", kCodes[Pick(0, 2)]});
        continue;
      }
      if (file && !Chance(6)) {
        const std::size_t end = std::min(next + 128, input.size());
        script.push_back({input.substr(next, end - next)});
        next = end;
        continue;
      }
      std::size_t end = next + static_cast<std::size_t>(Chance(3) ? Pick(1, 8) : Pick(1, 128));
      if (Chance(2)) {
        for (const std::size_t edge : edges) {
          if (edge > next && edge <= next + 128) {
            end = edge;
            if (Chance(2)) break;
          }
        }
      }
      end = std::min(end, input.size());
      script.push_back({input.substr(next, end - next)});
      next = end;
    }
    return script;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  bool Chance(int one_in) { return Pick(1, one_in) == 1; }

  std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + Pick(0, 9));
    return digits;
  }

  std::string Blanks() {
    static constexpr char kBlanks[] = {' ', '\t', '\r', '\0', '\x01', '\x1F', ' ', '\v'};
    std::string blanks;
    for (int n = Pick(1, 4); n > 0; --n) blanks += kBlanks[Pick(0, 7)];
    return blanks;
  }

  std::string Rest() {
    std::string rest;
    for (int n = Pick(0, 150); n > 0; --n) {
      const int byte = Pick(0, 255);
      if (byte != '\n' && byte != 0x1A) rest += static_cast<char>(byte);
    }
    return rest;
  }

  std::string Token() {
    switch (Pick(0, 9)) {
      case 0: {  // 57 to 70 bytes, digits with now and then a point
        const int length = Pick(57, 70);
        if (Chance(3)) {
          // Leading zeros before a number that overflows, or nearly does,
          // within the first 64 bytes or past them.
          static constexpr const char* kTails[] = {"1e4933", "1e4900", "5", "-1"};
          std::string token = kTails[Pick(0, 3)];
          return std::string(static_cast<std::size_t>(length) - token.size(), '0') + token;
        }
        std::string token = Digits(length);
        if (Chance(2)) token[static_cast<std::size_t>(Pick(0, length - 1))] = '.';
        if (Chance(4)) token[static_cast<std::size_t>(Pick(0, length - 1))] = 'x';
        return token;
      }
      case 1: {  // beyond the range, or far inside it
        static constexpr const char* kLarge[] = {"1e4933",  "9e4932",        "1e5119", "1e5120",
                                                 "-1e4933", "1e400",         "1e-400", "-1e-5000",
                                                 "0e6000",  "1e99999999999", "4e-4951"};
        return kLarge[Pick(0, 10)];
      }
      case 2: {  // no number
        static constexpr const char* kInvalid[] = {"abc",   "1,5",      "12x",  "+",   "-",
                                                   "1e",    "1e+",      "e",    "+-5", ".x",
                                                   "1.5.2", "\xC3\xA9", "5abc", "INF"};
        return kInvalid[Pick(0, 13)];
      }
      default: {  // a number of any other shape
        std::string token;
        if (Chance(4)) token += Chance(2) ? "-" : "+";
        token += Digits(Pick(Chance(5) ? 0 : 1, Chance(4) ? 25 : 7));
        if (Chance(2)) {
          token += '.';
          token += Digits(Pick(0, Chance(4) ? 20 : 4));
        }
        if (Chance(6)) {
          token += Chance(2) ? "e" : "E";
          if (Chance(2)) token += Chance(2) ? "-" : "+";
          token += Digits(Pick(1, 4));
        }
        return token;
      }
    }
  }

  std::mt19937 random_;
};

// 4000 random inputs, each with its script of reads; with `file`, reads of
// whole blocks that the platform hands over up to 2-32 at once, as for a
// file read ahead: the stream takes them one at a time all the same, so
// its reads, its bytes taken and the count it keeps must still be those
// of one block a read.
std::string FirstDifference(std::uint32_t seed, bool file) {
  ResetArithmetic();
  InputMaker maker(seed);
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<std::size_t> edges;
    const std::string input = maker.Make(edges);
    const std::deque<FakePlatform::ReadAnswer> script = maker.Script(input, edges, file);
    const int ahead = file ? maker.Pick(2, 32) : 0;
    const std::string difference = line_comparison::CompareLineByLine(script, 1000, ahead);
    if (!difference.empty()) {
      return "trial " + std::to_string(trial) + ", input of " + std::to_string(input.size()) +
             " bytes, up to " + std::to_string(ahead) + " blocks at once: " + difference;
    }
  }
  return "";
}

TEST(LineStepTest, AgreesWithTheRulesOnRandomInputsInRandomBlocks) {
  EXPECT_EQ(FirstDifference(20261217, false), "");
}

TEST(LineStepTest, AgreesWithTheRulesOnAFileReadAhead) {
  EXPECT_EQ(FirstDifference(20261218, true), "");
}

// The lines that the step reads from words, at the edges of that form and
// just past them, each placed so that a block's end falls at every byte of
// it, in blocks read one at a time and in blocks read ahead.
TEST(LineStepTest, AgreesWithTheRulesOnShortLinesAcrossBlockEnds) {
  static constexpr const char* kLines[] = {
      "",                         // no token
      ".5",                       // no digit before the point
      "7",                        // one digit
      "1234567",                  // the most whole digits
      "12345678",                 // one more
      "5.",                       // a point and no digits after it
      "1.1234567",                // the most digits after the point in one word
      "1.12345678",               // a second word, empty
      "1234.5678",                // all in one word together
      "12345.6789",               // one digit more than a word
      "1234567.1234567",          // two full words less one digit each
      "12345.123456789012345",    // 20 digits
      "9999999.999999999999999",  // the most digits: 22
      "1.1234567890123456",       // 16 digits after the point
      "0000000.000000000000000",  // zeros
      "123.5\r",                  // a CR before the LF
      "12.5e3",                   // an exponent
      "12.5 ",                    // a blank before the LF
  };
  for (const char* line : kLines) {
    const std::string text = line;
    for (std::size_t cut = 0; cut <= text.size() + 1; ++cut) {
      // Lines "0" (and one "00") fill the first block up to `cut` bytes
      // before its end.
      std::string input;
      const std::size_t fill = kStreamBufferSize - cut;
      if (fill % 2 == 1) input += "00\n";
      while (input.size() < fill) input += "0\n";
      input += text + "\n" + text + "\n-1\n";
      std::deque<FakePlatform::ReadAnswer> script;
      for (std::size_t at = 0; at < input.size(); at += kStreamBufferSize) {
        script.push_back({input.substr(at, kStreamBufferSize)});
      }
      for (const int ahead : {0, 32}) {
        ResetArithmetic();
        EXPECT_EQ(line_comparison::CompareLineByLine(script, 1000, ahead), "")
            << "line [" << text << "], the block ending " << cut << " bytes into it, " << ahead
            << " blocks at once";
      }
    }
  }
}

}  // namespace
