// TConsoleStream: a buffered text stream over one standard handle.  It opens
// itself on first use and holds its 128-byte buffer inside itself.  Its line
// style is always CR LF: on input a 0x1A byte marks the end of the input
// (console_input.cc), on output EndLine writes CR LF (console_output.cc).
// ConsoleInput reads standard input, ConsoleOutput writes standard output.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr std::int32_t kStreamBufferSize = 128;
// The most bytes a number token takes; the bytes after them start the next
// token.
inline constexpr std::int32_t kTokenCapacity = 64;
// Bytes after the buffer that are never filled: a token (at most 64 bytes)
// is copied out of it in one piece of 64, which may read past its end, and
// the reading of plain lines puts a 0 byte right after the valid bytes,
// which may be the first of these.
inline constexpr std::int32_t kStreamBufferSlack = 64;
// Bytes before the buffer: the start of a token that the end of the buffer
// cut is kept there, right before the next block, so the token lies whole.
inline constexpr std::int32_t kStreamBufferCarry = 64;
inline constexpr unsigned char kEndOfInputByte = 0x1A;

enum class TStreamState { kClosed, kInput, kOutput };

struct TConsoleStream {
  explicit TConsoleStream(platform::Platform& host) : Platform(&host) {}
  // Buffer points into the stream itself: a copy takes the state and the
  // bytes, and keeps its own Buffer.
  TConsoleStream(const TConsoleStream&) = delete;
  TConsoleStream& operator=(const TConsoleStream& other) {
    Platform = other.Platform;
    Handle = other.Handle;
    State = other.State;
    Position = other.Position;
    End = other.End;
    LineEndWriteOut = other.LineEndWriteOut;
    NoToken = other.NoToken;
    __builtin_memcpy(Bytes, other.Bytes, sizeof Bytes);
    return *this;
  }

  platform::Platform* Platform;
  platform::Handle Handle = platform::kInvalidHandle;
  TStreamState State = TStreamState::kClosed;
  // Input: the next byte not yet taken; below 0 while it lies among the
  // bytes kept before the buffer.  Output: unused.
  std::int32_t Position = 0;
  // Input: the number of valid bytes.  Output: the bytes not yet handed over.
  std::int32_t End = 0;
  // Output: the pending bytes are handed over at every line end (a character
  // device).
  bool LineEndWriteOut = false;
  // Input: the last ReadNumber met the end of the input, or a failed read,
  // before any byte of a token.
  bool NoToken = false;
  unsigned char Bytes[kStreamBufferCarry + kStreamBufferSize + kStreamBufferSlack] = {};
  // The 128-byte buffer within Bytes.
  unsigned char* const Buffer = Bytes + kStreamBufferCarry;
};

extern TConsoleStream ConsoleInput;
extern TConsoleStream ConsoleOutput;

// Marks both console streams closed, so that each opens on its first use.
void ResetConsoleStreams();
