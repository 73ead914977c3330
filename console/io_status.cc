#include "console/io_status.h"

#include "runtime/failures.h"

thread_local std::int32_t IoStatus = 0;

// Out of line, so that its return address is the place just after the call.
__attribute__((noinline)) void CheckIo() {
  if (IoStatus == 0) return;
  const std::int32_t code = TakeIoStatus();
  throw EInOutError(code, __builtin_extract_return_addr(__builtin_return_address(0)));
}
