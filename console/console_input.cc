#include "console/console_input.h"

#include <bit>
#include <cstdint>

#include "console/io_status.h"
#include "console/text_to_real.h"

bool OpenForInput(TConsoleStream& stream) {
  stream.State = TStreamState::kInput;
  stream.Position = 0;
  stream.End = 0;
  const platform::Handle handle = stream.Platform->GetStdHandle(platform::StdHandle::kInput);
  if (handle == platform::kInvalidHandle) {
    stream.State = TStreamState::kClosed;
    IoStatus = kIoInputNotOpen;
    return false;
  }
  stream.Handle = handle;
  return true;
}

namespace {

constexpr int kEndOfInput = -1;

// One byte (0x00 to 0xFF), or kEndOfInput.  A 0x1A byte is never taken.
inline int NextByte(TConsoleStream& stream) {
  if (stream.Position >= stream.End || stream.State != TStreamState::kInput) {
    if (!Refill(stream)) return kEndOfInput;
  }
  const unsigned char byte = stream.Buffer[stream.Position];
  if (byte == kEndOfInputByte) return kEndOfInput;
  ++stream.Position;
  return byte;
}

}  // namespace

std::int32_t RunEnd(const unsigned char* buffer, std::int32_t at, std::int32_t limit) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    for (; at < limit && at + 8 <= kStreamBufferSize; at += 8) {
      std::uint64_t word;
      __builtin_memcpy(&word, buffer + at, sizeof word);
      // The high bit of the first byte of 0x20 or below is exact; bytes
      // above it may be marked too, and are not looked at.
      const std::uint64_t blanks = (word - kOnes * 0x21) & ~word & (kOnes * 0x80);
      if (blanks != 0) {
        at += std::countr_zero(blanks) / 8;
        return at < limit ? at : limit;
      }
    }
    if (at >= limit) return limit;
  }
  while (at < limit && buffer[at] > 0x20) ++at;
  return at;
}

namespace {

// Whether a token's bytes are text that a number can be made of.  With code
// pages the token is read as text of the ANSI code page, and a character
// outside ASCII makes it invalid; without them every byte is taken as it
// is, and the number syntax alone decides.
inline bool TokenIsText([[maybe_unused]] const char* bytes, [[maybe_unused]] std::int32_t count) {
#if MEAN_CODE_PAGES
  return platform::TokenIsAscii(bytes, count);
#else
  return true;
#endif
}

// Copies a run of at most kTokenCapacity bytes as a whole piece of that
// size, a few moves in line: the stream's buffer and the token have room
// for the bytes past the run.  The library's copy would add a page of code
// to every block's path.
inline void CopyRun(char* to, const unsigned char* from) {
  __builtin_memcpy(to, from, kTokenCapacity);
}

// Steps back over the byte just taken.
inline void PutBack(TConsoleStream& stream) { --stream.Position; }

// True at the end of the input; false when a token byte is waiting.
bool SkipBlanks(TConsoleStream& stream) {
  for (;;) {
    const int byte = NextByte(stream);
    if (byte == kEndOfInput) return true;
    if (byte > 0x20) {
      PutBack(stream);
      return false;
    }
  }
}

}  // namespace

// Collects the token across refills of the buffer.  Hot: it runs for every
// block of input, and its code is kept with the reading loop's.
__attribute__((hot)) Extended ReadNumberSlowly(TConsoleStream& stream) {
  stream.NoToken = false;
  if (SkipBlanks(stream)) {
    stream.NoToken = true;
    return 0;
  }
  char token[2 * kTokenCapacity];
  std::int32_t length = 0;
  while (length < kTokenCapacity) {
    if (stream.Position >= stream.End && !Refill(stream)) break;
    // Token bytes are taken from the buffer a run at a time.  A blank or a
    // 0x1A byte ends the token and stays where it is.
    const unsigned char* const buffer = stream.Buffer;
    const std::int32_t at = stream.Position;
    const std::int32_t end = stream.End;
    const std::int32_t limit =
        end - at > kTokenCapacity - length ? at + kTokenCapacity - length : end;
    const std::int32_t stop = RunEnd(buffer, at, limit);
    // The run is at most 64 bytes: one copy of that size takes it whole.
    CopyRun(token + length, buffer + at);
    length += stop - at;
    stream.Position = stop;
    if (stop < end) break;
  }
  // A token that ReadNumber settles in the buffer is made of the number's
  // own characters only, which are ASCII in every code page; any other
  // token comes here.
  const bool text = TokenIsText(token, length);
  const NumberScan scan = ScanNumber(token, token + length);
  if (scan.Complete && scan.Stop == token + length && text) return NumberValue(scan);
  IoStatus = kIoInvalidNumber;
  return scan.Digits;
}

__attribute__((hot)) void SkipLineSlowly(TConsoleStream& stream) {
  if (stream.State == TStreamState::kInput) {
    const unsigned char* buffer = stream.Buffer;
    for (std::int32_t at = stream.Position; at < stream.End; ++at) {
      if (buffer[at] == '\n') {
        stream.Position = at + 1;
        return;
      }
      if (buffer[at] == kEndOfInputByte) {
        stream.Position = at;
        return;
      }
    }
    stream.Position = stream.End;
  }
  for (;;) {
    const int byte = NextByte(stream);
    if (byte == '\n' || byte == kEndOfInput) return;
  }
}

void CloseInput(TConsoleStream& stream) {
  if (stream.State == TStreamState::kInput) stream.State = TStreamState::kClosed;
}
