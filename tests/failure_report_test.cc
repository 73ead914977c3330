// The failure report's text, and the failures made from processor faults.
#include "core/failure_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/failures.h"
#include "platform/platform.h"

namespace {

// Formats into a local buffer and copies the text out, so a case can compare it as a string. It
// checks the terminator with EXPECT_EQ because an ASSERT macro returns without a value and cannot
// be used in a function that returns one.
std::string Report(const Exception* failure, const char* module, std::uintptr_t offset) {
  // kReportCapacity counts text only; the extra byte is for the terminating zero, which a
  // full-length report puts at out[kReportCapacity].
  char out[kReportCapacity + 1];
  const std::size_t length = FormatFailureReport(failure, {module, offset}, out, kReportCapacity);
  EXPECT_EQ(out[length], '\0');
  return std::string(out, length);
}

// One row of the report table. The failure is held by shared pointer because the rows are copied
// into the test generator: a copy shares the object and keeps its derived class, where a plain
// Exception member would be sliced to the base.
struct ReportCase {
  const char* name;
  std::shared_ptr<const Exception> failure;  // null: not a failure object
  std::uintptr_t offset;
  const char* report;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReportCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class FailureReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FailureReportTest, Text) {
  const ReportCase& c = GetParam();
  // For the row without a failure object get() is null; the report then names the class Exception
  // and leaves the message line empty.
  EXPECT_EQ(Report(c.failure.get(), "mean", c.offset), c.report);
}

// Builds the rows in a function, not in a fixed table, because the last one exists only where
// addresses are wider than 32 bits.
std::vector<ReportCase> ReportCases() {
  std::vector<ReportCase> cases = {
      {"ClassModuleOffsetAndMessage", std::make_shared<EOverflow>(), 0x1A2B,
       "Exception EOverflow in module mean at 00001A2B.\r\nFloating point overflow.\r\n"},
      {"MessageEndingWithStopGetsNoSecondOne", std::make_shared<Exception>("Stopped."), 0,
       "Exception Exception in module mean at 00000000.\r\nStopped.\r\n"},
      {"EmptyMessageLeavesEmptyLine", std::make_shared<EExternal>(), 0xFFFFFFFF,
       "Exception EExternal in module mean at FFFFFFFF.\r\n\r\n"},
      {"NotAFailureObject", nullptr, 0x10,
       "Exception Exception in module mean at 00000010.\r\n\r\n"}};
  // Only an address space wider than 32 bits has offsets of more digits.
  if constexpr (sizeof(std::uintptr_t) > 4) {
    // This function is no template, so the branch is compiled on 32-bit targets too, though not
    // run. The cast is needed there: inside braces the nine-digit constant would be an ill-formed
    // narrowing.
    cases.push_back({"OffsetTooWideForEightDigitsPrintsInFull", std::make_shared<EOverflow>(),
                     static_cast<std::uintptr_t>(0x123456789ull),
                     "Exception EOverflow in module mean at 123456789.\r\nFloating point "
                     "overflow.\r\n"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureReportTest, ::testing::ValuesIn(ReportCases()),
                         [](const ::testing::TestParamInfo<ReportCase>& param_info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // in the table and hold only letters and digits.
                           return param_info.param.name;
                         });

TEST(FailureReportTest, CutAtTheCapacity) {
  // Long enough to make the whole report 2071 characters (30 before the module, 2000 of it, 15 to
  // the first line end, 26 for the message line), so the cut falls inside it. A kReportCapacity
  // raised above that would need a longer name here.
  const std::string module(2000, 'm');
  const EOverflow overflow;
  const std::string full =
      "Exception EOverflow in module " + module + " at 00000001.\r\nFloating point overflow.\r\n";

  char out[kReportCapacity + 2];
  // Guard byte. The terminator may go to index kReportCapacity at the latest, so this last byte
  // must still be '#' after the call.
  out[kReportCapacity + 1] = '#';
  const std::size_t length =
      FormatFailureReport(&overflow, {module.c_str(), 1}, out, kReportCapacity);
  EXPECT_EQ(length, kReportCapacity);
  EXPECT_EQ(std::string(out, length), full.substr(0, kReportCapacity));
  EXPECT_EQ(out[kReportCapacity], '\0');
  EXPECT_EQ(out[kReportCapacity + 1], '#');

  // Ten characters and the terminator. "Exception " is exactly ten with its trailing space, so the
  // cut comes just before the class name.
  char small[11];
  EXPECT_EQ(FormatFailureReport(&overflow, {"mean", 1}, small, 10), 10u);
  EXPECT_STREQ(small, "Exception ");
}

template <typename T>
bool IsA(const Exception& e) {
  // The pointer form of the cast gives null on a mismatch, where the reference form would throw.
  // It also accepts classes derived from T, so it proves a parent but not the exact class.
  return dynamic_cast<const T*>(&e) != nullptr;
}

// The class of the failure is told by its class name, which each class
// gives as its own.
struct FaultCase {
  std::uint32_t code;
  const char* class_name;
  const char* message;
  // An instance of IsA, stored as a plain function pointer so that rows with different parent
  // classes fit one table.
  bool (*is_parent)(const Exception&);
  // Where the fault happened, and for an access violation what was
  // accessed, and how.
  const char* module = "mean";
  // The default shows up in the access violation messages as 0040122A, padded to eight digits.
  // Rows that set fields by name must keep the declaration order.
  std::uintptr_t address = 0x0040122A;
  // 0 is reported as a read; the rows with 1 and with 8 are both reported as a write.
  std::uint32_t access = 0;
  std::uintptr_t accessed = 0;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << std::hex << std::uppercase << c.code << " " << c.class_name;
}

class FaultFailureTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultFailureTest, MakesTheFailureOfTheCode) {
  const FaultCase& c = GetParam();
  SCOPED_TRACE(::testing::Message() << std::hex << std::uppercase << c.code);
  platform::FaultRecord fault;
  fault.Code = c.code;
  fault.Address = c.address;
  fault.Access = c.access;
  fault.Accessed = c.accessed;
  // Declared before the failure reference and in the same scope, so it outlives every use of e
  // below.
  FailureStorage storage;
  const Exception& e = FailureFromFault(fault, c.module, storage);
  EXPECT_STREQ(e.ClassName(), c.class_name);
  EXPECT_STREQ(e.Message(), c.message);
  // The class name above is only text; this checks the real inheritance, which decides what a
  // catch of the parent class would take.
  EXPECT_TRUE(c.is_parent(e));
  EXPECT_TRUE(IsA<EExternal>(e));
  EXPECT_EQ(e.RaiseAddress(), reinterpret_cast<const void*>(c.address));
}

// Several codes may share one class and message: three give EInvalidOp and two EUnderflow. A code
// without a class of its own gives EExternalException with the code in hexadecimal, not padded
// (0x1234 prints as 1234). A null module drops the "in module" part from the access violation
// message.
std::vector<FaultCase> FaultCases() {
  std::vector<FaultCase> cases = {
      {0xC0000094, "EDivByZero", "Division by zero", IsA<EIntError>},
      {0xC000008C, "ERangeError", "Range check error", IsA<EIntError>},
      {0xC0000095, "EIntOverflow", "Integer overflow", IsA<EIntError>},
      {0xC0000090, "EInvalidOp", "Invalid floating point operation", IsA<EMathError>},
      {0xC0000092, "EInvalidOp", "Invalid floating point operation", IsA<EMathError>},
      {0xC000008F, "EInvalidOp", "Invalid floating point operation", IsA<EMathError>},
      {0xC000008E, "EZeroDivide", "Floating point division by zero", IsA<EMathError>},
      {0xC0000091, "EOverflow", "Floating point overflow", IsA<EMathError>},
      {0xC0000093, "EUnderflow", "Floating point underflow", IsA<EMathError>},
      {0xC000008D, "EUnderflow", "Floating point underflow", IsA<EMathError>},
      {0xC0000096, "EPrivilege", "Privileged instruction", IsA<EExternal>},
      {0xC000013A, "EControlC", "Control-C hit", IsA<EExternal>},
      {0xC00000FD, "EStackOverflow", "Stack overflow", IsA<EExternal>},
      {0xC000001D, "EExternalException", "External exception C000001D", IsA<EExternal>},
      {0x1234, "EExternalException", "External exception 1234", IsA<EExternal>},
      {.code = platform::kFaultAccessViolation,
       .class_name = "EAccessViolation",
       .message = "Access violation at address 0040122A in module 'mean'. Read of address 00000000",
       .is_parent = IsA<EExternal>},
      {.code = platform::kFaultAccessViolation,
       .class_name = "EAccessViolation",
       .message = "Access violation at address 0040122A. Write of address 00000004",
       .is_parent = IsA<EExternal>,
       .module = nullptr,
       .access = 1,
       .accessed = 4}};
  // Only an address space wider than 32 bits has addresses of more digits.
  if constexpr (sizeof(std::uintptr_t) > 4) {
    cases.push_back(
        {.code = platform::kFaultAccessViolation,
         .class_name = "EAccessViolation",
         .message = "Access violation at address 7FFF12345678. Write of address DEADBEEF0",
         .is_parent = IsA<EExternal>,
         .module = nullptr,
         .address = static_cast<std::uintptr_t>(0x7FFF12345678ull),
         .access = 8,
         .accessed = static_cast<std::uintptr_t>(0xDEADBEEF0ull)});
  }
  return cases;
}

// No name generator here: the access violation code occurs in more than one row, so names made
// from codes would clash. The tests are numbered, and PrintTo shows the code and class.
INSTANTIATE_TEST_SUITE_P(FailureFromFault, FaultFailureTest, ::testing::ValuesIn(FaultCases()));

}  // namespace
