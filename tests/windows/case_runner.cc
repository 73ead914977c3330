// Runs a list of cases inside one Windows process tree: each case starts a
// program with CreateProcess, its standard handles a pipe or a file, and
// keeps what it wrote and the exit status that the system gives for it in
// files.  So the status is the program's own, not that of the wine loader
// that started the tree, and each output is read to its end after the
// program has ended.
//
// Usage: case_runner.exe FOLDER
//
// FOLDER\cases holds one case a line, its fields separated by tabs:
//   NAME  INPUT  OUTPUT  PROGRAM  [ARGUMENT]
// INPUT holds the bytes of FOLDER\NAME.in: "pipe"; "file", or "file@N" with
// the file pointer at byte N; "writeonly@N", the file opened for writing
// only; "shared", opened for reading and writing.  OUTPUT is "pipe",
// "file" or "input" (standard output on standard input's own handle),
// with ",input" after it when standard error is on that handle too.
// Standard output goes to FOLDER\NAME.out, standard error (a pipe
// otherwise) to FOLDER\NAME.err, where standard input is a file the
// position its file pointer has after the run to FOLDER\NAME.offset (the
// runner holds the same open file), and the exit status as a decimal
// number to FOLDER\NAME.status, written last.  The cases run one
// after the other: under qemu-i386 a wine process that started processes
// from two threads at once crashed; to run cases side by side, start two
// runners.  The runner ends with status 0 once every case has its status
// file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Case {
  std::wstring name, input, output, command;
  HANDLE process = nullptr;
  HANDLE input_file = nullptr;  // standard input when it is a file
  HANDLE out_read = nullptr;    // the read end of a pipe output
  HANDLE err_read = nullptr;
  std::string out, err;
};

std::wstring folder;

std::wstring PathOf(const Case& c, const wchar_t* suffix) {
  return folder + L"\\" + c.name + suffix;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  ::CloseHandle(file);
  return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = bytes.empty() || ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                               &written, nullptr);
  ::CloseHandle(file);
  return ok && written == bytes.size();
}

std::wstring Widen(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return wide;
}

std::vector<Case> ReadCases() {
  std::vector<Case> cases;
  const std::string list = ReadFileBytes(folder + L"\\cases");
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::vector<std::wstring> fields;
    std::size_t field = start;
    for (std::size_t tab; (tab = list.find('\t', field)) < end; field = tab + 1) {
      fields.push_back(Widen(list.substr(field, tab - field)));
    }
    fields.push_back(Widen(list.substr(field, end - field)));
    if (fields.size() >= 4) {
      Case c;
      c.name = fields[0];
      c.input = fields[1];
      c.output = fields[2];
      c.command = L"\"" + fields[3] + L"\"";
      for (std::size_t i = 4; i < fields.size(); ++i) c.command += L" " + fields[i];
      cases.push_back(c);
    }
    start = end + 1;
  }
  return cases;
}

// A pipe whose one end the child inherits.  The other end never becomes
// inheritable, so that no other case can hold it open: the end of a case's
// input, or of its output, depends on that case alone.
void MakePipe(HANDLE& read, HANDLE& write, bool child_reads) {
  ::CreatePipe(&read, &write, nullptr, 64 * 1024);
  ::SetHandleInformation(child_reads ? read : write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

// Starts the case's program; false when it cannot start.
bool Start(Case& c) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE parent_ends[2] = {nullptr, nullptr};  // closed here after the start
  const std::string input = ReadFileBytes(PathOf(c, L".in"));
  HANDLE in_write = nullptr;
  const std::size_t at = c.input.find(L'@');
  const std::wstring kind = c.input.substr(0, at);
  if (kind == L"file" || kind == L"writeonly" || kind == L"shared") {
    const DWORD access = kind == L"file"        ? GENERIC_READ
                         : kind == L"writeonly" ? GENERIC_WRITE
                                                : GENERIC_READ | GENERIC_WRITE;
    c.input_file =
        ::CreateFileW(PathOf(c, L".in").c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER start{};
    if (at != std::wstring::npos) {
      start.QuadPart = std::wcstoll(c.input.c_str() + at + 1, nullptr, 10);
    }
    ::SetFilePointerEx(c.input_file, start, nullptr, FILE_BEGIN);
    startup.hStdInput = c.input_file;
  } else {
    // Small inputs: the whole input fits the pipe, and its end follows.
    MakePipe(startup.hStdInput, in_write, true);
    DWORD written = 0;
    if (!input.empty()) {
      ::WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    }
    ::CloseHandle(in_write);
  }
  if (c.input_file == nullptr) parent_ends[0] = startup.hStdInput;
  const bool error_on_input = c.output.ends_with(L",input");
  const std::wstring output = c.output.substr(0, c.output.find(L','));
  if (output == L"file") {
    startup.hStdOutput = ::CreateFileW(PathOf(c, L".out").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                       &inherit, CREATE_ALWAYS, 0, nullptr);
    parent_ends[1] = startup.hStdOutput;
  } else if (output == L"input") {
    startup.hStdOutput = startup.hStdInput;
  } else {
    MakePipe(c.out_read, startup.hStdOutput, false);
    parent_ends[1] = startup.hStdOutput;
  }
  if (error_on_input) {
    startup.hStdError = startup.hStdInput;
  } else {
    MakePipe(c.err_read, startup.hStdError, false);
  }
  PROCESS_INFORMATION info{};
  std::wstring command = c.command;
  const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info);
  for (HANDLE h : parent_ends) {
    if (h != nullptr) ::CloseHandle(h);
  }
  if (!error_on_input) ::CloseHandle(startup.hStdError);
  if (!started) return false;
  ::CloseHandle(info.hThread);
  c.process = info.hProcess;
  return true;
}

// Drains the pipes of a running case, so that a large output cannot stall it.
void Drain(Case& c) {
  for (auto [pipe, to] : {std::pair{c.out_read, &c.out}, std::pair{c.err_read, &c.err}}) {
    DWORD ready = 0;
    while (pipe != nullptr && ::PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr) &&
           ready > 0) {
      char chunk[4096];
      DWORD got = 0;
      if (!::ReadFile(pipe, chunk, ready < sizeof chunk ? ready : sizeof chunk, &got, nullptr))
        break;
      to->append(chunk, got);
    }
  }
}

// Reads the rest of a pipe whose writing ends are all closed, and closes
// it.
void ReadToEnd(HANDLE pipe, std::string& to) {
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) to.append(chunk, got);
  ::CloseHandle(pipe);
}

void Finish(Case& c, DWORD status) {
  Drain(c);
  if (c.out_read != nullptr) {
    ReadToEnd(c.out_read, c.out);
    WriteFileBytes(PathOf(c, L".out"), c.out);
  }
  if (c.err_read != nullptr) ReadToEnd(c.err_read, c.err);
  WriteFileBytes(PathOf(c, L".err"), c.err);
  if (c.input_file != nullptr) {
    LARGE_INTEGER offset{};
    ::SetFilePointerEx(c.input_file, LARGE_INTEGER{}, &offset, FILE_CURRENT);
    ::CloseHandle(c.input_file);
    WriteFileBytes(PathOf(c, L".offset"), std::to_string(offset.QuadPart));
  }
  WriteFileBytes(PathOf(c, L".status"), std::to_string(status));
  ::CloseHandle(c.process);
  c.process = nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: case_runner FOLDER\n", stderr);
    return 2;
  }
  folder = argv[1];
  int failed_starts = 0;
  for (Case& c : ReadCases()) {
    if (!Start(c)) {
      ++failed_starts;
      std::fprintf(stderr, "cannot start case %ls: error %lu\n", c.name.c_str(), ::GetLastError());
      continue;
    }
    while (::WaitForSingleObject(c.process, 200) == WAIT_TIMEOUT) Drain(c);
    DWORD status = 0;
    ::GetExitCodeProcess(c.process, &status);
    Finish(c, status);
    std::printf("case %ls: status %lu\n", c.name.c_str(), status);
    std::fflush(stdout);
  }
  return failed_starts == 0 ? 0 : 1;
}
