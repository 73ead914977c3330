#include "core/raise.h"

#include "core/failures.h"

// Out of line and cold: the raise paths stay out of the code that checks.
__attribute__((noinline, cold)) void RaiseOverflow(const void* site) { throw EOverflow(site); }

__attribute__((noinline, cold)) void RaiseIntOverflow(const void* site) {
  throw EIntOverflow(site);
}

__attribute__((noinline, cold)) void RaiseInOutError(std::int32_t code, const void* site) {
  throw EInOutError(code, site);
}
