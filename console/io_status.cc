#include "console/io_status.h"

#include "core/raise.h"

thread_local constinit std::int32_t IoStatus = 0;

// Out of line, so that its return address is the place just after the call.
__attribute__((noinline)) void CheckIo() {
  if (IoStatus == 0) return;
  RaiseInOutError(TakeIoStatus(), MEAN_CALLER_ADDRESS());
}
