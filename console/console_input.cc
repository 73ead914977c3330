#include "console/console_input.h"

#include "console/io_status.h"

void SkipLine(TConsoleStream& stream) {
  for (;;) {
    const TScanPointer end = FindLineEnd(stream.Bytes.At(stream.Position));
    stream.Position = stream.Bytes.IndexOf(end);
    if (*end == '\n') {
      ++stream.Position;
      return;
    }
    const TRead read = AtBound(stream, end);
    if (read.Onward == TOnward::kFailed) IoStatus = read.Code;
    if (read.Onward != TOnward::kMore) return;
  }
}

TLinePool* LineReader::StartPool(TConsoleStream& stream, const TPoolShape& shape) {
  // A stream that cannot open is left to the first line, which fails.
  if (stream.State != TStreamState::kClosed || OpenForInput(stream) != 0) return nullptr;
  return TLinePool::Start(stream, shape);
}

LineReader::TValues LineReader::NextValues(TLinePool* pool) {
  TValues values{};
  while (pool->NextChunk(values.First, values.Last)) {
    if (values.First != values.Last) return values;
  }
  return {nullptr, nullptr};
}

TRead LineReader::EndPool(TConsoleStream& stream, TLinePool* pool) {
  const std::int64_t at = pool->ResumeOffset();
  delete pool;
  return ResumeAt(stream, at);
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
