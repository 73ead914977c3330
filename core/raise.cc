#include "core/raise.h"

#include "core/failures.h"

// Out of line and never inlined, so that the return address is the place in
// the code that found the failure.
__attribute__((noinline, cold)) void RaiseOverflow() { throw EOverflow(MEAN_CALLER_ADDRESS()); }

__attribute__((noinline, cold)) void RaiseIntOverflow() {
  throw EIntOverflow(MEAN_CALLER_ADDRESS());
}

__attribute__((noinline, cold)) void RaiseInOutError(std::int32_t code, const void* address) {
  throw EInOutError(code, address);
}
