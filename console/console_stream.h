// TConsoleStream: a buffered text stream over one standard handle.  It opens
// itself on first use and holds its 128-byte buffer inside itself.  Its line
// style is always CR LF: on input a 0x1A byte marks the end of the input
// (console_input.h), on output EndLine writes CR LF (console_output.cc).
// ConsoleInput reads standard input, ConsoleOutput writes standard output.
#pragma once

#include <atomic>
#include <cstdint>

#include "console/text_to_real.h"
#include "platform/platform.h"

inline constexpr std::int32_t kStreamBufferSize = 128;
// Room for the pieces of kStreamBufferSize bytes that a handle read ahead
// hands over at once (platform::Platform::ReadAhead).
inline constexpr std::int32_t kAheadCapacity = 32 * kStreamBufferSize;
inline constexpr unsigned char kEndOfInputByte = 0x1A;

enum class TStreamState { kClosed, kInput, kOutput };

// The input side keeps these invariants, which every reading step relies on
// (console_input.h):
// - The valid bytes are Buffer()[Position] up to Buffer()[End], and the byte
//   right after them, Buffer()[End], is always 0x1A.  It ends a token, a run
//   of blanks and the rest of a line alike, so no scan tests a bound: each
//   stops at the first 0x1A, and only the stream's accessor (ReadOn) asks
//   whether it stood at End (the buffer is used up) or before it (the input
//   has ended there).
// - A token that the end of the buffer cut short is kept whole: its start,
//   fewer than 64 bytes, is moved right before the buffer and the next block
//   read behind it, so Position is negative while it lies there.  So a token,
//   when it is read, lies whole in Bytes, followed by a byte that ends it.
// - From a handle read ahead, the buffer holds up to 32 blocks of 128 bytes
//   at once, up to Filled; only the one up to End is taken so far.  The
//   0x1A byte at End then stands on the next block's first byte, kept in
//   Hidden, and taking the next block (TakeHeldBlock) puts it back.
struct TConsoleStream {
  explicit TConsoleStream(platform::Platform& host) : Platform(&host) { EmptyBuffer(); }

  // Input: no valid byte; the 0x1A byte that follows the valid bytes stands
  // first.
  void EmptyBuffer() {
    Position = 0;
    End = 0;
    Filled = 0;
    Buffer()[0] = kEndOfInputByte;
  }

  // The 128-byte buffer.
  unsigned char* Buffer() { return Bytes + kTokenCapacity; }
  const unsigned char* Buffer() const { return Bytes + kTokenCapacity; }

  platform::Platform* Platform;
  platform::Handle Handle = platform::kInvalidHandle;
  TStreamState State = TStreamState::kClosed;
  // Input: the handle is a descriptor that the stream reads itself, with
  // the system's read (platform::Platform::ReadsDescriptor).
  bool ReadsDescriptor = false;
  // Output: the pending bytes are handed over at every line end (a character
  // device).
  bool LineEndWriteOut = false;
  // Input: the next byte not yet taken.  Output: unused.
  std::int32_t Position = 0;
  // Input: the number of valid bytes.  Output: the bytes not yet handed over.
  std::int32_t End = 0;
  // Input: the bytes in the buffer, those of the blocks read ahead and not
  // yet taken included.
  std::int32_t Filled = 0;
  // Input, while End < Filled: the byte under the 0x1A byte at End.
  unsigned char Hidden = 0;
  // Input: the count of the bytes taken from a handle read ahead, or null.
  std::atomic<std::int64_t>* Taken = nullptr;
  // Room before the buffer for the start of a cut token, and after it for
  // the 0x1A byte that follows the valid bytes and the slack of a word
  // loaded at a token (text_to_real.h).
  unsigned char Bytes[kTokenCapacity + kAheadCapacity + 1 + number_scan::kWordSlack] = {};
};
// A word loaded at the 0x1A byte after a full buffer must stay inside
// Bytes.  The sanitizer build cannot see a load that passes Bytes by up to
// seven bytes: the stream's own tail padding holds them.  So it is checked
// here.
static_assert(sizeof TConsoleStream::Bytes - (kTokenCapacity + kAheadCapacity + 1) >=
                  number_scan::kWordSlack,
              "the stream's bytes hold the slack of a word loaded at a token");

// Adds a block taken from a handle read ahead to the backend's count.
inline void CountTaken(TConsoleStream& stream, std::int32_t bytes) {
  if (stream.Taken == nullptr) return;
  stream.Taken->store(stream.Taken->load(std::memory_order_relaxed) + bytes,
                      std::memory_order_relaxed);
}

// The first answer of the stream's accessor (ReadOn), made in line: a scan
// that stopped at `stop`, a 0x1A byte, goes on at once when it stood at End
// and the buffer holds the next block already.  That block is taken (true):
// the byte under the 0x1A byte is put back, and the 0x1A byte moves to the
// block's end.
inline bool TakeHeldBlock(TConsoleStream& stream, const unsigned char* stop) {
  unsigned char* const buffer = stream.Buffer();
  if (stop != buffer + stream.End || stream.End == stream.Filled) return false;
  buffer[stream.End] = stream.Hidden;
  const std::int32_t next = stream.Filled - stream.End > kStreamBufferSize
                                ? stream.End + kStreamBufferSize
                                : stream.Filled;
  CountTaken(stream, next - stream.End);
  stream.End = next;
  stream.Hidden = buffer[next];
  buffer[next] = kEndOfInputByte;
  return true;
}

extern TConsoleStream ConsoleInput;
extern TConsoleStream ConsoleOutput;

// Marks both console streams closed, so that each opens on its first use.
void ResetConsoleStreams();
