// The I/O status of the console dialogue: 0 when no failure is pending,
// otherwise the code of the last failed console operation (a system error
// code, 104 input cannot be opened, 105 output cannot be opened, 106 invalid
// numeric input).  Console operations never raise for trouble with a stream;
// they leave a code here, and the caller takes it or checks it.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kIoInputNotOpen = 104;
inline constexpr std::int32_t kIoOutputNotOpen = 105;
inline constexpr std::int32_t kIoInvalidNumber = 106;

extern thread_local constinit std::int32_t IoStatus;

// Returns IoStatus and sets it to 0.
inline std::int32_t TakeIoStatus() {
  const std::int32_t code = IoStatus;
  IoStatus = 0;
  return code;
}

// When IoStatus is not 0: takes it and raises EInOutError with that code,
// as coming from the place where CheckIo was called.
void CheckIo();
