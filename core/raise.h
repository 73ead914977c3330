// Every failure that the program's own code raises comes from here.  Each
// raise takes the code address it is reported at: the place just after the
// call that found the failure.
#pragma once

#include <cstdint>

// EOverflow ("Floating point overflow"), reported at the code that called
// the raise.
[[noreturn]] void RaiseOverflow();

// EIntOverflow ("Integer overflow"), reported at the code that called the
// raise.
[[noreturn]] void RaiseIntOverflow();

// EInOutError for a non-zero I/O code, reported at address: the caller
// passes its own return address, so that the failure belongs to the place
// that made the check.
[[noreturn]] void RaiseInOutError(std::int32_t code, const void* address);

// The address just after the call to the function that uses it.
#define MEAN_CALLER_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))
