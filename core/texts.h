// The program's texts for failures: the report format and the messages.
// They stand in one table so that a build for a system with string
// resources can load them from there instead.
#pragma once

enum class TextId {
  kEmpty,
  kReportFormat,
  kIoFileNotFound,
  kIoPathNotFound,
  kIoTooManyOpenFiles,
  kIoAccessDenied,
  kIoReadBeyondEnd,
  kIoDiskFull,
  kIoInvalidNumericInput,
  kIoError,
  kOutOfMemory,
  kInvalidPointer,
  kDivByZero,
  kRangeError,
  kIntOverflow,
  kInvalidOp,
  kZeroDivide,
  kOverflow,
  kUnderflow,
  kAccessViolation,
  kAccessViolationNoModule,
  kRead,
  kWrite,
  kPrivilege,
  kControlC,
  kStackOverflow,
  kExternalException,
};

const char* Text(TextId id);
