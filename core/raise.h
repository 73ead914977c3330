// Every failure that the program's own code raises comes from here.  Each
// raise takes the code address it is reported at.
#pragma once

#include <cstdint>

// The code address of the place where it stands in the source: the address
// of an instruction of its own, emitted there, in the function that holds
// it.  Each use is a separate instruction whose text carries a number of
// its own, so no compiler can merge two uses into one; a compiler may merge
// the calls to a raise that follow, but not the addresses they pass.
#define MEAN_SITE_TEXT_OF(x) #x
#define MEAN_SITE_TEXT(x) MEAN_SITE_TEXT_OF(x)
#if defined(__x86_64__)
#define MEAN_SITE_INSTRUCTION(n) "lea 0(%%rip), %0 # raise site " MEAN_SITE_TEXT(n)
#elif defined(__i386__)
#define MEAN_SITE_INSTRUCTION(n) "call 1f\n1: pop %0 # raise site " MEAN_SITE_TEXT(n)
#elif defined(__aarch64__)
#define MEAN_SITE_INSTRUCTION(n) "adr %0, . // raise site " MEAN_SITE_TEXT(n)
#endif
#if defined(MEAN_SITE_INSTRUCTION)
#define MEAN_RAISE_SITE()                                          \
  (__extension__({                                                 \
    const void* mean_site;                                         \
    __asm__(MEAN_SITE_INSTRUCTION(__COUNTER__) : "=r"(mean_site)); \
    mean_site;                                                     \
  }))
#else
// Elsewhere: the address of a label of its own.
#define MEAN_RAISE_SITE()      \
  (__extension__({             \
    __label__ mean_site;       \
  mean_site:                   \
    __extension__&& mean_site; \
  }))
#endif

// EOverflow ("Floating point overflow"), reported at site.
[[noreturn]] void RaiseOverflow(const void* site);

// EIntOverflow ("Integer overflow"), reported at site.
[[noreturn]] void RaiseIntOverflow(const void* site);

// EInOutError for a non-zero I/O code, reported at site.
[[noreturn]] void RaiseInOutError(std::int32_t code, const void* site);
