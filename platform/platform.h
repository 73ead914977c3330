// The program's view of the operating system: standard handles, byte
// transfer, device types, the process exit and the module lookup that the
// failure report needs.  Everything above this layer speaks in the system's
// error codes (the numbers of the console system: 2 file not found, 5 access
// denied, 109 broken pipe, 112 disk full, ...), whatever the host system is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

using Handle = std::intptr_t;

// Room for a module's file name (the part of its path after the last
// separator, however long the path), its terminating zero included: 260
// characters, held as UTF-8 (up to 3 bytes each).
inline constexpr std::size_t kModuleNameCapacity = 260 * 3 + 1;
using ModuleName = char[kModuleNameCapacity];
inline constexpr Handle kInvalidHandle = -1;

enum class StdHandle { kInput, kOutput, kError };

enum class FileType {
  kUnknown,  // no valid handle, or a type the system cannot tell
  kChar,     // a character device: a terminal, /dev/null, /dev/full
  kDisk,     // a regular file
  kPipe,     // a pipe or a socket
};

// The system error codes that the program names: those the console
// streams, the failure messages and the POSIX backend's table use.
inline constexpr std::int32_t kErrorInvalidFunction = 1;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorPathNotFound = 3;
inline constexpr std::int32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::int32_t kErrorAccessDenied = 5;
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorNotEnoughMemory = 8;
inline constexpr std::int32_t kErrorDeviceNotFunctioning = 31;
inline constexpr std::int32_t kErrorNetworkNameGone = 64;
inline constexpr std::int32_t kErrorInvalidParameter = 87;
inline constexpr std::int32_t kErrorBrokenPipe = 109;
inline constexpr std::int32_t kErrorDiskFull = 112;
inline constexpr std::int32_t kErrorFileTooLarge = 223;
inline constexpr std::int32_t kErrorNoData = 232;  // the pipe is being closed
inline constexpr std::int32_t kErrorIoDevice = 1117;

// The services the console streams use.  The streams hold a reference to one
// of these, so that tests can put a recording fake in place of the system.
class Platform {
 public:
  virtual ~Platform() = default;

  // Reads as ReadFile does.  A handle that the backend has said, when it was
  // opened, to be a descriptor for the reader itself (ReadsDescriptor) is
  // read right here, with the system's read; each backend's header defines
  // it in line.
  std::int32_t Read(Handle handle, bool descriptor, void* buffer, std::int32_t count,
                    std::int32_t* delivered);

  // Asked once when an input stream opens on the handle: whether it is a
  // descriptor that the reader reads itself, with the system's read and no
  // call of ReadFile.  Only the POSIX backend says yes, for standard input
  // that it does not read ahead.
  virtual bool ReadsDescriptor(Handle) { return false; }
  // Asked once when an input stream opens on the handle: the count of the
  // bytes the reader has taken, when the backend reads the handle ahead
  // and lets it take many pieces from one ReadAhead; otherwise null.  The
  // reader adds every piece it takes to the count, and the backend puts
  // the handle's position back to where it started plus the count
  // (FinishReading, or a signal or console event that ends the process).
  // Each backend has one for standard input that it reads ahead, a
  // regular file.
  virtual std::atomic<std::int64_t>* TakenCount(Handle) { return nullptr; }
  // For a handle with a TakenCount: the bytes that reads of `piece` bytes
  // each would deliver from here on, up to `count` of them, as many whole
  // pieces as the backend holds read ahead, reading ahead when it holds
  // none.  Only the last piece handed over may be short.  A failure comes
  // where a read of `piece` bytes at the same place fails, or where the
  // handle cannot be put back to that place for such a read (with that
  // failure's code).  None of the bytes counts as taken.  Returns 0 and
  // the number delivered (0 at the end of the input), or a system error
  // code.
  virtual std::int32_t ReadAhead(Handle handle, void* buffer, std::int32_t piece,
                                 std::int32_t count, std::int32_t* delivered) {
    static_cast<void>(count);
    return ReadFile(handle, buffer, piece, delivered);
  }
  // For a handle with a TakenCount, a regular file: the bytes it holds now
  // from where the reader's reads began; 0 where the backend cannot read
  // it at any place (ReadAt).
  virtual std::int64_t BytesAhead(Handle) { return 0; }
  // For a handle with a TakenCount: up to `count` bytes of the file from
  // `at` on (counted from where the reader's reads began), read without
  // moving the handle's position, by any thread at any time.  Returns 0
  // and the number delivered (0 past the end), or a system error code.
  virtual std::int32_t ReadAt(Handle, std::int64_t at, void* buffer, std::int32_t count,
                              std::int32_t* delivered) {
    static_cast<void>(at);
    static_cast<void>(buffer);
    static_cast<void>(count);
    *delivered = 0;
    return kErrorInvalidFunction;
  }
  // For a handle with a TakenCount: the reader's own reads go on as if it
  // had taken `taken` bytes from where its reads began (the count becomes
  // that, and the next ReadAhead delivers the bytes from there).
  virtual void ResumeAt(Handle, std::int64_t taken) { static_cast<void>(taken); }
  // The standard handle, or kInvalidHandle when there is none.
  virtual Handle GetStdHandle(StdHandle which) = 0;
  virtual FileType GetFileType(Handle handle) = 0;
  virtual void CloseHandle(Handle handle) = 0;
  // The input stream is done with the handle, at the end of the run: a
  // handle that the backend read ahead gets its position put back where the
  // stream's own reads leave it.  Returns 0 or a system error code.
  virtual std::int32_t FinishReading(Handle) { return 0; }
  // Reads up to `count` bytes.  Returns 0 and the number delivered in
  // `*delivered` (0 at the end of the input), or a system error code.
  virtual std::int32_t ReadFile(Handle handle, void* buffer, std::int32_t count,
                                std::int32_t* delivered) = 0;
  // Writes all `count` bytes.  Returns 0 or a system error code.
  virtual std::int32_t WriteFile(Handle handle, const void* bytes, std::int32_t count) = 0;
};

// The host system's services.
Platform& HostPlatform();

// Start-up of the process: a reader of standard output that has gone must
// give a write error, not end the process.
void PrepareProcess();

// Writes bytes to standard error, ignoring every failure.  Safe in a fault
// handler.
void WriteStdError(const void* bytes, std::size_t count);

// Writes the text of a failure report to standard error, ignoring every
// failure; with code pages the text (UTF-8) is written in the OEM code page.
// Safe in a fault handler.
void WriteReport(const char* text, std::size_t length);

// Ends the process at once with the status.  Safe in a fault handler.
[[noreturn]] void ExitProcess(int status);

// A processor fault as the system reports it: its fault code (the Windows
// exception codes: 0xC0000005 access violation, 0xC0000094 integer
// division by zero, ...), the code address at which the program stopped, and
// for an access violation the kind of access and the address accessed.
struct FaultRecord {
  std::uint32_t Code = 0;
  std::uintptr_t Address = 0;
  std::uint32_t Access = 0;  // 0 read, anything else write
  std::uintptr_t Accessed = 0;
};
inline constexpr std::uint32_t kFaultAccessViolation = 0xC0000005u;
inline constexpr std::uint32_t kFaultIllegalInstruction = 0xC000001Du;
inline constexpr std::uint32_t kFaultArrayBoundsExceeded = 0xC000008Cu;
inline constexpr std::uint32_t kFaultFloatDenormalOperand = 0xC000008Du;
inline constexpr std::uint32_t kFaultFloatDivideByZero = 0xC000008Eu;
inline constexpr std::uint32_t kFaultFloatInexactResult = 0xC000008Fu;
inline constexpr std::uint32_t kFaultFloatInvalidOperation = 0xC0000090u;
inline constexpr std::uint32_t kFaultFloatOverflow = 0xC0000091u;
inline constexpr std::uint32_t kFaultFloatStackCheck = 0xC0000092u;
inline constexpr std::uint32_t kFaultFloatUnderflow = 0xC0000093u;
inline constexpr std::uint32_t kFaultIntegerDivideByZero = 0xC0000094u;
inline constexpr std::uint32_t kFaultIntegerOverflow = 0xC0000095u;
inline constexpr std::uint32_t kFaultPrivilegedInstruction = 0xC0000096u;
inline constexpr std::uint32_t kFaultStackOverflow = 0xC00000FDu;
inline constexpr std::uint32_t kFaultControlC = 0xC000013Au;

// Called on the fault, on a stack of its own; it must not return.  Only
// async-signal-safe work may be done in it.
using FaultHandler = void (*)(const FaultRecord& fault);
void InstallFaultHandler(FaultHandler handler);

// The module (executable or shared object) whose mapped file holds an
// address: its load base and the file name, the part of its path after the
// last separator.  The program's own module is known without opening any
// file, so it is found with no descriptor free and without /proc.  Safe in
// a fault handler; works on fixed buffers.
struct ModuleInfo {
  bool Found = false;
  std::uintptr_t Base = 0;
  ModuleName Name = {};
};
ModuleInfo FindModule(std::uintptr_t address);
// The file name of the program's own executable ("" when unknown).
void OwnModuleName(ModuleName& name);

}  // namespace platform

// What each backend holds in line, and what only some systems have: the
// read of the reader's own descriptor, code pages, string resources and
// slash options.
#if defined(_WIN32)
#include "platform/platform-win32.h"
#else
#include "platform/platform-posix.h"
#endif
