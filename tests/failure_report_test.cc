#include "core/failure_report.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "console/io_status.h"
#include "platform/platform.h"
#include "core/real.h"
#include "core/failures.h"
#include "core/format_text.h"

namespace {

// FormatText with a capacity of at most 64 into a larger buffer, whose byte
// just past the capacity must stay untouched.
struct Formatted {
  std::string text;
  std::size_t length;
};

Formatted Fill(std::size_t capacity, const char* format, std::initializer_list<FormatArg> args) {
  char buffer[65];
  EXPECT_LT(capacity, sizeof buffer);
  std::memset(buffer, '#', sizeof buffer);
  const std::size_t length = FormatText(buffer, capacity, format, args);
  EXPECT_EQ(buffer[capacity], '#') << "written past the capacity";
  if (capacity == 0) return {"", length};
  EXPECT_EQ(buffer[length], '\0');
  return {std::string(buffer, length), length};
}

TEST(FormatTextTest, FillsPlaceholdersInOrder) {
  const Formatted f = Fill(64, "%s=%d [%x] at %p%%", {"n", -42, 0xBEEFu, FormatArg::Address(0x1A)});
  EXPECT_EQ(f.text, "n=-42 [BEEF] at 0000001A%");
  EXPECT_EQ(f.length, f.text.size());
}

TEST(FormatTextTest, Numbers) {
  EXPECT_EQ(Fill(64, "%d", {std::int32_t{0}}).text, "0");
  EXPECT_EQ(Fill(64, "%d", {std::numeric_limits<std::int64_t>::min()}).text,
            "-9223372036854775808");
  EXPECT_EQ(Fill(64, "%x", {std::int32_t{0}}).text, "0");
  EXPECT_EQ(Fill(64, "%x", {std::int32_t{-1}}).text, "FFFFFFFF");
  EXPECT_EQ(Fill(64, "%x", {0xC000001Du}).text, "C000001D");
  EXPECT_EQ(Fill(64, "%p", {FormatArg::Address(0)}).text, "00000000");
  EXPECT_EQ(Fill(64, "%p", {FormatArg::Address(0x123456789)}).text, "123456789");
}

TEST(FormatTextTest, PlaceholderWithoutArgumentIsLeftOut) {
  EXPECT_EQ(Fill(64, "a%sb%dc", {"x"}).text, "axbc");
  EXPECT_EQ(Fill(64, "100%", {}).text, "100%");
}

TEST(FormatTextTest, CutsAtTheCapacity) {
  const Formatted f = Fill(6, "%s", {"abcdefgh"});
  EXPECT_EQ(f.text, "abcde");
  EXPECT_EQ(f.length, 5u);
  EXPECT_EQ(Fill(1, "abc", {}).text, "");
  EXPECT_EQ(Fill(0, "abc", {}).length, 0u);
}

std::string Report(const Exception* failure, const char* module, std::uintptr_t offset) {
  char out[kReportCapacity + 1];
  const std::size_t length = FormatFailureReport(failure, {module, offset}, out, kReportCapacity);
  EXPECT_EQ(out[length], '\0');
  return std::string(out, length);
}

TEST(FailureReportTest, ClassModuleOffsetAndMessage) {
  const EOverflow overflow;
  EXPECT_EQ(Report(&overflow, "mean", 0x1A2B),
            "Exception EOverflow in module mean at 00001A2B.\r\nFloating point overflow.\r\n");
}

TEST(FailureReportTest, MessageEndingWithStopGetsNoSecondOne) {
  const Exception failure("Stopped.");
  EXPECT_EQ(Report(&failure, "mean", 0),
            "Exception Exception in module mean at 00000000.\r\nStopped.\r\n");
}

TEST(FailureReportTest, EmptyMessageLeavesEmptyLine) {
  const EExternal external;
  EXPECT_EQ(Report(&external, "mean", 0xFFFFFFFF),
            "Exception EExternal in module mean at FFFFFFFF.\r\n\r\n");
}

TEST(FailureReportTest, OffsetTooWideForEightDigitsPrintsInFull) {
  const EOverflow overflow;
  EXPECT_EQ(Report(&overflow, "mean", 0x123456789),
            "Exception EOverflow in module mean at 123456789.\r\nFloating point overflow.\r\n");
}

TEST(FailureReportTest, NullFailure) {
  EXPECT_EQ(Report(nullptr, "mean", 0x10),
            "Exception Exception in module mean at 00000010.\r\n\r\n");
}

TEST(FailureReportTest, CutAtTheCapacity) {
  const std::string module(2000, 'm');
  const EOverflow overflow;
  const std::string full =
      "Exception EOverflow in module " + module + " at 00000001.\r\nFloating point overflow.\r\n";

  char out[kReportCapacity + 2];
  out[kReportCapacity + 1] = '#';
  const std::size_t length =
      FormatFailureReport(&overflow, {module.c_str(), 1}, out, kReportCapacity);
  EXPECT_EQ(length, kReportCapacity);
  EXPECT_EQ(std::string(out, length), full.substr(0, kReportCapacity));
  EXPECT_EQ(out[kReportCapacity], '\0');
  EXPECT_EQ(out[kReportCapacity + 1], '#');

  char small[11];
  EXPECT_EQ(FormatFailureReport(&overflow, {"mean", 1}, small, 10), 10u);
  EXPECT_STREQ(small, "Exception ");
}

template <typename T>
bool IsA(const Exception& e) {
  return dynamic_cast<const T*>(&e) != nullptr;
}

struct FaultCase {
  std::uint32_t code;
  std::type_index type;
  const char* class_name;
  const char* message;
  bool (*is_parent)(const Exception&);
};
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << std::hex << std::uppercase << c.code << " " << c.class_name;
}

class FaultFailureTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultFailureTest, MakesTheFailureOfTheCode) {
  const FaultCase& c = GetParam();
  SCOPED_TRACE(::testing::Message() << std::hex << std::uppercase << c.code);
  platform::FaultRecord fault;
  fault.code = c.code;
  fault.address = 0x0040122A;
  FailureStorage storage;
  const Exception& e = FailureFromFault(fault, "mean", storage);
  EXPECT_EQ(std::type_index(typeid(e)), c.type);
  EXPECT_STREQ(e.ClassName(), c.class_name);
  EXPECT_STREQ(e.Message(), c.message);
  EXPECT_TRUE(c.is_parent(e));
  EXPECT_TRUE(IsA<EExternal>(e));
  EXPECT_EQ(e.RaiseAddress(), reinterpret_cast<const void*>(std::uintptr_t{0x0040122A}));
}

INSTANTIATE_TEST_SUITE_P(
    FailureFromFault, FaultFailureTest,
    ::testing::Values(
        FaultCase{0xC0000094, typeid(EDivByZero), "EDivByZero", "Division by zero", IsA<EIntError>},
        FaultCase{0xC000008C, typeid(ERangeError), "ERangeError", "Range check error",
                  IsA<EIntError>},
        FaultCase{0xC0000095, typeid(EIntOverflow), "EIntOverflow", "Integer overflow",
                  IsA<EIntError>},
        FaultCase{0xC0000090, typeid(EInvalidOp), "EInvalidOp", "Invalid floating point operation",
                  IsA<EMathError>},
        FaultCase{0xC0000092, typeid(EInvalidOp), "EInvalidOp", "Invalid floating point operation",
                  IsA<EMathError>},
        FaultCase{0xC000008F, typeid(EInvalidOp), "EInvalidOp", "Invalid floating point operation",
                  IsA<EMathError>},
        FaultCase{0xC000008E, typeid(EZeroDivide), "EZeroDivide", "Floating point division by zero",
                  IsA<EMathError>},
        FaultCase{0xC0000091, typeid(EOverflow), "EOverflow", "Floating point overflow",
                  IsA<EMathError>},
        FaultCase{0xC0000093, typeid(EUnderflow), "EUnderflow", "Floating point underflow",
                  IsA<EMathError>},
        FaultCase{0xC000008D, typeid(EUnderflow), "EUnderflow", "Floating point underflow",
                  IsA<EMathError>},
        FaultCase{0xC0000096, typeid(EPrivilege), "EPrivilege", "Privileged instruction",
                  IsA<EExternal>},
        FaultCase{0xC000013A, typeid(EControlC), "EControlC", "Control-C hit", IsA<EExternal>},
        FaultCase{0xC00000FD, typeid(EStackOverflow), "EStackOverflow", "Stack overflow",
                  IsA<EExternal>},
        FaultCase{0xC000001D, typeid(EExternalException), "EExternalException",
                  "External exception C000001D", IsA<EExternal>},
        FaultCase{0x1234, typeid(EExternalException), "EExternalException",
                  "External exception 1234", IsA<EExternal>}));

TEST(FailureFromFaultTest, AccessViolationInModule) {
  platform::FaultRecord fault;
  fault.code = platform::kFaultAccessViolation;
  fault.address = 0x0040122A;
  fault.access = 0;
  fault.accessed = 0;
  FailureStorage storage;
  const Exception& e = FailureFromFault(fault, "mean", storage);
  EXPECT_EQ(std::type_index(typeid(e)), std::type_index(typeid(EAccessViolation)));
  EXPECT_TRUE(IsA<EExternal>(e));
  EXPECT_STREQ(e.ClassName(), "EAccessViolation");
  EXPECT_STREQ(e.Message(),
               "Access violation at address 0040122A in module 'mean'. Read of address 00000000");
  EXPECT_EQ(e.RaiseAddress(), reinterpret_cast<const void*>(std::uintptr_t{0x0040122A}));
}

TEST(FailureFromFaultTest, AccessViolationOutsideAnyModule) {
  platform::FaultRecord fault;
  fault.code = platform::kFaultAccessViolation;
  fault.address = 0x0040122A;
  fault.access = 1;
  fault.accessed = 4;
  FailureStorage storage;
  EXPECT_STREQ(FailureFromFault(fault, nullptr, storage).Message(),
               "Access violation at address 0040122A. Write of address 00000004");

  fault.address = 0x7FFF12345678;
  fault.access = 8;
  fault.accessed = 0xDEADBEEF0;
  EXPECT_STREQ(FailureFromFault(fault, nullptr, storage).Message(),
               "Access violation at address 7FFF12345678. Write of address DEADBEEF0");
}

struct IoMessageCase {
  std::int32_t code;
  const char* message;
};
void PrintTo(const IoMessageCase& c, std::ostream* os) { *os << c.code; }

class IoErrorMessageTest : public ::testing::TestWithParam<IoMessageCase> {};

TEST_P(IoErrorMessageTest, MessageOfTheCode) {
  const IoMessageCase& c = GetParam();
  SCOPED_TRACE(c.code);
  EXPECT_STREQ(IoErrorMessage(c.code).text, c.message);

  const int place = 0;
  const EInOutError e(c.code, &place);
  EXPECT_STREQ(e.Message(), c.message);
  EXPECT_EQ(e.IoCode, c.code);
  EXPECT_STREQ(e.ClassName(), "EInOutError");
  EXPECT_EQ(e.RaiseAddress(), &place);
}

INSTANTIATE_TEST_SUITE_P(
    IoErrorMessage, IoErrorMessageTest,
    ::testing::Values(IoMessageCase{2, "File not found"}, IoMessageCase{3, "Path not found"},
                      IoMessageCase{4, "Too many open files"},
                      IoMessageCase{5, "File access denied"},
                      IoMessageCase{100, "Read beyond end of file"},
                      IoMessageCase{101, "Disk full"}, IoMessageCase{106, "Invalid numeric input"},
                      IoMessageCase{104, "I/O error 104"}, IoMessageCase{105, "I/O error 105"},
                      IoMessageCase{112, "I/O error 112"}, IoMessageCase{-3, "I/O error -3"}));

class IoStatusTest : public ::testing::Test {
 protected:
  void SetUp() override { IoStatus = 0; }
  void TearDown() override { IoStatus = 0; }
};

TEST_F(IoStatusTest, TakeReturnsTheCodeOnce) {
  IoStatus = 105;
  EXPECT_EQ(TakeIoStatus(), 105);
  EXPECT_EQ(TakeIoStatus(), 0);
}

TEST_F(IoStatusTest, CheckWithoutPendingCodeDoesNothing) {
  EXPECT_NO_THROW(CheckIo());
  EXPECT_EQ(IoStatus, 0);
}

TEST_F(IoStatusTest, CheckRaisesThePendingCode) {
  for (const IoMessageCase c :
       {IoMessageCase{106, "Invalid numeric input"}, IoMessageCase{104, "I/O error 104"}}) {
    SCOPED_TRACE(c.code);
    IoStatus = c.code;
    try {
      CheckIo();
      ADD_FAILURE() << "CheckIo raised nothing";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.IoCode, c.code);
      EXPECT_STREQ(e.Message(), c.message);
      EXPECT_NE(e.RaiseAddress(), nullptr);
    }
    EXPECT_EQ(IoStatus, 0);
  }
}

TEST(StoreDoubleTest, FiniteValueBeyondTheDoubleRangeRaisesOverflow) {
  EXPECT_THROW(StoreDouble(1e400L), EOverflow);
  EXPECT_THROW(StoreDouble(-1e400L), EOverflow);
  // Halfway between DBL_MAX and 2^1024 rounds to the even one, 2^1024.
  EXPECT_THROW(StoreDouble(static_cast<Extended>(DBL_MAX) + std::ldexp(1.0L, 970)), EOverflow);
  try {
    StoreDouble(1e400L);
  } catch (const EOverflow& e) {
    EXPECT_NE(e.RaiseAddress(), nullptr);
  }
}

TEST(StoreDoubleTest, ValuesThatRoundIntoTheRangeStore) {
  EXPECT_EQ(StoreDouble(DBL_MAX), DBL_MAX);
  EXPECT_EQ(StoreDouble(std::nextafter(static_cast<Extended>(DBL_MAX), 1e400L)), DBL_MAX);
  EXPECT_EQ(
      StoreDouble(static_cast<Extended>(DBL_MAX) + std::ldexp(1.0L, 970) - std::ldexp(1.0L, 960)),
      DBL_MAX);
  EXPECT_EQ(StoreDouble(-static_cast<Extended>(DBL_MAX)), -DBL_MAX);
}

TEST(StoreDoubleTest, InfinitiesStoreSilently) {
  constexpr Extended inf = std::numeric_limits<Extended>::infinity();
  EXPECT_EQ(StoreDouble(inf), std::numeric_limits<double>::infinity());
  EXPECT_EQ(StoreDouble(-inf), -std::numeric_limits<double>::infinity());
}

TEST(StoreDoubleTest, TinyValuesBecomeZeroOrSubnormal) {
  const double zero = StoreDouble(-1e-400L);
  EXPECT_EQ(zero, 0.0);
  EXPECT_TRUE(std::signbit(zero));

  const double subnormal = StoreDouble(-1e-320L);
  EXPECT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL);
  EXPECT_LT(subnormal, 0.0);
  EXPECT_EQ(subnormal, -1e-320);
}

TEST(CheckedMultiplyTest, OverflowRaises) {
  EXPECT_THROW(CheckedMultiply(1e4000L, 1e4000L), EOverflow);
  EXPECT_THROW(CheckedMultiply(-1e4000L, 1e4000L), EOverflow);
  EXPECT_EQ(CheckedMultiply(1e2000L, 1e2000L), 1e4000L);
  constexpr Extended inf = std::numeric_limits<Extended>::infinity();
  EXPECT_EQ(CheckedMultiply(inf, 2.0L), inf);
  EXPECT_EQ(CheckedMultiply(1e4000L, -inf), -inf);
}

unsigned short StatusWord() {
  unsigned short status = 0;
  asm volatile("fnstsw %0" : "=m"(status));
  return status;
}

TEST(ArithmeticTest, ResetLoadsTheModeAndClearsConditions) {
  // Another mode first: 53-bit significand, rounding toward zero.
  const unsigned short other = 0x0E7F;
  asm volatile("fldcw %0" : : "m"(other));
  ASSERT_EQ(CurrentControlWord(), 0x0E7Fu);
  volatile Extended one = 1.0L;
  volatile Extended zero = 0.0L;
  volatile Extended quotient = one / zero;  // raises the zero-divide flag
  EXPECT_TRUE(std::isinf(quotient));
  ASSERT_NE(StatusWord() & 0x3F, 0);

  ResetArithmetic();
  EXPECT_EQ(CurrentControlWord(), kArithmeticControlWord);
  EXPECT_EQ(StatusWord() & 0x3F, 0);
}

}  // namespace
