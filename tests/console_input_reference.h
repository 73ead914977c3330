// The input reader checked against a reader written from the manual page's
// rules, byte by byte, with nothing of the program's reader: line by line
// over the same script of reads, what each line came to, its value to the
// bit, the code of a failed read, the input bytes taken and the reads made.
// Shared by tests/console_input_test.cc and fuzz/line_fuzzer.cc.
//
// The reference reader follows these rules:
// - Standard input is read in requests of 128 bytes into a buffer, one byte
//   taken at a time.  A request that delivers nothing, or fails with a
//   broken pipe, ends the input; so does a 0x1A byte, which is never taken.
//   A request that fails with any other code fails the byte asked for, and
//   the next byte asks again.  A missing standard input fails with 104.
// - A line: blank bytes (0x00 to 0x20, line ends among them) before its
//   token; the token, the bytes above 0x20 up to the next blank, at most 64
//   of them; then the rest of the line up to and with its LF.
// - A number token: [sign] [digits] [. [digits]] [(E|e) [sign] digits],
//   something after the sign.  M := M * 10 + d for each digit, each step
//   rounded; then M times or divided by 10^|E - fraction digits|, through
//   the three tables of powers (small, medium, large), each step rounded; a
//   finite product beyond the range overflows.  Exponents saturate; from
//   10^5120 on the value is infinity (a zero stays a zero), from 10^-5120
//   down it is +0.  Then the sign.
// - A failed read ends the line there with its code, wherever it falls; a
//   token that it cuts short is not converted.  A number that overflows ends
//   the line before the rest of the line is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "console/console_input.h"
#include "console/console_stream.h"
#include "console/io_status.h"
#include "console/power_of_ten.h"
#include "core/failures.h"
#include "core/real.h"
#include "tests/fake_platform.h"

class ReferenceReader {
 public:
  enum class Kind { kNumber, kNotNumber, kEnd, kFailed, kOverflow };
  struct Line {
    Kind kind = Kind::kEnd;
    ExtendedBits value{};   // of a number
    std::int32_t code = 0;  // of a failed read
    friend bool operator==(const Line&, const Line&) = default;
  };

  explicit ReferenceReader(FakePlatform& platform) : platform_(platform) {}

  // The next line, as the line step reads it: its token, then the rest of
  // the line.
  Line ReadLine() {
    Line line = ReadToken();
    if (line.kind != Kind::kNumber && line.kind != Kind::kNotNumber) return line;
    if (!SkipLine()) return Failed(line);
    return line;
  }

  // The blanks before the next line's token and the token, and nothing of
  // the rest of its line.
  Line ReadToken() {
    Line line;
    int byte;
    do {
      byte = NextByte();
    } while (byte >= 0 && byte <= 0x20);
    if (byte == kEnd) return line;
    if (byte == kFailed) return Failed(line);
    std::string token(1, static_cast<char>(byte));
    while (token.size() < 64) {
      byte = NextByte();
      if (byte == kFailed) return Failed(line);
      if (byte == kEnd) break;
      if (byte <= 0x20) {
        --position_;  // the blank stays
        break;
      }
      token += static_cast<char>(byte);
    }
    last_token_ = token;
    line.kind = Convert(token, line.value);
    return line;
  }

  // The rest of a line, its LF included: false where a read failed.
  bool SkipLine() {
    for (;;) {
      const int byte = NextByte();
      if (byte == kFailed) return false;
      if (byte == kEnd || byte == '\n') return true;
    }
  }
  // The token of the last line read, for messages.
  const std::string& LastToken() const { return last_token_; }

  // Input bytes taken so far.
  std::int64_t Taken() const { return taken_before_ + position_; }

 private:
  static constexpr int kEnd = -1;
  static constexpr int kFailed = -2;

  Line Failed(Line line) const {
    line.kind = Kind::kFailed;
    line.value = {};
    line.code = failure_;
    return line;
  }

  int NextByte() {
    if (position_ == fill_) {
      if (!opened_) {
        if (platform_.GetStdHandle(platform::StdHandle::kInput) == platform::kInvalidHandle) {
          failure_ = 104;
          return kFailed;
        }
        opened_ = true;
      }
      taken_before_ += position_;
      position_ = 0;
      fill_ = 0;
      std::int32_t delivered = 0;
      const std::int32_t error = platform_.ReadFile(11, buffer_, 128, &delivered);
      if (error != 0 && error != 109) {
        failure_ = error;
        return kFailed;
      }
      if (error == 109 || delivered == 0) {
        buffer_[0] = 0x1A;
        fill_ = 1;
      } else {
        fill_ = delivered;
      }
    }
    const unsigned char byte = buffer_[position_];
    if (byte == 0x1A) return kEnd;
    ++position_;
    return byte;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  Kind Convert(const std::string& token, ExtendedBits& bits) const {
    std::size_t i = 0;
    const bool negative = token[0] == '-';
    if (token[0] == '-' || token[0] == '+') ++i;
    const std::size_t after_sign = i;
    Extended m = 0;
    std::int64_t fraction_digits = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i) m = m * 10 + (token[i] - '0');
    if (i < token.size() && token[i] == '.') {
      for (++i; i < token.size() && IsDigit(token[i]); ++i) {
        m = m * 10 + (token[i] - '0');
        ++fraction_digits;
      }
    }
    std::int64_t exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
      ++i;
      const bool exponent_negative = i < token.size() && token[i] == '-';
      if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
      if (i == token.size() || !IsDigit(token[i])) return Kind::kNotNumber;
      for (; i < token.size() && IsDigit(token[i]); ++i) {
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (token[i] - '0');
      }
      if (exponent_negative) exponent = -exponent;
    }
    // The pieces, and nothing else; something after the sign.
    if (i != token.size() || i == after_sign) return Kind::kNotNumber;
    const std::int64_t n = exponent - fraction_digits;
    using namespace power_of_ten;
    if (n >= 5120) {
      if (m != 0) m = ExtendedInfinity();
    } else if (n <= -5120) {
      m = 0;
    } else if (n > 0) {
      for (const Extended factor :
           {kSmallPowers[n % 32], kMediumPowers[(n / 32) % 16], kLargePowers[n / 512]}) {
        const Extended product = m * factor;
        if (IsInfinite(product) && !IsInfinite(m)) return Kind::kOverflow;
        m = product;
      }
    } else if (n < 0) {
      const std::int64_t k = -n;
      m = m / kSmallPowers[k % 32];
      m = m / kMediumPowers[(k / 32) % 16];
      m = m / kLargePowers[k / 512];
    }
    bits = BitsOf(negative ? -m : m);
    return Kind::kNumber;
  }

  FakePlatform& platform_;
  bool opened_ = false;
  unsigned char buffer_[128] = {};
  std::int32_t position_ = 0;
  std::int32_t fill_ = 0;
  std::int64_t taken_before_ = 0;
  std::int32_t failure_ = 0;
  std::string last_token_;
};

namespace input_reference {

using Line = ReferenceReader::Line;
using Kind = ReferenceReader::Kind;

// Input bytes the stream has taken: those delivered less those it has not
// taken yet, the blocks read ahead included.  The 0x1A byte that stands for
// the end of the input after a read of nothing (or a broken pipe) is none of
// them.
inline std::int64_t Taken(const FakePlatform& fake, const TConsoleStream& stream) {
  std::int64_t unread = stream.Filled - stream.Position;
  for (auto r = fake.requests.rbegin(); r != fake.requests.rend(); ++r) {
    if (r->kind != FakePlatform::Request::Kind::kRead) continue;
    if (r->error == platform::kErrorBrokenPipe || (r->error == 0 && r->bytes.empty())) --unread;
    break;
  }
  return fake.bytes_delivered - unread;
}

// One line as the entry loop reads it with the line step.  A number that
// the step calls Small, which the entry stores and adds unchecked, must lie
// below 2^959 in magnitude: where it does not, `wrong` says so.
inline Line StepLine(TConsoleStream& stream, std::string& wrong) {
  Line out;
  TLine line;
  try {
    line = ReadLine(stream);
  } catch (const EOverflow&) {
    out.kind = Kind::kOverflow;
    return out;
  }
  switch (line.Kind) {
    case TLineKind::kEnd:
      return out;
    case TLineKind::kFailed:
      out.kind = Kind::kFailed;
      out.code = line.Code;
      return out;
    case TLineKind::kNumber:
      out.kind = Kind::kNumber;
      out.value = BitsOf(line.Value);
      // 2^959 and above, infinity too: an exponent field of 0x3FFF + 959 on.
      if (line.Small && (out.value.SignExponent & 0x7FFF) >= 0x3FFF + 959) {
        wrong = "the step calls the number small";
      }
      break;
    case TLineKind::kNotNumber:
      out.kind = Kind::kNotNumber;
      break;
  }
  if (!line.Ended) {
    SkipLine(stream);
    if (IoStatus != 0) {
      out = Line{};
      out.kind = Kind::kFailed;
      out.code = TakeIoStatus();
    }
  }
  return out;
}

inline std::string Describe(const Line& line) {
  static constexpr const char* kNames[] = {"number", "no number", "end", "failed", "overflow"};
  char text[96];
  std::snprintf(text, sizeof text, "%s %04X:%016llX code %d", kNames[static_cast<int>(line.kind)],
                line.value.SignExponent, static_cast<unsigned long long>(line.value.Significand),
                line.code);
  return text;
}

// The reads the stream has made as reads of one block each: those of the
// blocks it holds read ahead, all whole but the last, are not made yet.
inline int ReadsMade(const FakePlatform& fake, const TConsoleStream& stream) {
  const int waiting = (stream.Filled - stream.End + kStreamBufferSize - 1) / kStreamBufferSize;
  return fake.CountOf(FakePlatform::Request::Kind::kRead) - waiting;
}

// Reads the script both ways until the input ends, a read fails or a
// number overflows (the run ends there), or max_lines lines; "" when every
// line agrees, else the first difference.  With ahead_pieces above 0 the
// line step's platform hands over up to that many blocks at once, as a
// file read ahead does.
inline std::string CompareLineByLine(const std::deque<FakePlatform::ReadAnswer>& script,
                                     int max_lines = 1000, int ahead_pieces = 0) {
  FakePlatform step_fake;
  step_fake.reads = script;
  step_fake.ahead_pieces = ahead_pieces;
  TConsoleStream stream{step_fake};
  FakePlatform reference_fake;
  reference_fake.reads = script;
  ReferenceReader reference{reference_fake};
  IoStatus = 0;
  for (int n = 1; n <= max_lines; ++n) {
    const Line expected = reference.ReadLine();
    std::string wrong;
    const Line got = StepLine(stream, wrong);
    const auto where = [&] {
      std::string token;
      for (const unsigned char c : reference.LastToken()) {
        char shown[8];
        std::snprintf(shown, sizeof shown, c > 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
        token += shown;
      }
      return "line " + std::to_string(n) + " (last token [" + token + "]): ";
    };
    if (!(got == expected)) {
      return where() + "the step gave " + Describe(got) + ", the rules " + Describe(expected);
    }
    if (!wrong.empty()) return where() + wrong + ": " + Describe(got);
    if (IoStatus != 0) return where() + "a status was left: " + std::to_string(IoStatus);
    using ReadKind = FakePlatform::Request::Kind;
    if (ReadsMade(step_fake, stream) != reference_fake.CountOf(ReadKind::kRead)) {
      return where() + "reads " + std::to_string(ReadsMade(step_fake, stream)) + ", by the rules " +
             std::to_string(reference_fake.CountOf(ReadKind::kRead));
    }
    // The count of a file read ahead holds the bytes of every block read.
    const std::int64_t read_bytes = step_fake.bytes_delivered - (stream.Filled - stream.End);
    if (ahead_pieces > 0 && step_fake.taken != read_bytes) {
      return where() + "count of bytes taken " + std::to_string(step_fake.taken) + ", read " +
             std::to_string(read_bytes);
    }
    if (expected.kind == Kind::kOverflow) break;  // the stream stands after the token
    if (Taken(step_fake, stream) != reference.Taken()) {
      return where() + "bytes taken " + std::to_string(Taken(step_fake, stream)) +
             ", by the rules " + std::to_string(reference.Taken());
    }
    if (expected.kind == Kind::kEnd || expected.kind == Kind::kFailed) break;
  }
  return "";
}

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

}  // namespace input_reference
