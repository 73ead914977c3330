/*
 * Formats texts, integers and reals into bytes and gathers them in the stream's 128-byte buffer.
 * Every writer ends in PutBytes, which opens the stream on first use and hands the buffer over
 * when it fills. EndLine also hands it over on a character device; elsewhere a partly filled
 * buffer waits for FlushOutput or CloseStream. Failures go to IoStatus, which no function here
 * clears, so callers can check once after several writes.
 */
#include "console/console_output.h"

#include <cstring>

#include "console/format_fixed.h"
#include "console/io_status.h"
#include "core/texts.h"

namespace {

constexpr char kSpaces[] =
    "                                                                ";  // 64
constexpr std::int32_t kSpacePiece = 64;

// On failure the state returns to kClosed, so the next PutBytes tries to open again.
bool OpenForOutput(TConsoleStream& stream) {
  stream.State = TStreamState::kOutput;
  stream.End = 0;
  stream.LineEndWriteOut = false;
  platform::Platform& host = *stream.Platform;
  const platform::Handle handle = host.GetStdHandle(platform::StdHandle::kOutput);
  bool opened = handle != platform::kInvalidHandle;
  if (opened) {
    stream.Handle = handle;
    switch (host.GetFileType(handle)) {
      case platform::FileType::kUnknown:
        host.CloseHandle(handle);
        opened = false;
        break;
      case platform::FileType::kChar:
        // On a terminal each line goes out at its end, so a prompt is visible before the program
        // waits for input.
        stream.LineEndWriteOut = true;
        break;
      default:
        break;
    }
  }
  if (!opened) {
    stream.State = TStreamState::kClosed;
    IoStatus = kIoOutputNotOpen;
  }
  return opened;
}

// Hands the pending bytes over in one request and empties the buffer, even
// when the request fails.  Returns 0 or the system's error code.
std::int32_t WriteOutBuffer(TConsoleStream& stream) {
  if (stream.End == 0) return 0;
  const std::int32_t count = stream.End;
  stream.End = 0;
  return stream.Platform->WriteFile(stream.Handle, stream.Bytes.Data(), count);
}

// Hands the pending bytes over when the stream is open for output.
void WriteOutIfOpen(TConsoleStream& stream) {
  // A stream that never opened has nothing pending, so flushing or closing it neither opens it nor
  // sets a code.
  if (stream.State != TStreamState::kOutput) return;
  const std::int32_t error = WriteOutBuffer(stream);
  if (error != 0) IoStatus = error;
}

}  // namespace

// Between calls End stays below 128, because a buffer that becomes exactly full is written at
// once. With End at 120 and 20 bytes to add, 8 fill the buffer and go out, then 12 land at index
// 0. After a failed write the remaining bytes are dropped.
void PutBytes(TConsoleStream& stream, const char* bytes, std::int32_t count) {
  if (stream.State != TStreamState::kOutput && !OpenForOutput(stream)) return;
  for (;;) {
    const std::int32_t room = kStreamBufferSize - stream.End;
    if (count < room) {
      std::memcpy(stream.Bytes.Data() + stream.End, bytes, static_cast<std::size_t>(count));
      stream.End += count;
      return;
    }
    std::memcpy(stream.Bytes.Data() + stream.End, bytes, static_cast<std::size_t>(room));
    stream.End = kStreamBufferSize;
    const std::int32_t error = WriteOutBuffer(stream);
    if (error != 0) {
      IoStatus = error;
      return;
    }
    bytes += room;
    count -= room;
  }
}

void PutSpaces(TConsoleStream& stream, std::int32_t count) {
  // Strictly greater, so the last piece holds 1 to 64 spaces: 70 goes out as 64 and 6. Zero or a
  // negative count writes nothing.
  while (count > kSpacePiece) {
    PutBytes(stream, kSpaces, kSpacePiece);
    count -= kSpacePiece;
    if (IoStatus != 0) return;
  }
  if (count > 0) PutBytes(stream, kSpaces, count);
}

void WriteText(TConsoleStream& stream, std::string_view text) {
#if MEAN_CODE_PAGES
  // The text's bytes in the ANSI code page, piece by piece.
  constexpr std::size_t kPiece = 64;
  char bytes[kPiece * 4];
  // The loop would skip an empty text; this call still opens the stream, as the other branch does.
  if (text.empty()) PutBytes(stream, "", 0);
  while (!text.empty()) {
    const std::size_t piece = text.size() < kPiece ? text.size() : kPiece;
    const int count = platform::TextToAnsi(text.data(), static_cast<int>(piece), bytes,
                                           static_cast<int>(sizeof bytes));
    PutBytes(stream, bytes, count);
    text.remove_prefix(piece);
  }
#else
  // Every text the program writes is ASCII: its bytes are its characters.
  PutBytes(stream, text.data(), static_cast<std::int32_t>(text.size()));
#endif
}

void WriteInteger(TConsoleStream& stream, std::int32_t value) {
  // Ten digits and a sign, the length of -2147483648.
  char digits[11];
  std::int32_t n = sizeof digits;
  // The magnitude as unsigned 32 bits: -2147483648 has one.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Digits come lowest first, so they fill the array from its end: -45 puts '5' at 10, '4' at 9
  // and '-' at 8. The body runs once even for 0, which gives "0".
  do {
    digits[--n] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--n] = '-';
  PutBytes(stream, digits + n, static_cast<std::int32_t>(sizeof digits) - n);
}

void WriteFixed(TConsoleStream& stream, Extended value, std::int32_t width, std::int32_t decimals) {
  const FixedText text = FormatFixed(value, width, decimals);
  if (width > text.Length) PutSpaces(stream, width - text.Length);
  PutBytes(stream, text.Text, text.Length);
}

void EndLine(TConsoleStream& stream) {
  PutBytes(stream, kLineEnd, kLineEndLength);
  // Goes through the state check because PutBytes may have failed to open the stream.
  if (stream.LineEndWriteOut) WriteOutIfOpen(stream);
}

void FlushOutput(TConsoleStream& stream) { WriteOutIfOpen(stream); }

// The stream stays in its output state with an empty buffer, so a second call writes nothing.
void CloseStream(TConsoleStream& stream) { WriteOutIfOpen(stream); }
