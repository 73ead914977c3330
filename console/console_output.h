// The output side of the console dialogue: writing texts, integers and reals
// to ConsoleOutput.  Trouble with the stream or the device leaves a code in
// IoStatus; nothing here raises.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_stream.h"
#include "core/real.h"

// Appends the text's bytes (the program's texts are ASCII).
void WriteText(TConsoleStream& stream, std::string_view text);
// Appends the integer in decimal, in minimal width.
void WriteInteger(TConsoleStream& stream, std::int32_t value);
// Appends FormatFixed(value, width, decimals), with spaces in front up to the
// width when the width passes the formatter's limit.
void WriteFixed(TConsoleStream& stream, Extended value, std::int32_t width, std::int32_t decimals);
// Appends CR LF; on a character device hands the pending bytes over.
void EndLine(TConsoleStream& stream);
// Hands the pending bytes over now, whatever the device.
void FlushOutput(TConsoleStream& stream);
// At the end of the run: hands the pending bytes over; the handle stays
// open.
void CloseStream(TConsoleStream& stream);

// Appends bytes, handing the buffer over each time it becomes full.
void PutBytes(TConsoleStream& stream, const char* bytes, std::int32_t count);
// Appends spaces in pieces of at most 64; stops early while a code is
// pending.
void PutSpaces(TConsoleStream& stream, std::int32_t count);
