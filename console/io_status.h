// The I/O status of the console dialogue: 0 when no failure is pending,
// otherwise the code of the last failed console operation (a system error
// code, or one of the console's own: kIoInputNotOpen, kIoOutputNotOpen,
// kIoInvalidNumber, core/failures.h).  Console operations never raise for
// trouble with a stream; they leave a code here, and the caller takes it or
// checks it.
#pragma once

#include <cstdint>

#include "core/failures.h"
#include "core/raise.h"

extern thread_local constinit std::int32_t IoStatus;

// Returns IoStatus and sets it to 0.
inline std::int32_t TakeIoStatus() {
  const std::int32_t code = IoStatus;
  IoStatus = 0;
  return code;
}

// When IoStatus is not 0: takes it and raises EInOutError with that code,
// reported at site.  Each check passes MEAN_RAISE_SITE(), an address in the
// function that makes the check: a return address would not do, since a
// call at the end of a function may become a jump, and its return address
// then lies in the caller's caller.
inline void CheckIo(const void* site) {
  if (IoStatus != 0) RaiseInOutError(TakeIoStatus(), site);
}
