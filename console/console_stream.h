// TConsoleStream: a buffered text stream over one standard handle.  It opens
// itself on first use and holds its buffer inside itself.  Its line style is
// always CR LF: on input a 0x1A byte marks the end of the input, on output
// EndLine writes CR LF (console_output.cc).  ConsoleInput reads standard
// input, ConsoleOutput writes standard output.
//
// On input the stream takes blocks of 128 bytes from the system; the reader
// (console_input.h) scans them, and the stream's accessor, AtBound, alone
// knows where the valid bytes end and whether the input goes on there.
#pragma once

#include <atomic>
#include <cstdint>

#include "console/scan_bytes.h"
#include "platform/platform.h"

inline constexpr std::int32_t kStreamBufferSize = 128;
// Room for the blocks of kStreamBufferSize bytes that a handle read ahead
// hands over at once (platform::Platform::ReadAhead).
inline constexpr std::int32_t kAheadCapacity = 32 * kStreamBufferSize;

enum class TStreamState { kClosed, kInput, kOutput };

// On input the stream keeps these invariants, which every scan relies on:
// - The valid bytes are those from Position up to End, and the bound byte,
//   0x1A, stands at End: a scan stops there, or at a 0x1A byte of the input
//   before it, where the input has ended.
// - A token that End cut short is carried over whole: its start, fewer than
//   64 bytes, moves right before index 0 and the next block is read behind
//   it, so Position is negative while it lies there.
// - From a handle read ahead, Bytes holds up to 32 blocks at once, up to
//   Filled; only those up to End are taken so far.  The bound byte at End
//   then covers the next block's first byte, which Covered keeps.
struct TConsoleStream {
  explicit TConsoleStream(platform::Platform& host) : Platform(&host) {}

  // Input: no valid byte; the bound byte stands at index 0.
  void EmptyBuffer() {
    Position = 0;
    End = 0;
    Filled = 0;
    Bytes.PlaceBound(0);
  }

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
  // Input: the end of the valid bytes.  Output: the bytes not yet handed
  // over, from index 0 on.
  std::int32_t End = 0;
  // Input: the bytes in the buffer, those of the blocks read ahead and not
  // yet taken included.
  std::int32_t Filled = 0;
  // Input, while End < Filled: the byte under the bound byte at End.
  unsigned char Covered = 0;
  // Input: the bytes at the start of the next block read that the stream
  // has taken already, where it goes on inside a block (ResumeAt).
  std::int32_t Skip = 0;
  // Input: the count of the bytes taken from a handle read ahead, or null.
  std::atomic<std::int64_t>* Taken = nullptr;
  // The buffer: a block of 128 bytes, or the blocks read ahead at once.
  TPaddedBytes<kAheadCapacity> Bytes;
};

extern TConsoleStream ConsoleInput;
extern TConsoleStream ConsoleOutput;

// Marks both console streams closed, so that each opens on its first use.
void ResetConsoleStreams();

// What follows the bound byte at which a scan stopped.
enum class TOnward : std::uint8_t {
  kMore,    // the next block is in: the scan goes on from Position
  kEnd,     // the input ends there
  kFailed,  // the read of the next block failed, with its code
};

struct TRead {
  TOnward Onward = TOnward::kMore;
  std::int32_t Code = 0;
};

// Reads the next block into the stream, behind the bytes from Position on
// (fewer than 64), which move right before index 0, Position with them;
// opens the stream first when it is not open.  A handle read ahead hands
// over up to 32 blocks in that read, and only the first is taken.  At the
// end of the input (nothing delivered, or a broken pipe) the block is one
// 0x1A byte, which is never taken, so the end stays.  A read or an opening
// that fails leaves the buffer empty, the bytes from Position on dropped
// with it (kFailed, with its code), and the next scan reads again.
TRead ReadBlock(TConsoleStream& stream);

// Takes the next block that the stream holds read ahead: the covered byte
// comes back, and the bound byte moves to the block's end.  The accessor's
// own step, which ReadBlock takes for the first block it reads.
inline void TakeHeldBlock(TConsoleStream& stream) {
  stream.Bytes.Data()[stream.End] = stream.Covered;
  const std::int32_t next = stream.Filled - stream.End > kStreamBufferSize
                                ? stream.End + kStreamBufferSize
                                : stream.Filled;
  if (stream.Taken != nullptr) {
    stream.Taken->store(stream.Taken->load(std::memory_order_relaxed) + (next - stream.End),
                        std::memory_order_relaxed);
  }
  stream.End = next;
  stream.Covered = stream.Bytes.PlaceBound(next);
}

// The stream's accessor: what stands at the bound byte where a scan
// stopped, `stop`, with Position on the first byte that the scan must see
// again (the start of a token that End may have cut short, or the stop
// itself).  A 0x1A byte before End is in the input: the input has ended
// there (kEnd), and the byte stays, never taken.  At End the input may go
// on: the next block is taken where the stream holds it already, here in
// line (7 instructions a line fewer on the short lines, bench/run.sh (c)),
// or else read (ReadBlock).
inline TRead AtBound(TConsoleStream& stream, TScanPointer stop) {
  if (stop != stream.Bytes.At(stream.End)) return {TOnward::kEnd, 0};
  if (stream.End < stream.Filled) {
    TakeHeldBlock(stream);
    return {};
  }
  return ReadBlock(stream);
}

// Opens the input stream on standard input.  Returns 0, or the code 104
// when there is none.
std::int32_t OpenForInput(TConsoleStream& stream);

// A stream over a handle read ahead goes on from byte `at` of its input, as
// if its own reads had taken every byte before it: its next read is that of
// the block that holds `at`, and Position stands on `at` then.
void ResumeAt(TConsoleStream& stream, std::int64_t at);
