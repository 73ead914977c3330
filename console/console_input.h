// The input side of the console dialogue: reading one number token at a
// time from ConsoleInput, skipping the rest of a line, and the entry loop's
// run of lines that need no check.
//
// Every token is read by one scanner, ScanToken, in the stream's buffer; the
// stream keeps a token whole there (console_stream.h), refilling the buffer
// under a token that its end cut short.  Refill alone decides what the end
// of the input and a failed read leave behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console_stream.h"
#include "console/io_status.h"
#include "console/text_to_real.h"
#include "core/real.h"

// Skips blank bytes (0x00 to 0x20, line ends included) and reads one token
// of up to 64 bytes as a number.  An invalid token sets IoStatus to 106; a
// failed read or opening leaves its code there, and a token that it cuts
// short is not converted (its code stays, and no 106 covers it).  At the
// end of the input, or at a failed read before any byte of a token, it
// returns +0 and sets the stream's NoToken.  Raises EOverflow for a number
// beyond the Extended range.
inline Extended ReadNumber(TConsoleStream& stream);

// Discards the rest of the current line, its LF included.  Returns at once
// at the end of the input.
inline void SkipLine(TConsoleStream& stream);

// The entry loop's run of lines: reads lines one after another, across
// blocks, as long as each one comes to one of these, as ReadNumber and
// SkipLine read it with IoStatus staying 0 or becoming 106:
// - a number that is not negative and whose scale is at most
//   kUncheckedScaleLimit: the line counts, and take(value) is called; it
//   returns whether to go on;
// - a token that is no number: the line is dropped.
// It stops before any other line (a negative number, a larger scale, a line
// whose rest the end of the buffer cuts, the end of the input), leaving it
// to ReadNumber and SkipLine.  It reads a block only where ReadNumber would
// read it next, and sets no status: a read that fails is left to the
// ReadNumber that must follow the run (see Refill).
template <typename Take>
inline void ReadLineRun(TConsoleStream& stream, Take&& take);

// The largest scale of a number that the run of lines counts: a token holds
// at most 64 digits, so such a number stays below 10^95, far inside the
// Double range, and neither its store into a Double nor its addition to a
// finite sum of fewer than 2^31 of them can overflow.
inline constexpr std::int32_t kUncheckedScaleLimit = 31;

// Opens the input stream on standard input.  Returns 0, or the code 104
// when there is none.
std::int32_t OpenForInput(TConsoleStream& stream);

// Closes the input stream at the end of the run.  The handle stays open; a
// handle that was read ahead has its position put back, and a failure to do
// so leaves its code in IoStatus.
void CloseInput(TConsoleStream& stream);

// A token as the stream takes it: at most its first 64 bytes, read as a
// number.
struct TokenScan {
  NumberScan Number;
  const unsigned char* End = nullptr;  // the byte after the token
  // The whole token is a number.
  bool IsNumber() const { return Number.NumberEnd == End; }
};

// Bytes 0x00 to 0x20 are blanks: they separate tokens.  0x1A among them
// ends the input and is never taken.
inline bool IsBlank(unsigned char byte) { return byte <= 0x20; }

// Reads the token that starts at `start`, a byte above 0x20 (or the 0x1A
// after the valid bytes, which makes an empty token).  It ends at the first
// blank, or after its 64th byte; the bytes up to its end, and the byte that
// ends it, must lie in the stream's Bytes, and so must start + 64.
inline void ScanToken(const unsigned char* start, TokenScan& token) {
  ScanNumber(start, token.Number);
  const unsigned char* end = token.Number.Stop;
  while (!IsBlank(*end)) ++end;
  token.End = end;
  if (end > start + kTokenCapacity) {
    // The token is its first 64 bytes: they are read again from a copy with
    // a blank after them.
    unsigned char cut[kTokenCapacity + 1];
    __builtin_memcpy(cut, start, kTokenCapacity);
    cut[kTokenCapacity] = ' ';
    ScanNumber(cut, token.Number);
    if (token.Number.NumberEnd != nullptr) {
      token.Number.NumberEnd = start + (token.Number.NumberEnd - cut);
    }
    token.Number.Text = start;
    token.Number.Stop = start + (token.Number.Stop - cut);
    token.End = start + kTokenCapacity;
  }
}

// The first byte from p on that is no blank, or the first 0x1A byte.
inline const unsigned char* SkipBlanksFrom(const unsigned char* p) {
  while (IsBlank(*p) && *p != kEndOfInputByte) ++p;
  return p;
}

// The first LF or 0x1A byte from p on.
inline const unsigned char* FindLineEnd(const unsigned char* p) {
  while (*p != '\n' && *p != kEndOfInputByte) ++p;
  return p;
}

// Reads the next block into the buffer, opening the stream first when it is
// not open: Position 0, End the bytes delivered, and the 0x1A byte after
// them.  The bytes kept before the buffer stay.  At the end of the input
// (nothing delivered, or a broken pipe) the block is one 0x1A byte, which is
// never taken, so the end stays.  When the read or the opening fails, the
// block is empty and false is returned: the step in progress stops there as
// at the end of the input, with the failure's code in IoStatus, and the next
// step reads again.  A refill made ahead, by the run of lines, keeps that
// code in FailedAhead instead, and the next refill hands it to its step in
// place of a read.
inline bool Refill(TConsoleStream& stream, bool ahead = false) {
  unsigned char* const buffer = stream.Buffer();
  stream.EmptyBuffer();
  std::int32_t error = stream.FailedAhead;
  stream.FailedAhead = 0;
  if (error == 0 && stream.State != TStreamState::kInput) error = OpenForInput(stream);
  if (error == 0) {
    std::int32_t delivered = 0;
    error = stream.Platform->Read(stream.Handle, stream.ReadsInLine, buffer, kStreamBufferSize,
                                  &delivered);
    if (error == 0 || error == platform::kErrorBrokenPipe) {
      // Nothing delivered, or a broken pipe: the 0x1A byte already in place
      // is the block.
      if (error != 0 || delivered == 0) delivered = 1;
      stream.End = delivered;
      buffer[delivered] = kEndOfInputByte;
      return true;
    }
  }
  if (ahead) {
    stream.FailedAhead = error;
  } else {
    IoStatus = error;
  }
  return false;
}

// Refills the buffer under the start of a token that its end cut short: the
// bytes from `from` to End (fewer than 64, none of them a blank) are moved
// right before the buffer, and Position stands on the first of them.
// Returns false when the read failed: the token then ends where it stands.
inline bool RefillKeeping(TConsoleStream& stream, std::int32_t from, bool ahead = false) {
  const std::int32_t kept = stream.End - from;
  unsigned char* const buffer = stream.Buffer();
  // The last 64 bytes, the kept ones at their end, move in one piece of that
  // size, a few moves in line (they overlap their new place when fewer than
  // 64 bytes are valid): 2.3 instructions a line fewer than a loop over the
  // kept bytes (callgrind, the benchmark's file of 10^6 lines).
  static_assert(kTokenCapacity == TConsoleStream::kCarry);
  unsigned char last[kTokenCapacity];
  __builtin_memcpy(last, buffer + stream.End - kTokenCapacity, sizeof last);
  __builtin_memcpy(buffer - kTokenCapacity, last, sizeof last);
  const bool read = Refill(stream, ahead);
  stream.Position = -kept;
  return read;
}

// Takes the blanks before the next token, across refills.  True when a
// token byte stands at Position; false at the end of the input, or when a
// read failed.
inline bool SkipBlanks(TConsoleStream& stream) {
  for (;;) {
    const unsigned char* const buffer = stream.Buffer();
    const unsigned char* const next = SkipBlanksFrom(buffer + stream.Position);
    stream.Position = static_cast<std::int32_t>(next - buffer);
    if (stream.Position < stream.End) return *next != kEndOfInputByte;
    if (!Refill(stream)) return false;
  }
}

// Takes the token at Position (a token byte), refilling the buffer while
// its end may have cut the token short.  Returns false when a read failed
// under the token: it then ends where the valid bytes ended.
inline bool TakeToken(TConsoleStream& stream, TokenScan& token) {
  for (bool read_failed = false;;) {
    const unsigned char* const buffer = stream.Buffer();
    const unsigned char* const start = buffer + stream.Position;
    ScanToken(start, token);
    // A token that runs up to the end of the valid bytes may go on in the
    // next block, unless it has its 64 bytes.
    const bool whole = token.End != buffer + stream.End || token.End - start == kTokenCapacity;
    if (whole || read_failed) {
      stream.Position = static_cast<std::int32_t>(token.End - buffer);
      return !read_failed;
    }
    read_failed = !RefillKeeping(stream, stream.Position);
  }
}

inline Extended ReadNumber(TConsoleStream& stream) {
  stream.NoToken = !SkipBlanks(stream);
  if (stream.NoToken) return 0;
  TokenScan token;
  if (!TakeToken(stream, token)) return token.Number.Digits;
  if (token.IsNumber()) return NumberValue(token.Number);
  IoStatus = kIoInvalidNumber;
  return token.Number.Digits;
}

inline void SkipLine(TConsoleStream& stream) {
  for (;;) {
    const unsigned char* const buffer = stream.Buffer();
    const unsigned char* const end = FindLineEnd(buffer + stream.Position);
    stream.Position = static_cast<std::int32_t>(end - buffer);
    if (stream.Position < stream.End) {
      // The LF is taken; a 0x1A byte stays.
      if (*end == '\n') ++stream.Position;
      return;
    }
    if (!Refill(stream)) return;
  }
}

template <typename Take>
inline void ReadLineRun(TConsoleStream& stream, Take&& take) {
  const unsigned char* const buffer = stream.Buffer();
  const unsigned char* end = buffer + stream.End;
  const unsigned char* line = buffer + stream.Position;
  for (;;) {
    // The blanks before a token are taken whatever follows them.
    if (IsBlank(*line)) {
      line = SkipBlanksFrom(line);
      if (*line == kEndOfInputByte && line != end) break;  // the end of the input
    }
    // At the end of the buffer the token is empty.
    TokenScan token;
    ScanToken(line, token);
    const unsigned char* const line_end = FindLineEnd(token.End);
    if (*line_end != '\n') {
      // Blanks, or a token of fewer than 64 bytes, that run up to the end of
      // the buffer: the next block is read here, as ReadNumber would read it
      // next, behind the token's start.  Any other line that does not end
      // in the buffer is left to ReadNumber and SkipLine.
      if (token.End != end || token.End - line == kTokenCapacity) break;
      if (!RefillKeeping(stream, static_cast<std::int32_t>(line - buffer), true)) return;
      line = buffer + stream.Position;
      end = buffer + stream.End;
      continue;
    }
    const NumberScan& number = token.Number;
    const bool is_number = token.IsNumber();
    if (is_number && (number.Negative() || number.Scale > kUncheckedScaleLimit)) break;
    line = line_end + 1;
    if (is_number && !take(NumberValue(number))) break;
  }
  stream.Position = static_cast<std::int32_t>(line - buffer);
}
