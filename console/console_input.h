// The input side of the console dialogue: reading one number token at a
// time from ConsoleInput, and skipping the rest of a line.
#pragma once

#include "console/console_stream.h"
#include "console/io_status.h"
#include "console/plain_line.h"
#include "console/text_to_real.h"
#include "core/real.h"

// Skips blank bytes (0x00 to 0x20, line ends included) and reads one token
// of up to 64 bytes as a number.  An invalid token sets IoStatus to 106; a
// failed read or opening leaves its code there.  At the end of the input it
// returns +0 and sets the stream's NoToken.  Raises EOverflow for a number
// beyond the Extended range.
inline Extended ReadNumber(TConsoleStream& stream);

// Discards the rest of the current line, its LF included.  Returns at once
// at the end of the input.
inline void SkipLine(TConsoleStream& stream);

// Reads the lines that ScanPlainLine settles (plain_line.h) while they lie
// whole in the buffer, one after another, and hands the number of each line
// that counts to take, which returns whether to go on.  The stream ends up
// past the last line taken, just as ReadNumber and SkipLine leave it; the
// line it stops at is left to them, at most its leading spaces taken (and
// its start kept before the next block, see RefillKeeping).
template <typename Take>
inline void ReadPlainLines(TConsoleStream& stream, Take&& take);

// Opens the stream if need be and refills its empty buffer.  Returns false
// when no byte can be handed out this time.
inline bool Refill(TConsoleStream& stream);

// Refills the buffer under the line that starts at `start`, when all that
// is left of it there is the start of a token (fewer than 64 bytes, none of
// them a blank): those bytes are kept right before the new block, with the
// stream's position on the first of them.  Returns true when the read
// brought bytes.  Otherwise the stream is left as reading the token byte by
// byte leaves it: at the end of the input a 0x1A byte follows the kept
// bytes; a failed read sets IoStatus and ends the token as a blank would.
// Returns false at once, with nothing done, when more than the start of a
// token is left.
inline bool RefillKeeping(TConsoleStream& stream, std::int32_t start);

// Opens the input stream on standard input.  Returns false, with IoStatus
// set, when there is none.
bool OpenForInput(TConsoleStream& stream);

// The end of the run of token bytes (above 0x20) that starts at `at`, or
// `limit` when the run reaches it.  Where the machine allows, eight bytes
// are looked at in one step; bytes past the valid ones may be looked at, as
// long as they lie in the buffer, and the result never passes `limit`.
std::int32_t RunEnd(const unsigned char* buffer, std::int32_t at, std::int32_t limit);

// Closes the input stream at the end of the run.  The handle stays open.
void CloseInput(TConsoleStream& stream);

// ReadNumber and SkipLine byte by byte through the stream's refills, for
// every case that the buffer alone does not settle.
Extended ReadNumberSlowly(TConsoleStream& stream);
void SkipLineSlowly(TConsoleStream& stream);

// Both refills are made in line in the reading loops, so that no function
// returns between the read of a block and the reading of its lines (see
// Platform::Read).
__attribute__((always_inline)) inline bool Refill(TConsoleStream& stream) {
  if (stream.State != TStreamState::kInput && !OpenForInput(stream)) return false;
  stream.Position = 0;
  stream.End = 0;
  std::int32_t delivered = 0;
  const std::int32_t error =
      stream.Platform->Read(stream.Handle, stream.Buffer, kStreamBufferSize, &delivered);
  if (error != 0 && error != platform::kErrorBrokenPipe) {
    IoStatus = error;
    return false;
  }
  if (error != 0 || delivered == 0) {
    // The end of the input: a 0x1A byte that is never taken keeps it.
    stream.Buffer[0] = kEndOfInputByte;
    stream.End = 1;
    return false;
  }
  stream.End = delivered;
  return true;
}

__attribute__((always_inline)) inline bool RefillKeeping(TConsoleStream& stream,
                                                         std::int32_t start) {
  const std::int32_t kept = stream.End - start;
  if (kept >= kTokenCapacity || RunEnd(stream.Buffer, start, stream.End) != stream.End) {
    return false;
  }
  // The last 64 bytes, the kept ones at their end, are moved before the
  // buffer in one piece of that size, a few moves in line.  They overlap
  // their new place when fewer than 64 bytes are valid.
  static_assert(kTokenCapacity <= kStreamBufferCarry);
  unsigned char last[kStreamBufferCarry];
  __builtin_memcpy(last, stream.Buffer + stream.End - kStreamBufferCarry, sizeof last);
  __builtin_memcpy(stream.Buffer - kStreamBufferCarry, last, sizeof last);
  const bool refilled = Refill(stream);
  if (!refilled && stream.End == 0) {
    // A failed read.  It ends the token being read, and the step after it
    // reads again: a blank stands for it.  With no token begun, it ends the
    // line's reading before any token, as the end of the input does.
    stream.Buffer[0] = kept == 0 ? kEndOfInputByte : ' ';
    stream.End = 1;
  }
  stream.Position = -kept;
  return refilled;
}

// Most tokens lie in the buffer as a whole, with the blank after them: they
// are read right there, in one pass, and the stream ends up where reading
// byte by byte would leave it.  Everything else takes the slow way.
__attribute__((always_inline)) inline Extended ReadNumber(TConsoleStream& stream) {
  if (__builtin_expect(stream.State == TStreamState::kInput, 1)) {
    const unsigned char* const buffer = stream.Buffer;
    std::int32_t start = stream.Position;
    const std::int32_t end = stream.End;
    while (start < end && buffer[start] <= 0x20) {
      if (buffer[start] == kEndOfInputByte) break;
      ++start;
    }
    // The blanks are taken whatever follows them; a 0x1A byte stays.
    stream.Position = start;
    if (__builtin_expect(start < end && buffer[start] != kEndOfInputByte, 1)) {
      const std::int32_t limit = end - start > kTokenCapacity ? start + kTokenCapacity : end;
      const char* const text = reinterpret_cast<const char*>(buffer);
      const NumberScan scan = ScanNumber(text + start, text + limit);
      // The token ends at the first blank (or 0x1A), which stays in the
      // stream.
      std::int32_t stop = static_cast<std::int32_t>(scan.Stop - text);
      if (__builtin_expect(stop < limit && buffer[stop] <= 0x20, 1)) {
        stream.Position = stop;
        stream.NoToken = false;
        if (__builtin_expect(scan.Complete, 1)) return NumberValue(scan);
        IoStatus = kIoInvalidNumber;
        return scan.Digits;
      }
      // Bytes that do not fit the syntax: the token is invalid, and it is
      // settled here when its end lies in the buffer too.
      while (stop < limit && buffer[stop] > 0x20) ++stop;
      if (stop < limit) {
        stream.Position = stop;
        stream.NoToken = false;
        IoStatus = kIoInvalidNumber;
        return scan.Digits;
      }
    }
  }
  return ReadNumberSlowly(stream);
}

__attribute__((always_inline)) inline void SkipLine(TConsoleStream& stream) {
  // Most often the line end comes right after the number.
  const std::int32_t at = stream.Position;
  if (__builtin_expect(at < stream.End && stream.Buffer[at] == '\n', 1) &&
      stream.State == TStreamState::kInput) {
    stream.Position = at + 1;
    return;
  }
  SkipLineSlowly(stream);
}

template <typename Take>
__attribute__((always_inline)) inline void ReadPlainLines(TConsoleStream& stream, Take&& take) {
  if (__builtin_expect(stream.State != TStreamState::kInput, 0)) return;
  const unsigned char* const buffer = stream.Buffer;
  const unsigned char* end = buffer + stream.End;
  const unsigned char* line = buffer + stream.Position;
  // The byte after the valid ones ends every run of digits the scan makes.
  stream.Buffer[stream.End] = 0;
  // Whether a line was taken from an earlier block; one taken from this
  // block shows in where the block's reading stands.
  const unsigned char* first_line = line;
  bool taken = false;
  for (;;) {
    Extended value;
    const unsigned char* stop;
    const unsigned char* const next = ScanQuickLine(line, value, stop);
    if (__builtin_expect(next != nullptr, 1)) {
      line = next;
      if (!take(value)) break;
      continue;
    }
    const std::int32_t used =
        stop == end ? 0 : ScanPlainLine(line, static_cast<std::int32_t>(end - line), value);
    if (used > 0) {
      line += used;
      if (!take(value)) break;
      continue;
    }
    if (used < 0) {
      // A token that is no number: the line is dropped.
      line -= used;
      continue;
    }
    // The end of the buffer may have cut the line.  The general reader
    // would now read the next block too: it is read here, and the line
    // tried again.
    taken = taken || line != first_line;
    while (line < end && *line == ' ') ++line;
    stream.Position = static_cast<std::int32_t>(line - buffer);
    if (!RefillKeeping(stream, stream.Position)) {
      // The stream is left where the refill leaves it.
      if (taken) stream.NoToken = false;
      return;
    }
    line = buffer + stream.Position;
    first_line = line;
    end = buffer + stream.End;
    stream.Buffer[stream.End] = 0;
  }
  stream.Position = static_cast<std::int32_t>(line - buffer);
  if (taken || line != first_line) stream.NoToken = false;
}
