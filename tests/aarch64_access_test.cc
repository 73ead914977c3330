// The kind of access of a memory fault on 64-bit ARM: from the syndrome of
// a data abort, and from the faulting instruction where no syndrome comes.
// The encodings are those the GNU assembler gives for the instructions
// named; the table runs on every host.
#include "platform/aarch64_access.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct InstructionCase {
  std::uint32_t encoding;
  const char* instruction;
  bool writes;
};

TEST(InstructionWritesMemoryTest, TellsStoresFromLoads) {
  for (const InstructionCase c : {
           // One register: immediate, unscaled, unprivileged, register offset.
           InstructionCase{0xb9000001, "str w1, [x0]", true},
           InstructionCase{0x39000401, "strb w1, [x0, #1]", true},
           InstructionCase{0x78002401, "strh w1, [x0], #2", true},
           InstructionCase{0xf8008c01, "str x1, [x0, #8]!", true},
           InstructionCase{0xf81fd001, "stur x1, [x0, #-3]", true},
           InstructionCase{0xb8000801, "sttr w1, [x0]", true},
           InstructionCase{0xf8227801, "str x1, [x0, x2, lsl #3]", true},
           InstructionCase{0xb9400001, "ldr w1, [x0]", false},
           InstructionCase{0x39400401, "ldrb w1, [x0, #1]", false},
           InstructionCase{0x39800001, "ldrsb x1, [x0]", false},
           InstructionCase{0x79c00001, "ldrsh w1, [x0]", false},
           InstructionCase{0xb9800401, "ldrsw x1, [x0, #4]", false},
           InstructionCase{0xf85fd001, "ldur x1, [x0, #-3]", false},
           InstructionCase{0xb8400801, "ldtr w1, [x0]", false},
           InstructionCase{0xf8626801, "ldr x1, [x0, x2]", false},
           InstructionCase{0xf9800000, "prfm pldl1keep, [x0]", false},
           InstructionCase{0xf8200401, "ldraa x1, [x0]", false},
           // Vector registers: opc 10 stores and 11 loads the 128-bit form.
           InstructionCase{0x3d800000, "str q0, [x0]", true},
           InstructionCase{0xfd000400, "str d0, [x0, #8]", true},
           InstructionCase{0x3d000000, "str b0, [x0]", true},
           InstructionCase{0x3dc00000, "ldr q0, [x0]", false},
           InstructionCase{0xfc408400, "ldr d0, [x0], #8", false},
           // Literal loads.
           InstructionCase{0x58000001, "ldr x1, <literal>", false},
           // Pairs.
           InstructionCase{0xa9000801, "stp x1, x2, [x0]", true},
           InstructionCase{0xadbf0400, "stp q0, q1, [x0, #-32]!", true},
           InstructionCase{0x6c000400, "stnp d0, d1, [x0]", true},
           InstructionCase{0xa9400801, "ldp x1, x2, [x0]", false},
           InstructionCase{0x69400801, "ldpsw x1, x2, [x0]", false},
           InstructionCase{0xac400400, "ldnp q0, q1, [x0]", false},
           // Exclusive and ordered.
           InstructionCase{0xc8037c01, "stxr w3, x1, [x0]", true},
           InstructionCase{0xc89ffc01, "stlr x1, [x0]", true},
           InstructionCase{0xc8238801, "stlxp w3, x1, x2, [x0]", true},
           InstructionCase{0x19000001, "stlurb w1, [x0]", true},
           InstructionCase{0xc85f7c01, "ldxr x1, [x0]", false},
           InstructionCase{0x88dffc01, "ldar w1, [x0]", false},
           InstructionCase{0xc87f8801, "ldaxp x1, x2, [x0]", false},
           InstructionCase{0x19400001, "ldapurb w1, [x0]", false},
           // Atomic read-modify-write; LDAPR shares their encoding space.
           InstructionCase{0xb8210002, "ldadd w1, w2, [x0]", true},
           InstructionCase{0xf8218002, "swp x1, x2, [x0]", true},
           InstructionCase{0x88a17c02, "cas w1, w2, [x0]", true},
           InstructionCase{0xb8bfc001, "ldapr w1, [x0]", false},
           // Vector structures.
           InstructionCase{0x4c007000, "st1 {v0.16b}, [x0]", true},
           InstructionCase{0x0d9f9000, "st1 {v0.s}[1], [x0], #4", true},
           InstructionCase{0x4c407000, "ld1 {v0.16b}, [x0]", false},
           InstructionCase{0x4d40c800, "ld1r {v0.4s}, [x0]", false},
           // Outside the load/store group.
           InstructionCase{0x8b020020, "add x0, x1, x2", false},
           InstructionCase{0x14000000, "b .", false},
       }) {
    EXPECT_EQ(platform::InstructionWritesMemory(c.encoding), c.writes) << c.instruction;
  }
}

TEST(SyndromeTest, DataAbortAndItsWriteBit) {
  // Exception class in bits 31:26, write-not-read in bit 6.
  EXPECT_TRUE(platform::SyndromeIsDataAbort(0x92000047));  // class 0x24, write
  EXPECT_TRUE(platform::SyndromeIsWrite(0x92000047));
  EXPECT_TRUE(platform::SyndromeIsDataAbort(0x92000007));  // class 0x24, read
  EXPECT_FALSE(platform::SyndromeIsWrite(0x92000007));
  EXPECT_TRUE(platform::SyndromeIsDataAbort(0x96000047));   // class 0x25
  EXPECT_FALSE(platform::SyndromeIsDataAbort(0x82000007));  // instruction abort, 0x20
  EXPECT_FALSE(platform::SyndromeIsDataAbort(0x8600004F));  // instruction abort, 0x21
}

}  // namespace
