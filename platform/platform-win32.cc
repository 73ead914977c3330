// The Windows backend of the platform layer.  The standard handles, byte
// transfer and device types are the system's own, and so are the error
// codes; texts pass through the ANSI and OEM code pages; the failure texts
// are the program's string resources; processor faults arrive as structured
// exceptions at the process's last-chance filter.
#include <windows.h>

#include <cstring>

#include "platform/file_read_ahead.h"
#include "platform/platform.h"
#include "platform/threads.h"

namespace platform {
namespace {

UINT ansi_code_page = CP_ACP;

HANDLE AsSystemHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD StdHandleNumber(StdHandle which) {
  switch (which) {
    case StdHandle::kInput:
      return STD_INPUT_HANDLE;
    case StdHandle::kOutput:
      return STD_OUTPUT_HANDLE;
    case StdHandle::kError:
      return STD_ERROR_HANDLE;
  }
  return STD_ERROR_HANDLE;
}

// The code of the failure just reported by the system.
std::int32_t LastError() {
  const DWORD error = ::GetLastError();
  return error != 0 ? static_cast<std::int32_t>(error) : ERROR_GEN_FAILURE;
}

// One read of up to count bytes, with ReadFile's result.
std::int32_t ReadHandle(HANDLE handle, void* buffer, std::int32_t count, std::int32_t* delivered) {
  DWORD read = 0;
  if (!::ReadFile(handle, buffer, static_cast<DWORD>(count), &read, nullptr)) {
    *delivered = 0;
    return LastError();
  }
  *delivered = static_cast<std::int32_t>(read);
  return 0;
}

// Standard input as the file read ahead (file_read_ahead.h).  A read at a
// place moves the file pointer too, as every read of a handle that is not
// overlapped does: the pointer is put where the stream's reads go on before
// any of them (ResumeAt), and back at the end, once no other thread reads
// (StopReaders).
struct InputFile {
  HANDLE Handle = nullptr;

  std::int32_t ReadBlock(void* to, std::size_t count, std::size_t* got) const {
    std::int32_t read = 0;
    const std::int32_t error = ReadHandle(Handle, to, static_cast<std::int32_t>(count), &read);
    *got = static_cast<std::size_t>(read);
    return error;
  }
  std::int32_t ReadPiece(void* to, std::int32_t count, std::int32_t* delivered) const {
    return ReadHandle(Handle, to, count, delivered);
  }
  std::int32_t MoveTo(std::int64_t position) const {
    LARGE_INTEGER at;
    at.QuadPart = position;
    return ::SetFilePointerEx(Handle, at, nullptr, FILE_BEGIN) ? 0 : LastError();
  }
  std::int32_t ReadAt(std::int64_t position, void* to, std::int32_t count,
                      std::int32_t* delivered) const {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(position);
    place.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD read = 0;
    if (!::ReadFile(Handle, to, static_cast<DWORD>(count), &read, &place)) {
      *delivered = 0;
      const DWORD error = ::GetLastError();
      // Past the end a read at a place fails so.
      return error == ERROR_HANDLE_EOF ? 0 : LastError();
    }
    *delivered = static_cast<std::int32_t>(read);
    return 0;
  }
  std::int64_t Size() const {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(Handle, &size)) return -1;
    return size.QuadPart;
  }
};

// What tells a file apart from every other: its volume and its number there.
struct FileIdentity {
  ULONGLONG Volume = 0;
  unsigned char Number[16] = {};

  bool operator==(const FileIdentity& other) const {
    return Volume == other.Volume && std::memcmp(Number, other.Number, sizeof Number) == 0;
  }
};

// The identities of two files as the system gives them: the 128-bit file
// numbers where it has them (since Windows 8; ReFS needs them), else the
// 64-bit ones.  False when it can give neither for both.
bool IdentitiesOf(HANDLE first, HANDLE second, FileIdentity* identities) {
  const HANDLE handles[2] = {first, second};
  FILE_ID_INFO wide[2];
  if (::GetFileInformationByHandleEx(first, FileIdInfo, &wide[0], sizeof wide[0]) &&
      ::GetFileInformationByHandleEx(second, FileIdInfo, &wide[1], sizeof wide[1])) {
    for (int i = 0; i < 2; ++i) {
      identities[i].Volume = wide[i].VolumeSerialNumber;
      std::memcpy(identities[i].Number, &wide[i].FileId, sizeof identities[i].Number);
    }
    return true;
  }
  for (int i = 0; i < 2; ++i) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handles[i], &info)) return false;
    const ULONGLONG number = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identities[i].Volume = info.dwVolumeSerialNumber;
    std::memcpy(identities[i].Number, &number, sizeof number);
  }
  return true;
}

// Whether the standard handle may write to the file that `input` reads: it
// is a file too, and the same one, or one the system cannot tell apart.
bool MayWriteTo(DWORD which, HANDLE input) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      ::GetFileType(handle) != FILE_TYPE_DISK) {
    return false;
  }
  FileIdentity identities[2];
  return !IdentitiesOf(input, handle, identities) || identities[0] == identities[1];
}

void PutBackOnConsoleEvents();

// Standard input on a file (of the disk type) is read ahead.  Pipes, the
// console and other devices are read directly, so that no byte is taken
// from them ahead, and so is a file that standard output or error writes
// to.
class InputReadAhead : public FileReadAhead<InputFile> {
 public:
  // Whether the reads of the handle go through here: it is standard input,
  // read ahead.  The kind of standard input is settled when the input
  // stream opens on it.
  bool Applies(Handle handle) {
    if (!settled_) Settle();
    return Active() && handle == reinterpret_cast<Handle>(input_);
  }

 private:
  void Settle() {
    settled_ = true;
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE ||
        ::GetFileType(input) != FILE_TYPE_DISK) {
      return;
    }
    // Standard output or error on the same file may share its file pointer
    // with standard input (the same handle, or one duplicated from it), and
    // writes land where the pointer stands: the file is then read as any
    // other input, so that every write lands where the stream's own reads
    // leave it.
    if (MayWriteTo(STD_OUTPUT_HANDLE, input) || MayWriteTo(STD_ERROR_HANDLE, input)) return;
    LARGE_INTEGER start;
    if (!::SetFilePointerEx(input, LARGE_INTEGER{}, &start, FILE_CURRENT)) return;
    input_ = input;
    Start(InputFile{input}, start.QuadPart);
    PutBackOnConsoleEvents();
  }

  bool settled_ = false;
  HANDLE input_ = nullptr;
};

InputReadAhead input_read_ahead;

// The thread that reads standard input, and its id.
HANDLE reading_thread = nullptr;
DWORD reading_thread_id = 0;

// Before a put-back: stops every other thread that may read standard input,
// the pool's (StopStartedThreads) and the reading thread, so that no read of
// theirs moves the file pointer after it.  The reading thread may be reading
// a chunk of the pool's when one of the pool's threads ends the run.
void StopReaders() {
  StopStartedThreads();
  if (reading_thread != nullptr && reading_thread_id != ::GetCurrentThreadId()) {
    StopThread(reading_thread);
  }
}

// A console event (Ctrl-C, Ctrl-Break, the console closed, the user logging
// off, the system shutting down) comes on a thread of its own.  The file
// pointer of standard input is put back, and the event has its default
// effect: the next handler, the system's, ends the process.
BOOL WINAPI OnConsoleEvent(DWORD) {
  StopReaders();
  input_read_ahead.PutBackAtEnd();
  return FALSE;
}

void PutBackOnConsoleEvents() {
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, ::GetCurrentThread(), process, &reading_thread,
                         THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0)) {
    reading_thread = nullptr;
  }
  reading_thread_id = ::GetCurrentThreadId();
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

class WindowsPlatform final : public Platform {
 public:
  Handle GetStdHandle(StdHandle which) override {
    const HANDLE handle = ::GetStdHandle(StdHandleNumber(which));
    if (handle == INVALID_HANDLE_VALUE) return kInvalidHandle;
    return reinterpret_cast<Handle>(handle);
  }

  FileType GetFileType(Handle handle) override {
    switch (::GetFileType(AsSystemHandle(handle))) {
      case FILE_TYPE_UNKNOWN:
        return FileType::kUnknown;
      case FILE_TYPE_CHAR:
        return FileType::kChar;
      case FILE_TYPE_PIPE:
        return FileType::kPipe;
      default:
        return FileType::kDisk;
    }
  }

  void CloseHandle(Handle handle) override { ::CloseHandle(AsSystemHandle(handle)); }

  std::atomic<std::int64_t>* TakenCount(Handle handle) override {
    return input_read_ahead.Applies(handle) ? input_read_ahead.Taken() : nullptr;
  }

  std::int32_t ReadAhead(Handle, void* buffer, std::int32_t piece, std::int32_t count,
                         std::int32_t* delivered) override {
    return input_read_ahead.Hand(buffer, piece, count, delivered);
  }

  std::int64_t BytesAhead(Handle handle) override {
    return input_read_ahead.Applies(handle) ? input_read_ahead.BytesAhead() : 0;
  }

  std::int32_t ReadAt(Handle, std::int64_t at, void* buffer, std::int32_t count,
                      std::int32_t* delivered) override {
    return input_read_ahead.ReadAt(at, buffer, count, delivered);
  }

  void ResumeAt(Handle, std::int64_t taken) override { input_read_ahead.ResumeAt(taken); }

  // The run ends.  After a processor fault the pool's threads may still
  // read, and so may the reading thread where the fault is a worker's: they
  // are stopped first.  At every other end the pool has joined its threads
  // before, and nothing is stopped.
  std::int32_t FinishReading(Handle handle) override {
    if (!input_read_ahead.Applies(handle)) return 0;
    StopReaders();
    return input_read_ahead.PutBack();
  }

  std::int32_t ReadFile(Handle handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    if (input_read_ahead.Applies(handle)) return input_read_ahead.Read(buffer, count, delivered);
    return ReadHandle(AsSystemHandle(handle), buffer, count, delivered);
  }

  // One request: the system takes every byte of it or fails.
  std::int32_t WriteFile(Handle handle, const void* bytes, std::int32_t count) override {
    DWORD written = 0;
    if (!::WriteFile(AsSystemHandle(handle), bytes, static_cast<DWORD>(count), &written, nullptr)) {
      return LastError();
    }
    return 0;
  }
};

// UTF-16 to UTF-8, at most capacity bytes with the terminating zero.
void CopyAsUtf8(const wchar_t* text, int length, char* to, std::size_t capacity) {
  const int made = ::WideCharToMultiByte(CP_UTF8, 0, text, length, to,
                                         static_cast<int>(capacity) - 1, nullptr, nullptr);
  to[made > 0 ? made : 0] = '\0';
}

}  // namespace

Platform& HostPlatform() {
  static WindowsPlatform system;
  return system;
}

// No dialog box ever: a fault ends in the program's own report.
void PrepareProcess() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void WriteStdError(const void* bytes, std::size_t count) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), bytes, static_cast<DWORD>(count), &written,
              nullptr);
}

void WriteReport(const char* text, std::size_t length) {
  // Static, so that a report after a stack overflow needs little stack.  A
  // report of 1024 characters takes at most 2 bytes a character in any OEM
  // code page.
  static wchar_t wide[2048];
  static char bytes[4096];
  const int characters =
      ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide, 2048);
  // The byte count first, then the bytes.
  int count = ::WideCharToMultiByte(CP_OEMCP, 0, wide, characters, nullptr, 0, nullptr, nullptr);
  if (count > static_cast<int>(sizeof bytes)) count = sizeof bytes;
  count = ::WideCharToMultiByte(CP_OEMCP, 0, wide, characters, bytes, count, nullptr, nullptr);
  WriteStdError(bytes, static_cast<std::size_t>(count > 0 ? count : 0));
}

void ExitProcess(int status) {
  // The input's close (FinishReading) has done both already, unless a fault
  // in the run's end cut it short.
  StopReaders();
  input_read_ahead.PutBack();
  ::ExitProcess(static_cast<UINT>(status));
}

// ---------------------------------------------------------------------------
// Code pages and string resources

void NoteAnsiCodePage() { ansi_code_page = ::GetACP(); }

int TextToAnsi(const char* text, int count, char* bytes, int capacity) {
  wchar_t wide[256];
  if (count > 256) count = 256;
  if (count <= 0) return 0;
  for (int i = 0; i < count; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  const int made =
      ::WideCharToMultiByte(ansi_code_page, 0, wide, count, bytes, capacity, nullptr, nullptr);
  return made > 0 ? made : 0;
}

void LoadText(unsigned id, char* text, std::size_t capacity) {
  wchar_t loaded[256];
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, loaded, 256);
  CopyAsUtf8(loaded, length, text, capacity);
  if (length <= 0) text[0] = '\0';
}

// ---------------------------------------------------------------------------
// Faults

namespace {

FaultHandler installed_handler = nullptr;

// Room kept back on the stack for the report of a stack overflow.
constexpr ULONG kStackKeptBack = 64 * 1024;

// After a stack overflow the report runs on a stack of its own: not every
// system keeps back the room asked for.
alignas(16) char fault_stack[64 * 1024];
FaultRecord stack_fault;

[[noreturn]] void HandleOnFaultStack() {
  char* const top = fault_stack + sizeof fault_stack;
  // The thread's stack bounds are those of the new stack from here on, for
  // the system's stack probes and for a fault inside the report.
  NT_TIB* bounds = nullptr;  // the thread's information block, at its own address
#if defined(__x86_64__)
  asm volatile("mov %%gs:0x30, %0" : "=r"(bounds));
#elif defined(__i386__)
  asm volatile("mov %%fs:0x18, %0" : "=r"(bounds));
#endif
  bounds->StackBase = top;
  bounds->StackLimit = fault_stack;
#if defined(__x86_64__)
  // 32 bytes of home space for the callee, the stack aligned to 16 at the
  // call.
  asm volatile("mov %0, %%rsp\n\tsub $32, %%rsp\n\tcall *%%rax\n\tud2"
               :
               : "r"(top), "c"(&stack_fault), "a"(installed_handler)
               : "memory");
#elif defined(__i386__)
  asm volatile("mov %0, %%esp\n\tsub $12, %%esp\n\tpush %%ecx\n\tcall *%%eax\n\tud2"
               :
               : "r"(top), "c"(&stack_fault), "a"(installed_handler)
               : "memory");
#endif
  installed_handler(stack_fault);
  ::ExitProcess(1);
}

// Called by the system's last-chance filter for an exception that nothing
// handled.  With a debugger attached the system hands the exception to the
// debugger instead, and this is never called.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
#if defined(__i386__) || defined(__x86_64__)
  // A pending floating-point condition must not fire again in the report.
  asm volatile("fnclex");
#endif
  FaultRecord fault;
  fault.Code = record.ExceptionCode;
  fault.Address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    fault.Access = static_cast<std::uint32_t>(record.ExceptionInformation[0]);
    fault.Accessed = static_cast<std::uintptr_t>(record.ExceptionInformation[1]);
  }
  installed_handler(fault);
  ::ExitProcess(1);  // the handler does not return; this is only a backstop
}

// A stack overflow is taken at once, before the system looks for handlers
// up the exhausted stack: the search itself needs more stack than some
// systems keep back.  A debugger, when there is one, gets it as usual.
LONG WINAPI OnStackOverflow(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  if (record.ExceptionCode != EXCEPTION_STACK_OVERFLOW || ::IsDebuggerPresent()) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  stack_fault.Code = record.ExceptionCode;
  stack_fault.Address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  HandleOnFaultStack();
}

}  // namespace

void InstallFaultHandler(FaultHandler handler) {
  installed_handler = handler;
  ULONG kept_back = kStackKeptBack;
  ::SetThreadStackGuarantee(&kept_back);
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  ::AddVectoredExceptionHandler(1, OnStackOverflow);
}

// ---------------------------------------------------------------------------
// Modules

namespace {

// The module's file name, after the last backslash of its path, at most
// 260 characters, as UTF-8.
void NameAfterLastBackslash(const wchar_t* path, int length, ModuleName& name) {
  constexpr int kNameLength = 260;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (path[i] == L'\\') start = i + 1;
  }
  const int name_length = length - start < kNameLength ? length - start : kNameLength;
  CopyAsUtf8(path + start, name_length, name, sizeof name);
}

// The usual room for a module's path, and the room for the longest path the
// system can give.
constexpr DWORD kPathCapacity = 261;
constexpr DWORD kLongPathCapacity = 32768;

// The file name of a module; false when the system gives no path for it.
// The path is asked for in the usual room; a longer one comes back cut
// short, with the room's full length, and is then asked for again in the
// room for the longest path, so that the name is the path's own last part.
// That room is static: a report after a stack overflow has little stack.
bool ModuleFileName(HMODULE module, ModuleName& name) {
  wchar_t path[kPathCapacity];
  const DWORD length = ::GetModuleFileNameW(module, path, kPathCapacity);
  if (length == 0) return false;
  if (length < kPathCapacity) {
    NameAfterLastBackslash(path, static_cast<int>(length), name);
    return true;
  }
  static wchar_t long_path[kLongPathCapacity];
  const DWORD long_length = ::GetModuleFileNameW(module, long_path, kLongPathCapacity);
  if (long_length == 0) return false;
  NameAfterLastBackslash(
      long_path,
      static_cast<int>(long_length < kLongPathCapacity ? long_length : kLongPathCapacity - 1),
      name);
  return true;
}

}  // namespace

ModuleInfo FindModule(std::uintptr_t address) {
  ModuleInfo module;
  MEMORY_BASIC_INFORMATION region;
  if (::VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0 ||
      region.State != MEM_COMMIT) {
    return module;
  }
  if (!ModuleFileName(static_cast<HMODULE>(region.AllocationBase), module.Name)) return module;
  module.Found = true;
  module.Base = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
  return module;
}

void OwnModuleName(ModuleName& name) {
  if (!ModuleFileName(nullptr, name)) name[0] = '\0';
}

}  // namespace platform
