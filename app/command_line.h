// The command line: the program takes no arguments, except that --help or
// --version, standing alone, print a usage text or the version instead of
// the dialogue; on Windows /? asks for the usage text too.
#pragma once

// The program a command line asks for: HelpProgram for exactly "--help"
// (or "/?" on Windows), VersionProgram for exactly "--version", else MeanProgram.  Any other
// command line is ignored.
using ProgramProc = void (*)();
ProgramProc ChooseProgram(int argc, const char* const* argv);

// Write the usage text or "mean <version>" to ConsoleOutput, then CheckIo.
void HelpProgram();
void VersionProgram();
