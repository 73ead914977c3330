/*
 * Maps the command line to one of three procedures and holds the two that print a fixed text.
 * ChooseProgram only returns a pointer, so nothing is read or written until the caller runs it.
 * HelpProgram and VersionProgram write through ConsoleOutput and finish with CheckIo, since the
 * writers only leave a code in IoStatus.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/enter_values.h"
#include "console/console_output.h"
#include "console/io_status.h"
#include "core/raise.h"
#include "platform/platform.h"

#ifndef MEAN_VERSION
#error "MEAN_VERSION must name the program's version"
#endif
#ifndef MEAN_MANUAL
#error "MEAN_MANUAL must name where the manual is"
#endif

namespace {

// One line each; EndLine gives every line the program's CR LF line end.
constexpr std::string_view kHelpLines[] = {
    "Usage: mean",
    "       mean --help | --version",
    "       mean /?          (on Windows: the same as --help)",
    "",
    "Reads numbers from standard input, one per line, until the first negative",
    "number or the end of the input, and writes the arithmetic mean of the",
    "non-negative ones and their count to standard output.  Then it waits for",
    "one more line.",
    "",
    "  - The first text on a line counts; the rest of the line is passed over.",
    "  - The point is the decimal separator: 12.5, .5, 2.5e+1.",
    "  - A line whose first text is no number is passed over without a message.",
    "  - The end of the input ends the entry too: Ctrl-D on a Unix terminal,",
    "    Ctrl-Z then Enter on the Windows console.  A 0x1A byte ends the input.",
    "",
    "Any other command line is ignored, and the dialogue runs as without one.",
    "",
    "Exit status: 0 when the run ends normally; 1 after a failure, reported on",
    "standard error.",
    "",
    "Full documentation: " MEAN_MANUAL,
};

}  // namespace

ProgramProc ChooseProgram(int argc, const char* const* argv) {
  // argv[0] counts too, so 2 means exactly one argument: "mean --help --version" has argc 3 and
  // gets the dialogue.
  if (argc == 2 && argv[1] != nullptr) {
    const std::string_view argument = argv[1];
    // The whole argument must match, case included: "--HELP" falls through to MeanProgram.
    if (argument == "--help" || (MEAN_SLASH_OPTIONS && argument == "/?")) return HelpProgram;
    if (argument == "--version") return VersionProgram;
  }
  return MeanProgram;
}

void HelpProgram() {
  for (const std::string_view line : kHelpLines) {
    WriteText(ConsoleOutput, line);
    EndLine(ConsoleOutput);
  }
  // One check after the loop suffices: a failed write leaves its code in IoStatus while the later
  // lines are still attempted.
  CheckIo(MEAN_RAISE_SITE());
}

void VersionProgram() {
  // The literals join at compile time, so MEAN_VERSION has to be a string literal.
  WriteText(ConsoleOutput, "mean " MEAN_VERSION);
  EndLine(ConsoleOutput);
  CheckIo(MEAN_RAISE_SITE());
}
