/*
 * Turns a processor fault into a failure object, and a failure object into the text of its report.
 * FailureFromFault chooses the class by fault code and builds the object inside the caller's
 * FailureStorage. FormatFailureReport takes any such object, or null, and fills the report text in
 * the caller's buffer from its class name and message.
 */
#include "core/failure_report.h"

#include <cstring>

#include "core/format_text.h"

std::size_t FormatFailureReport(const Exception* failure, const ReportPlace& place, char* out,
                                std::size_t capacity) {
  const char* message = failure != nullptr ? failure->Message() : "";
  const std::size_t length = std::strlen(message);
  // The length test comes first so that an empty message is never indexed before its start. "Disk
  // full" gains a stop, "Done." does not.
  const char* stop = length > 0 && message[length - 1] != '.' ? "." : "";
  const char* class_name = failure != nullptr ? failure->ClassName() : "Exception";
  // FormatText counts the terminating zero in its capacity, hence the added one: with a capacity
  // of 1024, out must have room for 1025 bytes.
  return FormatText(
      out, capacity + 1, Text(TextId::kReportFormat),
      {class_name, place.ModuleName, FormatArg::Address(place.Offset), message, stop});
}

// The result lives in storage, so it is valid only until the next Make on that storage or its
// destruction.
Exception& FailureFromFault(const platform::FaultRecord& fault, const char* module_name,
                            FailureStorage& storage) {
  const void* address = reinterpret_cast<const void*>(fault.Address);
  switch (fault.Code) {
    case platform::kFaultIntegerDivideByZero:
      return storage.Make<EDivByZero>(address);
    case platform::kFaultArrayBoundsExceeded:
      return storage.Make<ERangeError>(address);
    case platform::kFaultIntegerOverflow:
      return storage.Make<EIntOverflow>(address);
    case platform::kFaultFloatInvalidOperation:
    case platform::kFaultFloatStackCheck:
    case platform::kFaultFloatInexactResult:
      return storage.Make<EInvalidOp>(address);
    case platform::kFaultFloatDivideByZero:
      return storage.Make<EZeroDivide>(address);
    case platform::kFaultFloatOverflow:
      return storage.Make<EOverflow>(address);
    case platform::kFaultFloatUnderflow:
    case platform::kFaultFloatDenormalOperand:
      return storage.Make<EUnderflow>(address);
    case platform::kFaultPrivilegedInstruction:
      return storage.Make<EPrivilege>(address);
    case platform::kFaultControlC:
      return storage.Make<EControlC>(address);
    case platform::kFaultStackOverflow:
      return storage.Make<EStackOverflow>(address);
    case platform::kFaultAccessViolation: {
      MessageText message;
      // Zero means a read; every other access value is worded as a write.
      const char* access = Text(fault.Access == 0 ? TextId::kRead : TextId::kWrite);
      if (module_name != nullptr) {
        FormatText(message.text, sizeof message.text, Text(TextId::kAccessViolation),
                   {FormatArg::Address(fault.Address), module_name, access,
                    FormatArg::Address(fault.Accessed)});
      } else {
        // The missing name is left out of the list, since arguments are matched to placeholders by
        // position.
        FormatText(message.text, sizeof message.text, Text(TextId::kAccessViolationNoModule),
                   {FormatArg::Address(fault.Address), access, FormatArg::Address(fault.Accessed)});
      }
      // The object copies the text, so the local message may go out of scope.
      return storage.Make<EAccessViolation>(message.text, address);
    }
    default: {
      MessageText message;
      FormatText(message.text, sizeof message.text, Text(TextId::kExternalException), {fault.Code});
      return storage.Make<EExternalException>(message.text, address);
    }
  }
}
