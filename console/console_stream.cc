/*
 * Holds the two console streams; a reset replaces both, dropping bytes still in their buffers.
 */
#include "console/console_stream.h"

TConsoleStream ConsoleInput(platform::HostPlatform());
TConsoleStream ConsoleOutput(platform::HostPlatform());

void ResetConsoleStreams() {
  ConsoleInput = TConsoleStream(platform::HostPlatform());
  ConsoleOutput = TConsoleStream(platform::HostPlatform());
}
