// The failure classes.  Every failure is an object of Exception or of one of
// its descendants; it carries its class name (printed in the failure
// report), its Message and the address it was raised from.  Objects hold
// their message in a fixed area, so raising one allocates nothing of its
// own.
#pragma once

#include <cstdint>

#include "core/texts.h"

class Exception {
 public:
  static constexpr int kMessageCapacity = 512;

  explicit Exception(const char* message = "", const void* address = nullptr);
  virtual ~Exception() = default;

  virtual const char* ClassName() const { return "Exception"; }
  const char* Message() const { return message_; }
  const void* RaiseAddress() const { return address_; }
  void SetRaiseAddress(const void* address) { address_ = address; }

 private:
  char message_[kMessageCapacity];
  const void* address_;
};

// Declares a failure class whose objects carry the message of their kind
// unless another is given.
#define MEAN_FAILURE_CLASS(Name, Base, KindText)                                    \
  class Name : public Base {                                                        \
   public:                                                                          \
    explicit Name(const void* address = nullptr) : Base(Text(KindText), address) {} \
    Name(const char* message, const void* address) : Base(message, address) {}      \
    const char* ClassName() const override { return #Name; }                        \
  }

MEAN_FAILURE_CLASS(EHeapException, Exception, TextId::kEmpty);
MEAN_FAILURE_CLASS(EOutOfMemory, EHeapException, TextId::kOutOfMemory);
MEAN_FAILURE_CLASS(EInvalidPointer, EHeapException, TextId::kInvalidPointer);
MEAN_FAILURE_CLASS(EExternal, Exception, TextId::kEmpty);
MEAN_FAILURE_CLASS(EExternalException, EExternal, TextId::kExternalException);
MEAN_FAILURE_CLASS(EIntError, EExternal, TextId::kEmpty);
MEAN_FAILURE_CLASS(EDivByZero, EIntError, TextId::kDivByZero);
MEAN_FAILURE_CLASS(ERangeError, EIntError, TextId::kRangeError);
MEAN_FAILURE_CLASS(EIntOverflow, EIntError, TextId::kIntOverflow);
MEAN_FAILURE_CLASS(EMathError, EExternal, TextId::kEmpty);
MEAN_FAILURE_CLASS(EInvalidOp, EMathError, TextId::kInvalidOp);
MEAN_FAILURE_CLASS(EZeroDivide, EMathError, TextId::kZeroDivide);
MEAN_FAILURE_CLASS(EOverflow, EMathError, TextId::kOverflow);
MEAN_FAILURE_CLASS(EUnderflow, EMathError, TextId::kUnderflow);
MEAN_FAILURE_CLASS(EAccessViolation, EExternal, TextId::kEmpty);
MEAN_FAILURE_CLASS(EPrivilege, EExternal, TextId::kPrivilege);
MEAN_FAILURE_CLASS(EStackOverflow, EExternal, TextId::kStackOverflow);
MEAN_FAILURE_CLASS(EControlC, EExternal, TextId::kControlC);

#undef MEAN_FAILURE_CLASS

// The I/O codes of the console streams' own failures.  The other codes an
// EInOutError carries are system error codes (platform/platform.h).
inline constexpr std::int32_t kIoReadBeyondEnd = 100;
inline constexpr std::int32_t kIoDiskFull = 101;
inline constexpr std::int32_t kIoInputNotOpen = 104;
inline constexpr std::int32_t kIoOutputNotOpen = 105;
inline constexpr std::int32_t kIoInvalidNumber = 106;

// A failed checked console operation.  IoCode is the I/O status that caused
// it; the message is chosen by that code.
class EInOutError : public Exception {
 public:
  EInOutError(std::int32_t code, const void* address);
  const char* ClassName() const override { return "EInOutError"; }
  std::int32_t IoCode;
};

// A message made from a text with placeholders.
struct MessageText {
  char text[Exception::kMessageCapacity];
};

// The message of an EInOutError with the code.
MessageText IoErrorMessage(std::int32_t code);
