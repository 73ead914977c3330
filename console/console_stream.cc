#include "console/console_stream.h"

TConsoleStream ConsoleInput(platform::SystemPlatform());
TConsoleStream ConsoleOutput(platform::SystemPlatform());

void ResetConsoleStreams() {
  ConsoleInput = TConsoleStream(platform::SystemPlatform());
  ConsoleOutput = TConsoleStream(platform::SystemPlatform());
}
