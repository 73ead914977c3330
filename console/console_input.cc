#include "console/console_input.h"

#include "console/io_status.h"

std::int32_t OpenForInput(TConsoleStream& stream) {
  platform::Platform& host = *stream.Platform;
  const platform::Handle handle = host.GetStdHandle(platform::StdHandle::kInput);
  if (handle == platform::kInvalidHandle) return kIoInputNotOpen;
  stream.State = TStreamState::kInput;
  stream.Handle = handle;
  stream.ReadsInLine = host.ReadsInLine(handle);
  return 0;
}

void CloseInput(TConsoleStream& stream) {
  if (stream.State != TStreamState::kInput) return;
  // A later step opens the stream again and reads a new block.
  stream.State = TStreamState::kClosed;
  stream.FailedAhead = 0;
  stream.EmptyBuffer();
  // A handle read ahead must be left where the stream's reads leave it:
  // when that fails, the run has failed.
  if (const std::int32_t error = stream.Platform->FinishReading(stream.Handle); error != 0) {
    IoStatus = error;
  }
}
