// mean: reads non-negative numbers, one per line, until a negative one, and
// writes their arithmetic mean and their count.
#include "app/enter_values.h"
#include "runtime/run.h"

int main() {
  ConsoleProgramMark = true;
  RunProgram(MeanProgram);
}
