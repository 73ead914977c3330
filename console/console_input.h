// The input side of the console dialogue: ConsoleInput read a line or the
// rest of a line at a time.
//
// Two scans walk the stream's bytes: the line's token with the blanks
// before it (ScanToken, console/text_to_real.h) and the rest of a line
// (FindLineEnd).  Each stops at the first byte that ends what it scans, at
// the latest at a bound byte, and hands a bound byte to the stream's
// accessor (AtBound, console/console_stream.h), which tells whether the
// input goes on there.
#pragma once

#include <cstdint>

#include "console/console_stream.h"
#include "console/text_to_real.h"
#include "core/real.h"

// What a line of the input came to, as ReadLine reads it.
enum class TLineKind : std::uint8_t {
  kNumber,     // a token that is a number
  kNotNumber,  // a token that is no number
  kEnd,        // the end of the input, before any token
  kFailed,     // a read (or the opening) failed: Code
};

struct TLine {
  TLineKind Kind = TLineKind::kEnd;
  // The line's end has been taken; otherwise the rest of the line goes on
  // past the valid bytes, or the input ends on it, and SkipLine takes it.
  bool Ended = false;
  // Of a number: its magnitude lies below 2^959, half the last place of an
  // Extended sum near the largest Double, so that neither its store nor its
  // sum with a finite Double can pass that Double.
  bool Small = false;
  std::int32_t Code = 0;  // of a failed read
  Extended Value = 0;     // of a number
};

// Reads a line of the input: the blanks before its token (empty lines
// included), the token (at most its first 64 bytes), and the rest of the
// line with its LF as far as the valid bytes hold it, so that every read
// the line needs beyond its token is left to SkipLine, after the caller has
// stored the number.  Touches no IoStatus: a failed read comes back as
// kFailed with its code.
inline TLine ReadLine(TConsoleStream& stream);

// Discards the rest of the current line, its LF included.  Returns at once
// at the end of the input; a failed read leaves its code in IoStatus.
void SkipLine(TConsoleStream& stream);

// Closes the input stream at the end of the run.  The handle stays open; a
// handle that was read ahead has its position put back, and a failure to do
// so leaves its code in IoStatus.
void CloseInput(TConsoleStream& stream);

// The first LF or bound byte from p on.
inline TScanPointer FindLineEnd(TScanPointer p) {
  while (!IsLineEndOrBound(*p)) ++p;
  return p;
}

// Takes the line's end at `end`, a LF or a bound byte: Position goes past
// a LF, which ends the line, and onto a bound byte.  `ended` says whether
// the line ended, set before Position: as a result, set after it, 2.4
// instructions a line more on the short lines (bench/run.sh (c)).
inline void TakeLineEnd(TConsoleStream& stream, TScanPointer end, bool& ended) {
  ended = *end == '\n';
  stream.Position = stream.Bytes.IndexOf(end) + (ended ? 1 : 0);
}

// The line of a token taken whole: the rest of the line as far as the
// valid bytes hold it, and the token's value.
inline TLine LineOfToken(TConsoleStream& stream, const TToken& token) {
  TLine line;
  TakeLineEnd(stream, FindLineEnd(token.End), line.Ended);
  line.Kind = token.IsNumber ? TLineKind::kNumber : TLineKind::kNotNumber;
  if (token.IsNumber) {
    line.Value = TextToReal(token.Number);
    // No power of ten above 1 scales at most 64 digits: below 10^64.
    static_assert(1e64 < 0x1p959);
    line.Small = token.Number.Scale <= 0;
  }
  return line;
}

// In line wherever it is used: 56 instructions a line fewer on the short
// lines (bench/run.sh (c)).
[[gnu::always_inline]] inline TLine ReadLine(TConsoleStream& stream) {
  // A token, or blanks, that ran into a bound byte are read again from
  // Position once the accessor has more.
  struct TStep {
    bool Again;
    TLine Line;
  };
  for (;;) {
    // Not const: GCC keeps a const object that a call's result is built in
    // in memory, 22 instructions a line more on the short lines ((c)).
    TStep step = ScanToken(stream.Bytes.At(stream.Position), [&stream](const TToken& token) {
      if (!token.MayGoOn) [[likely]]
        return TStep{false, LineOfToken(stream, token)};
      stream.Position = stream.Bytes.IndexOf(token.Start);
      const TRead read = AtBound(stream, token.End);
      TStep at_bound{read.Onward == TOnward::kMore, {}};
      if (read.Onward == TOnward::kFailed) {
        at_bound.Line.Kind = TLineKind::kFailed;
        at_bound.Line.Code = read.Code;
      } else if (read.Onward == TOnward::kEnd && token.Start != token.End) {
        // The input ends right after the token, which is whole.
        at_bound.Line = LineOfToken(stream, token);
      }
      return at_bound;
    });
    if (!step.Again) return step.Line;
  }
}

// The entry's lines, read one after another: ReadLine, and SkipLine for
// the rest of a line that ReadLine left.  The program reads the entry
// through one reader and steps on the stream through nothing else while it
// lives: the reader keeps the stream's Position in a register of its own
// from line to line, and puts it back before each step, instead of reading
// it back from memory at every line's start (10% less time on the short
// lines, bench/run.sh (a)).
class LineReader {
 public:
  explicit LineReader(TConsoleStream& stream) : stream_(stream), position_(stream.Position) {}

  // In line in the entry loop: 60 instructions a line fewer on the short
  // lines ((c)).
  [[gnu::always_inline]] TLine Next() {
    stream_.Position = position_;
    TLine line = ReadLine(stream_);
    position_ = stream_.Position;
    return line;
  }
  void SkipRest() {
    SkipLine(stream_);
    position_ = stream_.Position;
  }
  // The stream's Position between steps.
  std::int32_t Position() const { return position_; }

 private:
  TConsoleStream& stream_;
  std::int32_t position_;
};
