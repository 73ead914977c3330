// The POSIX backend's one table from host error numbers to the Windows
// system error codes that the layers above speak.
#pragma once

#include <cstdint>

namespace platform {

// Maps an error number (errno) to a system error code.  `writing` tells a
// failed write from a failed read where the two differ (a broken pipe).
std::int32_t SystemErrorCode(int host_error, bool writing);

}  // namespace platform
