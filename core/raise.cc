#include "core/raise.h"

#include "core/failures.h"

// Out of line, in a unit of their own: the raise paths stay out of the code
// that checks.
void RaiseOverflow(const void* site) { throw EOverflow(site); }

void RaiseIntOverflow(const void* site) { throw EIntOverflow(site); }

void RaiseInOutError(std::int32_t code, const void* site) { throw EInOutError(code, site); }
