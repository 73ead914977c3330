#include "core/texts.h"

const char* Text(TextId id) {
  switch (id) {
    case TextId::kEmpty:
      return "";
    case TextId::kReportFormat:
      return "Exception %s in module %s at %p.\r\n%s%s\r\n";
    case TextId::kIoFileNotFound:
      return "File not found";
    case TextId::kIoPathNotFound:
      return "Path not found";
    case TextId::kIoTooManyOpenFiles:
      return "Too many open files";
    case TextId::kIoAccessDenied:
      return "File access denied";
    case TextId::kIoReadBeyondEnd:
      return "Read beyond end of file";
    case TextId::kIoDiskFull:
      return "Disk full";
    case TextId::kIoInvalidNumericInput:
      return "Invalid numeric input";
    case TextId::kIoError:
      return "I/O error %d";
    case TextId::kOutOfMemory:
      return "Out of memory";
    case TextId::kInvalidPointer:
      return "Invalid pointer operation";
    case TextId::kDivByZero:
      return "Division by zero";
    case TextId::kRangeError:
      return "Range check error";
    case TextId::kIntOverflow:
      return "Integer overflow";
    case TextId::kInvalidOp:
      return "Invalid floating point operation";
    case TextId::kZeroDivide:
      return "Floating point division by zero";
    case TextId::kOverflow:
      return "Floating point overflow";
    case TextId::kUnderflow:
      return "Floating point underflow";
    case TextId::kAccessViolation:
      return "Access violation at address %p in module '%s'. %s of address %p";
    case TextId::kAccessViolationNoModule:
      return "Access violation at address %p. %s of address %p";
    case TextId::kRead:
      return "Read";
    case TextId::kWrite:
      return "Write";
    case TextId::kPrivilege:
      return "Privileged instruction";
    case TextId::kControlC:
      return "Control-C hit";
    case TextId::kStackOverflow:
      return "Stack overflow";
    case TextId::kExternalException:
      return "External exception %x";
  }
  return "";
}
