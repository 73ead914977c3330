// Commits the processor fault named by its argument inside the run-time
// frame, so that the tests can see the fault turn into a failure report;
// "mean-in-start-mode" runs the mean program under the x87 mode that a
// 32-bit Windows process starts with.
#include <cstddef>
#include <cstring>
#include <limits>

#include "app/enter_values.h"
#include "console/console_input.h"
#include "console/console_stream.h"
#include "runtime/run.h"

namespace {

const char* fault_name = "";
volatile int zero = 0;
volatile int* volatile null_pointer = nullptr;

// Recurses until the stack runs out; the guard keeps the compiler from
// seeing a recursion without end.
volatile bool keep_going = true;
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (!keep_going) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

void CommitFault() {
  if (std::strcmp(fault_name, "null-read") == 0) {
    (void)*null_pointer;
  } else if (std::strcmp(fault_name, "null-read-after-line") == 0) {
    // One line of standard input is taken first.
    if (!ReadLine(ConsoleInput).Ended) SkipLine(ConsoleInput);
    (void)*null_pointer;
  } else if (std::strcmp(fault_name, "read-only-write") == 0) {
    static const int constant = 1;
    *const_cast<volatile int*>(&constant) = 2;
  } else if (std::strcmp(fault_name, "divide") == 0) {
    volatile int ten = 10;
    ten = ten / zero;
  } else if (std::strcmp(fault_name, "stack") == 0) {
    Recurse(0);
  } else if (std::strcmp(fault_name, "float-overflow") == 0) {
#if defined(__i386__) || defined(__x86_64__)
    // Unmask the x87 overflow condition, then overflow: the fault comes at
    // the next waiting floating-point instruction.
    const unsigned short control = 0x1377;
    asm volatile("fldcw %0" : : "m"(control));
    volatile long double huge = 1e4000L;
    volatile long double product = huge * huge;
    asm volatile("fwait");
    (void)product;
#endif
  } else if (std::strcmp(fault_name, "mean-in-start-mode") == 0) {
#if defined(__i386__) || defined(__x86_64__)
    // The whole dialogue under the x87 mode that a 32-bit Windows process
    // starts with (a 53-bit significand, 0x027F), not under the program's
    // own.  main cannot see that mode: the C run-time's start-up has already
    // reset the unit (fninit, 0x037F) when main runs.
    const unsigned short windows_start_mode = 0x027F;
    asm volatile("fldcw %0" : : "m"(windows_start_mode));
    MeanProgram();
#endif
  } else if (std::strcmp(fault_name, "out-of-memory") == 0) {
    // More than the address space holds: nearly all of it, which a 32-bit
    // process cannot have either, since its own code takes part of it.
    volatile std::size_t huge = std::numeric_limits<std::size_t>::max() - 0xFFFFF;
    char* block = new char[huge];
    block[0] = 1;
    delete[] block;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) fault_name = argv[1];
  ConsoleProgramMark = true;
  RunProgram(CommitFault);
}
