#include "console/console_input.h"

#include "console/io_status.h"

void SkipLine(TConsoleStream& stream) {
  for (;;) {
    const TScanPointer end = FindLineEnd(stream.Bytes.At(stream.Position));
    bool ended = false;
    TakeLineEnd(stream, end, ended);
    if (ended) return;
    const TRead read = AtBound(stream, end);
    if (read.Onward == TOnward::kFailed) IoStatus = read.Code;
    if (read.Onward != TOnward::kMore) return;
  }
}

void CloseInput(TConsoleStream& stream) {
  if (stream.State != TStreamState::kInput) return;
  // A later step opens the stream again and reads a new block.
  stream.State = TStreamState::kClosed;
  stream.EmptyBuffer();
  stream.Skip = 0;
  // A handle read ahead must be left where the stream's reads leave it:
  // when that fails, the run has failed.
  if (const std::int32_t error = stream.Platform->FinishReading(stream.Handle); error != 0) {
    IoStatus = error;
  }
}
