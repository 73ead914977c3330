// The input side of the console dialogue: reading one number token at a
// time from ConsoleInput, and skipping the rest of a line.
#pragma once

#include "console/console_stream.h"
#include "core/real.h"

// Skips blank bytes (0x00 to 0x20, line ends included) and reads one token
// of up to 64 bytes as a number.  An invalid token sets IoStatus to 106; a
// failed read or opening leaves its code there.  At the end of the input it
// returns +0 and sets the stream's NoToken.  Raises EOverflow for a number
// beyond the Extended range.
Extended ReadNumber(TConsoleStream& stream);

// Discards the rest of the current line, its LF included.  Returns at once
// at the end of the input.
void SkipLine(TConsoleStream& stream);

// Closes the input stream at the end of the run.  The handle stays open.
void CloseInput(TConsoleStream& stream);
