// Every failure that the program's own code raises comes from here.  Each
// raise takes the code address it is reported at.
#pragma once

#include <cstdint>

// The code address of the place where it stands in the source.  Each use is
// a label of its own, in the code of the function that holds it, so no two
// uses share an address: a compiler may merge the calls to a raise that
// follow, but not the addresses they pass.
#define MEAN_RAISE_SITE()      \
  (__extension__({             \
    __label__ mean_site;       \
  mean_site:                   \
    __extension__&& mean_site; \
  }))

// EOverflow ("Floating point overflow"), reported at site.
[[noreturn]] void RaiseOverflow(const void* site);

// EIntOverflow ("Integer overflow"), reported at site.
[[noreturn]] void RaiseIntOverflow(const void* site);

// EInOutError for a non-zero I/O code, reported at address: the caller
// passes its own return address, so that the failure belongs to the place
// that made the check.
[[noreturn]] void RaiseInOutError(std::int32_t code, const void* address);

// The address just after the call to the function that uses it.
#define MEAN_CALLER_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))
