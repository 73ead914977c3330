// Whether a memory fault on 64-bit ARM came from a write.  The kernel hands
// the fault handler the exception syndrome of a data abort; where no
// syndrome comes with the fault (qemu-user gives none), the faulting
// instruction itself tells.  Pure functions, so that any host can test them.
#pragma once

#include <cstdint>

namespace platform {

// A data abort: exception class 0x24 (from the program) or 0x25.
constexpr bool SyndromeIsDataAbort(std::uint64_t syndrome) {
  const std::uint64_t exception_class = (syndrome >> 26) & 0x3F;
  return exception_class == 0x24 || exception_class == 0x25;
}

// The write-not-read bit of a data abort's syndrome.
constexpr bool SyndromeIsWrite(std::uint64_t syndrome) { return ((syndrome >> 6) & 1) != 0; }

// Whether an A64 instruction writes memory: the stores of one register, of a
// pair, exclusive and release stores, the vector structure stores, the
// atomic read-modify-write operations and compare-and-swap.  Loads,
// prefetches and every instruction outside the load/store group (the SVE
// memory instructions included) count as reads.
constexpr bool InstructionWritesMemory(std::uint32_t instruction) {
  const auto bit = [instruction](int n) { return ((instruction >> n) & 1u) != 0; };
  const auto field = [instruction](int high, int low) {
    return (instruction >> low) & ((1u << (high - low + 1)) - 1);
  };
  // The load/store group: bits 27 and 25 are 1 and 0.
  if ((instruction & 0x0A000000u) != 0x08000000u) return false;
  const bool vector = bit(26);
  const bool load = bit(22);  // L, or the low bit of opc
  const std::uint32_t opc = field(23, 22);
  switch (field(29, 28)) {
    case 0:  // exclusive and ordered accesses; vector structures
      if (!vector && bit(21) && (bit(23) || !bit(31))) return true;  // CAS, CASP
      return !load;
    case 1:  // literal loads; ordered and tag accesses with an unscaled offset
      return bit(24) && opc == 0;
    case 2:  // pairs
      return !load;
    default:  // one register
      if (!bit(24) && bit(21)) {
        if (field(11, 10) == 0) {
          // Atomic operations write, except LDAPR and LD64B in their space.
          const std::uint32_t operation = field(14, 12);
          return !(bit(15) && (operation == 4 || operation == 5));
        }
        if (bit(10)) return false;  // LDRAA, LDRAB
      }
      return vector ? !load : opc == 0;
  }
}

}  // namespace platform
