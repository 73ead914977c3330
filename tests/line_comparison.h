// The line step (ReadLine, then SkipLine for a line whose rest it left)
// against the reference reader written from the manual page's rules, line
// by line over the same script of reads: what each line came to, its
// value to the bit, the code of a failed read, the input bytes taken and
// the reads made.  Shared by tests/line_step_test.cc and the fuzz harness.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "console/console_input.h"
#include "console/console_stream.h"
#include "console/io_status.h"
#include "core/failures.h"
#include "core/real.h"
#include "tests/fake_platform.h"
#include "tests/reference_reader.h"

namespace line_comparison {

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

// One line as the entry loop reads it with the line step.
inline Line StepLine(TConsoleStream& stream) {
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
    const Line got = StepLine(stream);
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

}  // namespace line_comparison
