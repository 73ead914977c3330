// The input side of the console dialogue: reading ConsoleInput a line, a
// token or the rest of a line at a time.
//
// Three scans walk the stream's buffer: the blanks before a token, the token
// (console/text_to_real.h, which reads its number in the same walk), and the
// rest of a line.  Each stops at the first byte that ends what it scans, at
// the latest at the 0x1A byte after the valid bytes (console_stream.h), and
// hands a 0x1A byte to the stream's accessor, ReadOn, the one place that
// knows whether the input goes on there and that reads the next block.
// Before them, the line step tries the commonest line, a short unsigned
// number and its LF, read from words (ScanShortLine), which hands a 0x1A
// byte to ReadOn in the same way.  Every named operation is made of these
// pieces:
// - ReadLine, the entry loop's step: a line, as far as the buffer holds it;
// - ReadNumber: blanks and a token, as a number;
// - SkipLine: the rest of a line, its LF included.
#pragma once

#include <cstdint>

#include "console/console_stream.h"
#include "console/io_status.h"
#include "console/text_to_real.h"
#include "core/real.h"

// What follows a 0x1A byte at which a scan stopped.
enum class TOnward : std::uint8_t {
  kMore,    // the next block is in: the scan goes on
  kEnd,     // the input ends there
  kFailed,  // the read of the next block failed, with its code
};

struct TRead {
  TOnward Onward = TOnward::kMore;
  std::int32_t Code = 0;
};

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
  // past the buffer, or the input ends on it, and SkipLine takes it.
  bool Ended = false;
  // Of a number: no power of ten above 1 scaled its digits, at most 64 of
  // them, so the value lies below 10^64.
  bool BelowTenTo64 = false;
  std::int32_t Code = 0;  // of a failed read
  Extended Value = 0;     // of a number
};

// Reads a line of the input: the blanks before its token (empty lines
// included), the token (at most its first 64 bytes), and the rest of the
// line with its LF when the buffer holds it, so that every read the line
// needs beyond its token is left to SkipLine, after the caller has stored
// the number.  Touches no IoStatus: a failed read comes back as kFailed
// with its code.
inline TLine ReadLine(TConsoleStream& stream);

// Skips blank bytes (0x00 to 0x20, line ends included) and reads one token
// of up to 64 bytes as a number.  An invalid token sets IoStatus to 106.  A
// failed read or opening leaves its code there and gives +0: a token that it
// cut short is not converted, and no 106 covers the code.  At the end of
// the input it returns +0.  Raises EOverflow for a number beyond the
// Extended range.
Extended ReadNumber(TConsoleStream& stream);

// Discards the rest of the current line, its LF included.  Returns at once
// at the end of the input; a failed read leaves its code in IoStatus.
void SkipLine(TConsoleStream& stream);

// Opens the input stream on standard input.  Returns 0, or the code 104
// when there is none.
std::int32_t OpenForInput(TConsoleStream& stream);

// Closes the input stream at the end of the run.  The handle stays open; a
// handle that was read ahead has its position put back, and a failure to do
// so leaves its code in IoStatus.
void CloseInput(TConsoleStream& stream);

// The stream's accessor.  A scan that stopped at a 0x1A byte, `stop`, hands
// it here with Position on the first byte it must see again (the start of a
// token that the buffer's end may have cut short, or the stop itself).
// Before the end of the valid bytes the 0x1A byte is in the input: it has
// ended there (kEnd), and the byte stays, never taken.  At the end of the
// valid bytes the input may go on: the next block is taken where the
// buffer holds it already (TakeHeldBlock), or else read into the buffer,
// opening the stream first when it is not open, behind the bytes from
// Position on, which move right before it, Position with them (kMore: the
// scan goes on from Position).  A handle read ahead hands over up to 32
// blocks in that read, and only the first is taken.  At the end of the
// input (nothing delivered, or a broken pipe) the block is one 0x1A byte,
// which is never taken, so the end stays.  A read or an opening that fails
// leaves the buffer empty, the bytes kept dropped with it (kFailed, with its
// code: a token cut there ends where the valid bytes ended), and the next
// step reads again.
TRead ReadOn(TConsoleStream& stream, const unsigned char* stop);

// The first byte from p on that is no blank, or the first 0x1A byte: 0x1A
// counts as a blank between tokens, but is never skipped.
inline const unsigned char* SkipBlanksFrom(const unsigned char* p) {
  while (IsBlank(*p) && *p != kEndOfInputByte) ++p;
  return p;
}

// The first LF or 0x1A byte from p on.
inline const unsigned char* FindLineEnd(const unsigned char* p) {
  while (*p != '\n' && *p != kEndOfInputByte) ++p;
  return p;
}

// Moves Position to `end`, a byte that FindLineEnd stopped at, and past it
// when it is the LF: true then, the line has ended.
inline bool TakeLineEnd(TConsoleStream& stream, const unsigned char* end) {
  const bool ended = *end == '\n';
  stream.Position = static_cast<std::int32_t>(end - stream.Buffer()) + (ended ? 1 : 0);
  return ended;
}

// Takes the blanks before the next token, across blocks: kMore when a token
// byte stands at Position.
TRead TakeBlanks(TConsoleStream& stream);

// A token that a 0x1A byte ends may go on in the next block, unless it has
// its 64 bytes.
inline bool MayGoOn(const TToken& token) {
  return *token.End == kEndOfInputByte && token.End - token.Start < kTokenCapacity;
}

// Takes the token at Position, a token byte, reading the next block under
// it while it may go on.  kFailed when that read failed.
inline TRead TakeToken(TConsoleStream& stream, TToken& token) {
  for (;;) {
    ScanToken(stream.Buffer() + stream.Position, token);
    if (!MayGoOn(token)) break;
    const TRead read = ReadOn(stream, token.End);
    if (read.Onward == TOnward::kFailed) return read;
    if (read.Onward == TOnward::kEnd) break;
  }
  return {};
}

// The line of a token taken whole: the rest of the line as far as the
// buffer holds it, and the token's value.
inline TLine EndLine(TConsoleStream& stream, const TToken& token) {
  TLine line;
  line.Ended = TakeLineEnd(stream, FindLineEnd(token.End));
  line.Kind = token.IsNumber ? TLineKind::kNumber : TLineKind::kNotNumber;
  if (token.IsNumber) {
    line.Value = TextToReal(token.Number);
    line.BelowTenTo64 = token.Number.Scale <= 0;
  }
  return line;
}

// The line where the reads stopped: the end of the input, or a failed read
// with its code.
inline TLine StoppedLine(const TRead& read) {
  TLine line;
  line.Kind = read.Onward == TOnward::kEnd ? TLineKind::kEnd : TLineKind::kFailed;
  line.Code = read.Code;
  return line;
}

// What TakeTokenAcrossBlocks found: kMore with the token whole in the
// buffer, or the end of the input, or a failed read.
struct TTokenRead {
  TRead Read;
  TToken Token;
};

// The token of every line whose token does not lie whole in the buffer at
// Position: the blanks before it are taken (`cut` null), or the next block
// is read under a token that the buffer's end may have cut short, whose
// first scan stopped at `cut`, a 0x1A byte; then the token is scanned.
TTokenRead TakeTokenAcrossBlocks(TConsoleStream& stream, const unsigned char* cut);

// The commonest line, a short unsigned number and nothing more: 1 to 7
// digits, maybe a point and up to 15 digits, and its LF right after them.
// It is read from a word or three (TDigitWord), with no loop over its
// bytes.  Its syntax is a part of ScanNumber's, its token ends at the LF far
// short of 64 bytes, and TextToReal makes its value as every number's.
// `end` is set to the LF; on a line of another form, to the byte that
// showed it, where that byte ended a run of fewer than 8 digits (a 0x1A
// byte at End there: the block's end cut the line short), else to `start`.
inline bool ScanShortLine(const unsigned char* start, TNumber& number, const unsigned char*& end) {
  using namespace number_scan;
  // Each word is loaded at the line's start, after its point or after 8
  // digits: a valid byte or the 0x1A byte after them, so the buffer's slack
  // (kWordSlack) holds it.
  end = start;
  const TDigitWord whole(start);
  const std::int32_t n = whole.Count();
  if (static_cast<std::uint32_t>(n - 1) >= 7u) return false;
  const unsigned char* p = start + n;
  std::uint64_t digits;
  std::int32_t f = 0;
  if (*p == '.') {
    const TDigitWord first(p + 1);
    f = first.Count();
    if (f < 8) {
      end = p + 1 + f;
      if (*end != '\n') return false;
      // Together they mostly fit one word: 4.4 instructions a line fewer
      // on the short lines (callgrind).
      digits = n + f <= 8 ? EightDigits((whole.Top(n) >> (8 * f)) | first.Top(f))
                          : whole.Value(n) * kPowersOfTen[f] + first.Value(f);
    } else {
      const TDigitWord second(p + 9);
      const std::int32_t g = second.Count();
      if (g == 8) return false;
      end = p + 9 + g;
      if (*end != '\n') return false;
      digits = (whole.Value(n) * kPowersOfTen[8] + EightDigits(first.Digits)) * kPowersOfTen[g] +
               second.Value(g);
      f = 8 + g;
    }
  } else {
    end = p;
    if (*end != '\n') return false;
    digits = whole.Value(n);
  }
  number.Whole = start;
  number.Digits = digits;
  number.WholeDigits = n;
  number.FractionDigits = f;
  number.Scale = -f;
  number.Negative = false;
  return true;
}

// A line of the short form (ScanShortLine) is read first: on the
// benchmark's files (10^6 lines, callgrind) the short lines take 96.8
// instructions a line against 150.6 without it, and the mixed numbers
// 128.4 against 164.6; on their 10^7 lines, taking turns, best of 9, 0.162 s
// against 0.248 s and 0.259 s against 0.253 s: the mixed numbers of other
// forms pay for the try and for a branch that the processor misses.  A
// short line that a block's end cut is read again after taking the next
// block: where the buffer holds it, 12.5 and 11.6 instructions a line
// fewer on 200,000 lines of each; where it is read (a pipe), 8.5 and 11.4
// fewer there, and 1.5% and 1.2% less time on their 10^7 lines (taking
// turns, best of 9), at 1.5 and 1.8 more a line from a file.  Its line
// then ends in EndLine, as every whole token's does: 4.6 and 3.6
// instructions a line more than a line made on the spot, and about 1% in
// time.
//
// Most other lines have their token whole in the buffer: such a line is
// read here, with no call, the blanks before its token too (1.9% less time on
// the 10^7 mixed numbers, taking turns, and 2.6 instructions a line fewer
// there).  Always in line in the entry loop: 1.9 instructions a line fewer
// on the benchmark's files (callgrind) than where the compiler chooses.
// A token that the end of a block cut short, when the buffer holds the next
// block already (a file read ahead), is scanned again here after taking it:
// 1.8 and 3.0 instructions a line fewer on those files than in
// TakeTokenAcrossBlocks.  The other lines come back from there with their
// token, not their value, so that every value is made after the two ways
// meet: a value handed back from there made the compiler pass every line's
// 80-bit value through memory, 0.392 s against 0.351 s on the 10^7 mixed
// numbers and 0.054 s against 0.045 s on 3*10^6 lines of 1-3 digits
// (taking turns, best of 5 and 7).
[[gnu::always_inline]] inline TLine ReadLine(TConsoleStream& stream) {
  const unsigned char* start = stream.Buffer() + stream.Position;
  const unsigned char* end;
  TNumber number;
  bool short_line;
  while (!(short_line = ScanShortLine(start, number, end)) && *end == kEndOfInputByte) {
    if (!TakeHeldBlock(stream, end)) [[unlikely]] {
      const TRead read = ReadOn(stream, end);
      if (read.Onward == TOnward::kEnd) break;
      if (read.Onward == TOnward::kFailed) return StoppedLine(read);
      start = stream.Buffer() + stream.Position;
    }
  }
  if (short_line) return EndLine(stream, TToken{start, end, true, number});
  if (IsBlank(*start)) {
    start = SkipBlanksFrom(start);
    stream.Position = static_cast<std::int32_t>(start - stream.Buffer());
  }
  TToken token;
  bool whole = false;
  if (!IsBlank(*start)) {
    do {
      ScanToken(start, token);
      whole = !MayGoOn(token);
    } while (!whole && TakeHeldBlock(stream, token.End));
  }
  if (!whole) {
    const TTokenRead taken = TakeTokenAcrossBlocks(stream, IsBlank(*start) ? nullptr : token.End);
    if (taken.Read.Onward != TOnward::kMore) return StoppedLine(taken.Read);
    token = taken.Token;
  }
  return EndLine(stream, token);
}

// The entry loop's lines: ReadLine, and SkipLine for the rest of a line
// that ReadLine left, over one stream.  The reader keeps a copy of the
// stream's Position from line to line, and puts it back before each line,
// so that the compiler holds it in a register: otherwise it reads Position
// back from the stream after every line, on the path from one line's start
// to the next (0.159 -> 0.143 s on the 10^7 short lines and 0.240 -> 0.232 s
// on the mixed numbers, taking turns, best of 7).  So every step on the
// stream between lines must go through the reader.
class LineReader {
 public:
  explicit LineReader(TConsoleStream& stream) : stream_(stream), position_(stream.Position) {}

  [[gnu::always_inline]] TLine Next() {
    stream_.Position = position_;
    const TLine line = ReadLine(stream_);
    position_ = stream_.Position;
    return line;
  }
  void SkipRest() {
    SkipLine(stream_);
    position_ = stream_.Position;
  }

 private:
  TConsoleStream& stream_;
  std::int32_t position_;
};
