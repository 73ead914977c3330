// mean: reads non-negative numbers, one per line, until a negative one, and
// writes their arithmetic mean and their count.  `mean --help` and
// `mean --version` print the usage text or the version instead.
#include "app/command_line.h"
#include "runtime/run.h"

int main(int argc, char** argv) {
  ConsoleProgramMark = true;
  RunProgram(ChooseProgram(argc, argv));
}
