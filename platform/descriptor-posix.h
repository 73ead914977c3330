// The POSIX backend's read of a descriptor, made in line by the reader
// itself (Platform::ReadsDescriptor).  Entering the kernel empties the
// processor's store of return addresses on some machines: every return from
// a function that was called before the read and returns after it is then
// a missed guess, and on a pipe, where every block of 128 bytes is a read of
// its own, that costs block after block.  So the reader makes the read in
// its own loop: on x86-64 Linux with no call at all between the loop and the
// system, and elsewhere through the C library's read alone.  Measured on
// x86-64 Linux, the benchmark's pipe of 10^7 lines takes 1.04 to 1.05 times
// as long when these reads go through ReadFile, and 1.02 to 1.08 times as
// long with the C library's read in line (three runs of the programs taking
// turns).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// One read(2) of up to count bytes: the number of bytes read, or minus the
// error number.
#if defined(__linux__) && defined(__x86_64__)
inline long ReadOnce(int fd, void* buffer, std::size_t count) {
  constexpr long kRead = 0;  // the system call's number on x86-64 Linux
  long result;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "0"(kRead), "D"(long{fd}), "S"(buffer), "d"(count)
                   : "rcx", "r11", "memory");
  return result;
}
#else
long ReadOnce(int fd, void* buffer, std::size_t count);
#endif

// What follows a read that failed with the error number: a read that a
// signal interrupted is made again, one that would block waits for its
// bytes and is made again, and every other failure returns its system error
// code with nothing delivered.
std::int32_t FinishFailedRead(int fd, int error, void* buffer, std::int32_t count,
                              std::int32_t* delivered);

// One read of up to count bytes, with ReadFile's result.
inline std::int32_t ReadDescriptor(int fd, void* buffer, std::int32_t count,
                                   std::int32_t* delivered) {
  const long n = ReadOnce(fd, buffer, static_cast<std::size_t>(count));
  if (n >= 0) {
    *delivered = static_cast<std::int32_t>(n);
    return 0;
  }
  return FinishFailedRead(fd, static_cast<int>(-n), buffer, count, delivered);
}

}  // namespace platform
