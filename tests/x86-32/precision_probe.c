/* Whether the x87 unit that runs 32-bit programs here (the processor, or
   an emulator) honours the precision control: 1 + 2^-60 keeps its last bit
   with a 64-bit significand and loses it with a 53-bit one.  Exit status 0
   when both hold; prints what it saw. */
#include <stdio.h>

static long double SumUnder(unsigned short control) {
  volatile long double one = 1.0L, tiny = 0x1p-60L;
  long double sum;
  __asm__ volatile("fldcw %0" : : "m"(control) : "memory");
  sum = one + tiny;
  return sum;
}

int main(void) {
  const int kept64 = SumUnder(0x137F) != 1.0L;
  const int kept53 = SumUnder(0x127F) != 1.0L;
  printf("1 + 2^-60 with a 64-bit significand: %s; with a 53-bit one: %s\n",
         kept64 ? "kept" : "lost", kept53 ? "kept" : "lost");
  return kept64 && !kept53 ? 0 : 1;
}
