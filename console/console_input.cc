#include "console/console_input.h"

#include "console/io_status.h"

bool OpenForInput(TConsoleStream& stream) {
  platform::Platform& host = *stream.Platform;
  const platform::Handle handle = host.GetStdHandle(platform::StdHandle::kInput);
  if (handle == platform::kInvalidHandle) {
    IoStatus = kIoInputNotOpen;
    return false;
  }
  stream.State = TStreamState::kInput;
  stream.Handle = handle;
  stream.ReadsInLine = host.ReadsInLine(handle);
  return true;
}

void CloseInput(TConsoleStream& stream) {
  if (stream.State != TStreamState::kInput) return;
  // A later step opens the stream again and reads a new block.
  stream.State = TStreamState::kClosed;
  stream.FailedAhead = false;
  stream.Position = 0;
  stream.End = 0;
  stream.Buffer()[0] = kEndOfInputByte;
}
