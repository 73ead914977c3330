#include "console/console_stream.h"

#include "core/failures.h"

TConsoleStream ConsoleInput(platform::HostPlatform());
TConsoleStream ConsoleOutput(platform::HostPlatform());

void ResetConsoleStreams() {
  ConsoleInput = TConsoleStream(platform::HostPlatform());
  ConsoleOutput = TConsoleStream(platform::HostPlatform());
}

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

void ResumeAt(TConsoleStream& stream, std::int64_t at) {
  const std::int64_t block = at / kStreamBufferSize * kStreamBufferSize;
  stream.Platform->ResumeAt(stream.Handle, block);
  stream.EmptyBuffer();
  stream.Skip = static_cast<std::int32_t>(at - block);
}

TRead ReadBlock(TConsoleStream& stream) {
  const std::int32_t kept = stream.End - stream.Position;
  if (kept > 0) stream.Bytes.CarryOver(stream.End);
  stream.EmptyBuffer();
  std::int32_t error = stream.State == TStreamState::kInput ? 0 : OpenForInput(stream);
  if (error != 0) return {TOnward::kFailed, error};
  unsigned char* const buffer = stream.Bytes.Data();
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
    // Nothing delivered, or a broken pipe: the block is one 0x1A byte,
    // before End.
    stream.Skip = 0;
    stream.Bytes.PlaceBound(0);
    stream.End = 1;
    stream.Filled = 1;
    stream.Bytes.PlaceBound(1);
    return {};
  }
  // The first block is taken as a block the stream holds: the blocks read
  // ahead with it wait behind the bound byte.
  stream.Filled = delivered;
  stream.Covered = stream.Bytes.PlaceBound(0);
  TakeHeldBlock(stream);
  if (stream.Skip != 0) {
    // Nothing is kept before a block that the stream goes on inside.
    stream.Position = stream.Skip < stream.End ? stream.Skip : stream.End;
    stream.Skip = 0;
  }
  return {};
}
