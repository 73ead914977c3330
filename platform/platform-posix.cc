// The POSIX backend of the platform layer.  The standard handles are file
// descriptors 0, 1 and 2; error numbers become Windows system error codes
// through one table; processor faults arrive as signals.
#include <errno.h>  // program_invocation_name too
#include <fcntl.h>
#include <limits.h>
#include <link.h>  // ElfW
#include <poll.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "platform/aarch64_access.h"
#include "platform/file_read_ahead.h"
#include "platform/platform.h"
#include "platform/posix_errors.h"

namespace platform {
namespace {

int DescriptorOf(StdHandle which) {
  switch (which) {
    case StdHandle::kInput:
      return STDIN_FILENO;
    case StdHandle::kOutput:
      return STDOUT_FILENO;
    case StdHandle::kError:
      return STDERR_FILENO;
  }
  return -1;
}

// Waits until a non-blocking descriptor is ready for the transfer.  Returns
// 0, or the error number of a wait that failed: the transfer then fails
// with it, since trying again at once would only find the descriptor not
// ready again.
int WaitReady(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

#if !(defined(__linux__) && defined(__x86_64__))
long ReadOnce(int fd, void* buffer, std::size_t count) {
  const ssize_t n = read(fd, buffer, count);
  return n >= 0 ? static_cast<long>(n) : -static_cast<long>(errno);
}
#endif

std::int32_t FinishFailedRead(int fd, int error, void* buffer, std::int32_t count,
                              std::int32_t* delivered) {
  for (;;) {
    if (error == EAGAIN || error == EWOULDBLOCK) error = WaitReady(fd, POLLIN);
    if (error != 0 && error != EINTR) {
      *delivered = 0;
      return SystemErrorCode(error, false);
    }
    const long n = ReadOnce(fd, buffer, static_cast<std::size_t>(count));
    if (n >= 0) {
      *delivered = static_cast<std::int32_t>(n);
      return 0;
    }
    error = static_cast<int>(-n);
  }
}

namespace {

void PutBackOnEndingSignals();

// Standard input as the file read ahead (file_read_ahead.h).
struct InputFile {
  std::int32_t ReadBlock(void* to, std::size_t count, std::size_t* got) const {
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, to, count);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno != EINTR) return SystemErrorCode(errno, false);
    }
  }
  std::int32_t ReadPiece(void* to, std::int32_t count, std::int32_t* delivered) const {
    return ReadDescriptor(STDIN_FILENO, to, count, delivered);
  }
  std::int32_t MoveTo(std::int64_t position) const {
    return lseek(STDIN_FILENO, static_cast<off_t>(position), SEEK_SET) < 0
               ? SystemErrorCode(errno, false)
               : 0;
  }
  std::int32_t ReadAt(std::int64_t position, void* to, std::int32_t count,
                      std::int32_t* delivered) const {
    for (;;) {
      const ssize_t n =
          pread(STDIN_FILENO, to, static_cast<std::size_t>(count), static_cast<off_t>(position));
      if (n >= 0) {
        *delivered = static_cast<std::int32_t>(n);
        return 0;
      }
      if (errno != EINTR) {
        *delivered = 0;
        return SystemErrorCode(errno, false);
      }
    }
  }
  std::int64_t Size() const {
    struct stat info;
    return fstat(STDIN_FILENO, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  }
};

// Standard input on a regular file is read ahead.  Pipes, terminals,
// sockets and other devices are read directly, so that no byte is taken
// from them ahead, and so is a file that standard output or error writes
// to.
class InputReadAhead : public FileReadAhead<InputFile> {
 public:
  // Whether the reads of standard input go through here.  The kind of
  // standard input is settled when the input stream opens on it.
  bool Applies() {
    if (!settled_) Settle();
    return Active();
  }

 private:
  static bool SameFile(int fd, const struct stat& input) {
    struct stat info;
    return fstat(fd, &info) == 0 && info.st_dev == input.st_dev && info.st_ino == input.st_ino;
  }

  void Settle() {
    settled_ = true;
    struct stat info;
    if (fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return;
    // Standard output or error on the same file may share the offset with
    // standard input (`<>file >&0`), and writes land where the offset
    // stands: the file is then read as any other input, so that every
    // write lands where the stream's own reads leave it.
    if (SameFile(STDOUT_FILENO, info) || SameFile(STDERR_FILENO, info)) return;
    const off_t start = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (start < 0) return;
    Start(InputFile{}, start);
    PutBackOnEndingSignals();
  }

  bool settled_ = false;
};

InputReadAhead input_read_ahead;

// Ends the process by the signal's default action, as if the program did
// not handle it, once the offset of standard input is put back.  The signal
// is blocked while its handler runs, so it ends the process as soon as the
// handler returns.  Safe in a signal handler.
void EndByDefaultAction(int signal_number) {
  input_read_ahead.PutBackAtEnd();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// The signals whose default action ends the process and that nothing else
// handles.  While standard input is read ahead, each puts its offset back
// first, so the run leaves it where the stream's own reads would, whatever
// ends it.  SIGKILL cannot be handled: it leaves the offset where it is.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

void OnEndingSignal(int signal_number) { EndByDefaultAction(signal_number); }

void PutBackOnEndingSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : kEndingSignals) {
    // A signal ignored from the start stays ignored.
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

// SIGPIPE and SIGXFSZ for the program's own write (a reader that has gone, a
// file at its size limit) are passed over: the write fails with its error,
// which the output reports.  The system sends them as from the process
// itself; sent by any other process, they have their default effect.
void OnWriteSignal(int signal_number, siginfo_t* info, void*) {
  if (info->si_code == SI_USER && info->si_pid == getpid()) return;
  EndByDefaultAction(signal_number);
}

class PosixPlatform final : public Platform {
 public:
  Handle GetStdHandle(StdHandle which) override {
    const int fd = DescriptorOf(which);
    if (fcntl(fd, F_GETFD) < 0) return kInvalidHandle;
    return fd;
  }

  FileType GetFileType(Handle handle) override {
    struct stat info;
    if (fstat(static_cast<int>(handle), &info) != 0) return FileType::kUnknown;
    if (S_ISCHR(info.st_mode)) return FileType::kChar;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FileType::kPipe;
    return FileType::kDisk;
  }

  void CloseHandle(Handle handle) override { close(static_cast<int>(handle)); }

  std::int32_t FinishReading(Handle handle) override {
    return handle == STDIN_FILENO ? input_read_ahead.PutBack() : 0;
  }

  // Standard input that is not read ahead here (no regular file, or one that
  // standard output or error writes to) is a descriptor the reader reads
  // itself.
  bool ReadsDescriptor(Handle handle) override {
    return handle == STDIN_FILENO && !input_read_ahead.Applies();
  }

  std::int32_t ReadFile(Handle handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    const int fd = static_cast<int>(handle);
    if (fd == STDIN_FILENO && input_read_ahead.Applies()) {
      return input_read_ahead.Read(buffer, count, delivered);
    }
    return ReadDescriptor(fd, buffer, count, delivered);
  }

  std::atomic<std::int64_t>* TakenCount(Handle handle) override {
    if (handle != STDIN_FILENO || !input_read_ahead.Applies()) return nullptr;
    return input_read_ahead.Taken();
  }

  std::int32_t ReadAhead(Handle, void* buffer, std::int32_t piece, std::int32_t count,
                         std::int32_t* delivered) override {
    return input_read_ahead.Hand(buffer, piece, count, delivered);
  }

  std::int64_t BytesAhead(Handle handle) override {
    if (handle != STDIN_FILENO || !input_read_ahead.Applies()) return 0;
    return input_read_ahead.BytesAhead();
  }

  std::int32_t ReadAt(Handle, std::int64_t at, void* buffer, std::int32_t count,
                      std::int32_t* delivered) override {
    return input_read_ahead.ReadAt(at, buffer, count, delivered);
  }

  void ResumeAt(Handle, std::int64_t taken) override { input_read_ahead.ResumeAt(taken); }

  std::int32_t WriteFile(Handle handle, const void* bytes, std::int32_t count) override {
    const int fd = static_cast<int>(handle);
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = static_cast<std::size_t>(count);
    while (left > 0) {
      const ssize_t n = write(fd, next, left);
      if (n > 0) {
        next += n;
        left -= static_cast<std::size_t>(n);
        continue;
      }
      // A device that takes nothing of what is left will take nothing of a
      // retry either: the write fails as on a full device.
      if (n == 0) return kErrorDiskFull;
      if (errno == EINTR) continue;
      int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) error = WaitReady(fd, POLLOUT);
      if (error != 0) return SystemErrorCode(error, true);
    }
    return 0;
  }
};

}  // namespace

Platform& HostPlatform() {
  static PosixPlatform system;
  return system;
}

namespace {

// Every error number with a code of its own.
struct HostError {
  int Number;
  std::int32_t Code;
};
constexpr HostError kHostErrors[] = {
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EROFS, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {EISDIR, kErrorInvalidFunction},
    {EINVAL, kErrorInvalidParameter},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {EFBIG, kErrorFileTooLarge},
    {ECONNRESET, kErrorNetworkNameGone},
    {EIO, kErrorIoDevice},
};

}  // namespace

std::int32_t SystemErrorCode(int host_error, bool writing) {
  // A broken pipe: the reader has gone from a write; a read has come to the
  // end of the input.
  if (host_error == EPIPE) return writing ? kErrorNoData : kErrorBrokenPipe;
  for (const HostError& e : kHostErrors) {
    if (e.Number == host_error) return e.Code;
  }
  return kErrorDeviceNotFunctioning;
}

// A reader that has gone and a file grown to its size limit are failed
// writes, EPIPE and EFBIG, which the output reports; they must not end the
// process.
void PrepareProcess() {
  struct sigaction action {};
  action.sa_sigaction = OnWriteSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGPIPE, SIGXFSZ}) sigaction(signal_number, &action, nullptr);
}

void WriteStdError(const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t n = write(STDERR_FILENO, next, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    next += n;
    count -= static_cast<std::size_t>(n);
  }
}

// There are no code pages here: the report's bytes are its characters.
void WriteReport(const char* text, std::size_t length) { WriteStdError(text, length); }

void ExitProcess(int status) {
  input_read_ahead.PutBack();
  _exit(status);
}

// ---------------------------------------------------------------------------
// Faults

namespace {

FaultHandler installed_handler = nullptr;
alignas(16) char fault_stack[64 * 1024];

// A fault this close to the stack pointer is the stack running out.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

#if defined(__aarch64__)
// The records after the registers in the fault context: a header of magic
// and size, the end marked by magic 0; the syndrome record's magic, "ESR"
// and 1, holds the exception syndrome of a data abort.
constexpr std::uint32_t kSyndromeRecordMagic = 0x45535201;

bool FindSyndrome(const mcontext_t& machine, std::uint64_t* syndrome) {
  const unsigned char* records = machine.__reserved;
  std::size_t at = 0;
  while (at + 16 <= sizeof machine.__reserved) {
    std::uint32_t magic = 0;
    std::uint32_t size = 0;
    std::memcpy(&magic, records + at, 4);
    std::memcpy(&size, records + at + 4, 4);
    if (magic == 0 || size < 8 || size > sizeof machine.__reserved - at) return false;
    if (magic == kSyndromeRecordMagic && size >= 16) {
      std::memcpy(syndrome, records + at + 8, 8);
      return true;
    }
    at += size;
  }
  return false;
}

// 1 for a write, 0 for a read or an instruction fetch.
std::uint32_t AccessOf(const mcontext_t& machine, std::uintptr_t accessed) {
  std::uint64_t syndrome = 0;
  if (FindSyndrome(machine, &syndrome)) {
    return SyndromeIsDataAbort(syndrome) && SyndromeIsWrite(syndrome) ? 1 : 0;
  }
  // No syndrome: the faulting instruction tells, unless the fault came from
  // fetching that very instruction.
  if (accessed == machine.pc) return 0;
  std::uint32_t instruction = 0;
  std::memcpy(&instruction, reinterpret_cast<const void*>(machine.pc), sizeof instruction);
  return InstructionWritesMemory(instruction) ? 1 : 0;
}
#endif

std::uint32_t FaultCodeOf(int signal_number, int signal_code) {
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS:
      return kFaultAccessViolation;
    case SIGFPE:
      switch (signal_code) {
        case FPE_INTDIV:
          return kFaultIntegerDivideByZero;
        case FPE_INTOVF:
          return kFaultIntegerOverflow;
        case FPE_FLTDIV:
          return kFaultFloatDivideByZero;
        case FPE_FLTOVF:
          return kFaultFloatOverflow;
        case FPE_FLTUND:
          return kFaultFloatUnderflow;
        case FPE_FLTRES:
          return kFaultFloatInexactResult;
        default:  // invalid operation, subscript out of range
          return kFaultFloatInvalidOperation;
      }
    case SIGILL:
      return signal_code == ILL_PRVOPC ? kFaultPrivilegedInstruction : kFaultIllegalInstruction;
  }
  return 0xC0000000u | static_cast<std::uint32_t>(signal_number);
}

void OnFault(int signal_number, siginfo_t* info, void* context) {
  if (info->si_code <= 0) {
    // Sent by a process (kill, sigqueue, tgkill), not raised by a fault of
    // the program's code: the system's default action, as for any signal
    // the program does not handle.
    EndByDefaultAction(signal_number);
    return;
  }
  FaultRecord fault;
  fault.Code = FaultCodeOf(signal_number, info->si_code);
  fault.Accessed = reinterpret_cast<std::uintptr_t>(info->si_addr);
  fault.Address = fault.Accessed;
#if defined(__x86_64__)
  const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
  fault.Address = static_cast<std::uintptr_t>(machine->gregs[REG_RIP]);
  const auto stack = static_cast<std::uintptr_t>(machine->gregs[REG_RSP]);
  // Bit 1 of the page-fault error code is set for a write.
  fault.Access = (machine->gregs[REG_ERR] & 2) != 0 ? 1 : 0;
#elif defined(__i386__)
  const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
  fault.Address = static_cast<std::uintptr_t>(machine->gregs[REG_EIP]);
  const auto stack = static_cast<std::uintptr_t>(machine->gregs[REG_ESP]);
  fault.Access = (machine->gregs[REG_ERR] & 2) != 0 ? 1 : 0;
#elif defined(__aarch64__)
  const auto& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  fault.Address = static_cast<std::uintptr_t>(machine.pc);
  const auto stack = static_cast<std::uintptr_t>(machine.sp);
  if (signal_number == SIGSEGV || signal_number == SIGBUS) {
    fault.Access = AccessOf(machine, fault.Accessed);
  }
#else
  (void)context;
  const std::uintptr_t stack = 0;
#endif
  if (signal_number == SIGSEGV && stack != 0) {
    const std::uintptr_t distance =
        fault.Accessed > stack ? fault.Accessed - stack : stack - fault.Accessed;
    if (distance < kStackOverflowReach) fault.Code = kFaultStackOverflow;
  }
  if (signal_number != SIGSEGV && signal_number != SIGBUS) {
    fault.Access = 0;
    fault.Accessed = 0;
  }
  installed_handler(fault);
  ExitProcess(1);  // the handler does not return; this is only a backstop
}

}  // namespace

void InstallFaultHandler(FaultHandler handler) {
  installed_handler = handler;
  stack_t alternate{};
  alternate.ss_sp = fault_stack;
  alternate.ss_size = sizeof fault_stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    sigaction(signal_number, &action, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Modules

namespace {

// Room for a path as the system gives it, its terminating zero included.
constexpr std::size_t kPathCapacity = PATH_MAX + 1;

const char* AfterLastSlash(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') name = p + 1;
  }
  return name;
}

// The file name of a path: the part after its last separator, cut to the
// room of a module name.
void CopyFileName(ModuleName& to, const char* path) {
  const char* from = AfterLastSlash(path);
  std::size_t i = 0;
  for (; i + 1 < sizeof to && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}

// The system shows the path of a program file that was removed while the
// program runs with this mark after it.  The mark is dropped when the file
// has gone (no link is left to it), so the name is the file's as started.
void DropDeletedMark(char* path, std::size_t length) {
  constexpr char kMark[] = " (deleted)";
  constexpr std::size_t kMarkLength = sizeof kMark - 1;
  struct stat info;
  if (length > kMarkLength && std::strcmp(path + length - kMarkLength, kMark) == 0 &&
      stat("/proc/self/exe", &info) == 0 && info.st_nlink == 0) {
    path[length - kMarkLength] = '\0';
  }
}

// The program's own image, known without opening any file: the linker puts
// the ELF header at the start of the first loaded segment, and the program
// headers follow it there.  The load base is the header's address.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

bool OwnImageHolds(std::uintptr_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(&__ehdr_start);
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(base + __ehdr_start.e_phoff);
  // Where the segment that starts the file lies, less its link address.
  std::uintptr_t bias = base;
  for (std::size_t i = 0; i < __ehdr_start.e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) {
      bias = base - segments[i].p_vaddr;
      break;
    }
  }
  for (std::size_t i = 0; i < __ehdr_start.e_phnum; ++i) {
    const ElfW(Phdr)& segment = segments[i];
    if (segment.p_type == PT_LOAD && address - (bias + segment.p_vaddr) < segment.p_memsz) {
      return true;
    }
  }
  return false;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t offset = 0;
  const char* path = "";
};

const char* ParseHex(const char* p, std::uintptr_t* value) {
  std::uintptr_t v = 0;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      v = v * 16 + static_cast<std::uintptr_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v = v * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
    } else {
      break;
    }
  }
  *value = v;
  return p;
}

const char* SkipField(const char* p) {
  while (*p != ' ' && *p != '\0') ++p;
  while (*p == ' ') ++p;
  return p;
}

Mapping ParseMapping(const char* line) {
  Mapping m;
  const char* p = ParseHex(line, &m.start);
  if (*p == '-') ++p;
  p = ParseHex(p, &m.end);
  while (*p == ' ') ++p;
  p = SkipField(p);  // permissions
  p = ParseHex(p, &m.offset);
  while (*p == ' ') ++p;
  p = SkipField(p);  // device
  p = SkipField(p);  // inode
  m.path = p;
  return m;
}

// Calls visit(line) for every line of /proc/self/maps until it returns true.
// Nothing is visited when the file cannot be opened: /proc is not mounted,
// or no descriptor is free.
template <typename Visit>
void ForEachMapping(Visit visit) {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char chunk[4096];
  char line[kPathCapacity + 128];  // the fields before the path take less
  std::size_t used = 0;
  bool done = false;
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !done; ++i) {
      if (chunk[i] != '\n') {
        if (used + 1 < sizeof line) line[used++] = chunk[i];
        continue;
      }
      line[used] = '\0';
      used = 0;
      done = visit(ParseMapping(line));
    }
    if (done) break;
  }
  close(fd);
}

}  // namespace

ModuleInfo FindModule(std::uintptr_t address) {
  ModuleInfo module;
  if (OwnImageHolds(address)) {
    module.Found = true;
    module.Base = reinterpret_cast<std::uintptr_t>(&__ehdr_start);
    OwnModuleName(module.Name);
    return module;
  }
  // Another module, a shared object: the process's mappings tell.  They come
  // in address order, and a file's mapping at offset 0, its load base, comes
  // before the rest of the file's mappings.
  char base_path[kPathCapacity] = {};
  std::uintptr_t base = 0;
  ForEachMapping([&](const Mapping& m) {
    if (m.offset == 0 && m.path[0] == '/') {
      std::strncpy(base_path, m.path, sizeof base_path - 1);
      base = m.start;
    }
    if (address < m.start || address >= m.end) return false;
    if (m.path[0] == '/' && std::strcmp(m.path, base_path) == 0) {
      module.Found = true;
      module.Base = base;
      CopyFileName(module.Name, base_path);
    }
    return true;
  });
  return module;
}

void OwnModuleName(ModuleName& name) {
  char path[kPathCapacity];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof path) {
    path[n] = '\0';
    DropDeletedMark(path, static_cast<std::size_t>(n));
    CopyFileName(name, path);
    return;
  }
  // Without /proc: the path of the file the system started, else the name
  // the program was started by.
  const auto started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  CopyFileName(name, started != nullptr ? started : program_invocation_name);
}

}  // namespace platform
