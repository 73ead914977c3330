#include "console/console_input.h"

#include "console/io_status.h"

std::int32_t OpenForInput(TConsoleStream& stream) {
  platform::Platform& host = *stream.Platform;
  const platform::Handle handle = host.GetStdHandle(platform::StdHandle::kInput);
  if (handle == platform::kInvalidHandle) return kIoInputNotOpen;
  stream.State = TStreamState::kInput;
  stream.Handle = handle;
  stream.ReadsDescriptor = host.ReadsDescriptor(handle);
  stream.Taken = host.TakenCount(handle);
  return 0;
}

TRead ReadOn(TConsoleStream& stream, const unsigned char* stop) {
  unsigned char* const buffer = stream.Buffer();
  if (TakeHeldBlock(stream, stop)) return {TOnward::kMore, 0};
  if (stop != buffer + stream.End) return {TOnward::kEnd, 0};
  const std::int32_t kept = stream.End - stream.Position;
  if (kept > 0) {
    // The last 64 bytes, the kept ones at their end, move in one piece of
    // that size (they overlap their new place when fewer than 64 bytes are
    // valid).
    unsigned char last[kTokenCapacity];
    __builtin_memcpy(last, buffer + stream.End - kTokenCapacity, sizeof last);
    __builtin_memcpy(buffer - kTokenCapacity, last, sizeof last);
  }
  stream.EmptyBuffer();
  std::int32_t error = stream.State == TStreamState::kInput ? 0 : OpenForInput(stream);
  if (error != 0) return {TOnward::kFailed, error};
  std::int32_t delivered = 0;
  if (stream.Taken != nullptr) {
    error = stream.Platform->ReadAhead(stream.Handle, buffer, kStreamBufferSize, kAheadCapacity,
                                       &delivered);
  } else {
    error = stream.Platform->Read(stream.Handle, stream.ReadsDescriptor, buffer, kStreamBufferSize,
                                  &delivered);
  }
  if (error != 0 && error != platform::kErrorBrokenPipe) return {TOnward::kFailed, error};
  stream.Position = -kept;
  if (error != 0 || delivered == 0) {
    // Nothing delivered, or a broken pipe: the 0x1A byte already in place
    // is the block.
    stream.End = 1;
    stream.Filled = 1;
    buffer[1] = kEndOfInputByte;
    return {TOnward::kMore, 0};
  }
  // The first block is taken as a block the buffer holds: the blocks read
  // ahead with it wait behind the 0x1A byte.
  stream.Filled = delivered;
  stream.Hidden = buffer[0];
  TakeHeldBlock(stream, buffer);
  return {TOnward::kMore, 0};
}

TRead TakeBlanks(TConsoleStream& stream) {
  for (;;) {
    const unsigned char* const buffer = stream.Buffer();
    const unsigned char* const next = SkipBlanksFrom(buffer + stream.Position);
    stream.Position = static_cast<std::int32_t>(next - buffer);
    if (*next != kEndOfInputByte) return {};
    if (const TRead read = ReadOn(stream, next); read.Onward != TOnward::kMore) return read;
  }
}

TTokenRead TakeTokenAcrossBlocks(TConsoleStream& stream, const unsigned char* cut) {
  TTokenRead taken;
  TRead& read = taken.Read;
  if (cut == nullptr) {
    read = TakeBlanks(stream);
  } else {
    read = ReadOn(stream, cut);
    // The input ends right after the token: the token is whole.
    if (read.Onward == TOnward::kEnd) read = {};
  }
  if (read.Onward == TOnward::kMore) read = TakeToken(stream, taken.Token);
  return taken;
}

Extended ReadNumber(TConsoleStream& stream) {
  const TTokenRead taken = TakeTokenAcrossBlocks(stream, nullptr);
  if (taken.Read.Onward == TOnward::kFailed) IoStatus = taken.Read.Code;
  if (taken.Read.Onward != TOnward::kMore) return 0;
  const TToken& token = taken.Token;
  stream.Position = static_cast<std::int32_t>(token.End - stream.Buffer());
  if (token.IsNumber) return TextToReal(token.Number);
  IoStatus = kIoInvalidNumber;
  return DigitsValue(token.Number);
}

void SkipLine(TConsoleStream& stream) {
  for (;;) {
    const unsigned char* const end = FindLineEnd(stream.Buffer() + stream.Position);
    if (TakeLineEnd(stream, end)) return;
    const TRead read = ReadOn(stream, end);
    if (read.Onward == TOnward::kFailed) IoStatus = read.Code;
    if (read.Onward != TOnward::kMore) return;
  }
}

void CloseInput(TConsoleStream& stream) {
  if (stream.State != TStreamState::kInput) return;
  // A later step opens the stream again and reads a new block.
  stream.State = TStreamState::kClosed;
  stream.EmptyBuffer();
  // A handle read ahead must be left where the stream's reads leave it:
  // when that fails, the run has failed.
  if (const std::int32_t error = stream.Platform->FinishReading(stream.Handle); error != 0) {
    IoStatus = error;
  }
}
