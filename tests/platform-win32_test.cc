// The Windows backend over real handles: pipes, files, the NUL device and
// handles that are closed; the standard error handle of the report, the
// string resources, the code pages and the module lookup.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

using platform::FileType;
using platform::Handle;
using platform::HostPlatform;

Handle AsHandle(HANDLE h) { return reinterpret_cast<Handle>(h); }

// Both ends of an anonymous pipe, closed at the end of the test unless a
// test closes one first.
struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  Pipe() { EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0)); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read != nullptr) ::CloseHandle(read);
    read = nullptr;
  }
  void CloseWrite() {
    if (write != nullptr) ::CloseHandle(write);
    write = nullptr;
  }
};

// A new file in the temporary folder, deleted when its handle closes.
HANDLE TemporaryFile() {
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  EXPECT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
  EXPECT_NE(::GetTempFileNameW(folder, L"mnt", 0, path), 0u);
  const HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  return file;
}

HANDLE NulDevice() {
  const HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(nul, INVALID_HANDLE_VALUE);
  return nul;
}

std::string ReadAll(HANDLE from) {
  std::string bytes;
  char chunk[256];
  DWORD got = 0;
  while (::ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return bytes;
}

TEST(WindowsPlatformTest, FileTypes) {
  Pipe pipe;
  const HANDLE file = TemporaryFile();
  const HANDLE nul = NulDevice();
  EXPECT_EQ(HostPlatform().GetFileType(AsHandle(pipe.read)), FileType::kPipe);
  EXPECT_EQ(HostPlatform().GetFileType(AsHandle(pipe.write)), FileType::kPipe);
  EXPECT_EQ(HostPlatform().GetFileType(AsHandle(file)), FileType::kDisk);
  EXPECT_EQ(HostPlatform().GetFileType(AsHandle(nul)), FileType::kChar);
  HostPlatform().CloseHandle(AsHandle(file));
  HostPlatform().CloseHandle(AsHandle(nul));
  // The handles are gone: the system knows no type for them.
  EXPECT_EQ(HostPlatform().GetFileType(AsHandle(file)), FileType::kUnknown);
  EXPECT_EQ(HostPlatform().GetFileType(AsHandle(nul)), FileType::kUnknown);
}

TEST(WindowsPlatformTest, PipeCarriesTheBytesAndEndsWithBrokenPipe) {
  Pipe pipe;
  EXPECT_EQ(HostPlatform().WriteFile(AsHandle(pipe.write), "12.5\r\n-1\r\n", 10), 0);
  char buffer[128];
  std::int32_t delivered = -1;
  // A read takes what is there, up to the count asked for.
  EXPECT_EQ(HostPlatform().Read(AsHandle(pipe.read), false, buffer, 4, &delivered), 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(delivered)), "12.5");
  EXPECT_EQ(HostPlatform().Read(AsHandle(pipe.read), false, buffer, 128, &delivered), 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(delivered)), "\r\n-1\r\n");
  // With the writer gone, a read fails with the code that ends the input.
  pipe.CloseWrite();
  delivered = -1;
  EXPECT_EQ(HostPlatform().Read(AsHandle(pipe.read), false, buffer, 128, &delivered),
            platform::kErrorBrokenPipe);
  EXPECT_EQ(delivered, 0);
}

TEST(WindowsPlatformTest, WriteToAPipeWithoutReaderFails) {
  Pipe pipe;
  pipe.CloseRead();
  const std::int32_t code = HostPlatform().WriteFile(AsHandle(pipe.write), "x", 1);
  // 232: the pipe is being closed; wine gives 233, no process at the other
  // end.
  EXPECT_TRUE(code == platform::kErrorNoData || code == ERROR_PIPE_NOT_CONNECTED) << code;
}

TEST(WindowsPlatformTest, FileIsWrittenAndReadBackToItsEnd) {
  const HANDLE file = TemporaryFile();
  EXPECT_EQ(HostPlatform().WriteFile(AsHandle(file), "7\n-1\n", 5), 0);
  ASSERT_EQ(::SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  char buffer[128];
  std::int32_t delivered = -1;
  EXPECT_EQ(HostPlatform().Read(AsHandle(file), false, buffer, 128, &delivered), 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(delivered)), "7\n-1\n");
  // The end of a file is a read of no bytes, not a failure.
  EXPECT_EQ(HostPlatform().Read(AsHandle(file), false, buffer, 128, &delivered), 0);
  EXPECT_EQ(delivered, 0);
  ::CloseHandle(file);
}

TEST(WindowsPlatformTest, NulDeviceTakesEverythingAndGivesNothing) {
  const HANDLE nul = NulDevice();
  EXPECT_EQ(HostPlatform().WriteFile(AsHandle(nul), "12.5\r\n", 6), 0);
  char buffer[16];
  std::int32_t delivered = -1;
  EXPECT_EQ(HostPlatform().Read(AsHandle(nul), false, buffer, 16, &delivered), 0);
  EXPECT_EQ(delivered, 0);
  ::CloseHandle(nul);
}

TEST(WindowsPlatformTest, ClosedHandleFailsWithInvalidHandle) {
  Pipe pipe;
  const HANDLE file = TemporaryFile();
  const HANDLE write_end = pipe.write;
  pipe.write = nullptr;
  HostPlatform().CloseHandle(AsHandle(write_end));
  HostPlatform().CloseHandle(AsHandle(file));
  char buffer[16];
  std::int32_t delivered = -1;
  EXPECT_EQ(HostPlatform().WriteFile(AsHandle(write_end), "x", 1), platform::kErrorInvalidHandle);
  EXPECT_EQ(HostPlatform().Read(AsHandle(file), false, buffer, 16, &delivered),
            platform::kErrorInvalidHandle);
  EXPECT_EQ(delivered, 0);
}

// The standard handles that the process has, as the system gives them.
class StdHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_error_ = ::GetStdHandle(STD_ERROR_HANDLE);
    saved_output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  }
  void TearDown() override {
    ::SetStdHandle(STD_ERROR_HANDLE, saved_error_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_output_);
  }

 private:
  HANDLE saved_error_ = nullptr;
  HANDLE saved_output_ = nullptr;
};

TEST_F(StdHandleTest, GivesTheHandleThatIsSetAndNoneForAnInvalidOne) {
  Pipe pipe;
  ASSERT_TRUE(::SetStdHandle(STD_OUTPUT_HANDLE, pipe.write));
  EXPECT_EQ(HostPlatform().GetStdHandle(platform::StdHandle::kOutput), AsHandle(pipe.write));
  ASSERT_TRUE(::SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE));
  EXPECT_EQ(HostPlatform().GetStdHandle(platform::StdHandle::kOutput), platform::kInvalidHandle);
}

// The report's text reaches standard error in the OEM code page (437 under
// wine and on an English system: e with diaeresis is the byte 0x89).
TEST_F(StdHandleTest, ReportGoesToStandardErrorInTheOemCodePage) {
  if (::GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page is " << ::GetOEMCP() << ", not 437";
  Pipe pipe;
  ASSERT_TRUE(::SetStdHandle(STD_ERROR_HANDLE, pipe.write));
  const std::string text =
      "Exception EOverflow in module m\xC3\xAB"
      "an.exe at 00001000.\r\n";
  platform::WriteReport(text.data(), text.size());
  pipe.CloseWrite();
  ::SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(pipe.read),
            "Exception EOverflow in module m\x89"
            "an.exe at 00001000.\r\n");
}

TEST(WindowsPlatformTest, StringResourcesHoldTheReportFormat) {
  char text[256];
  platform::LoadText(65510, text, sizeof text);
  EXPECT_STREQ(text, "Exception %s in module %s at %p.\r\n%s%s\r\n");
  // A number without a resource gives an empty text.
  platform::LoadText(65000, text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST(WindowsPlatformTest, TextsGoThroughTheAnsiCodePage) {
  platform::NoteAnsiCodePage();
  char bytes[16];
  ASSERT_EQ(platform::TextToAnsi("ari. 9.75", 9, bytes, sizeof bytes), 9);
  EXPECT_EQ(std::string(bytes, 9), "ari. 9.75");
}

void CodeOfThisProgram() {}

TEST(WindowsPlatformTest, ModuleOfAnAddress) {
  const platform::ModuleInfo own =
      platform::FindModule(reinterpret_cast<std::uintptr_t>(&CodeOfThisProgram));
  ASSERT_TRUE(own.Found);
  EXPECT_EQ(own.Base, reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)));
  EXPECT_STREQ(own.Name, "mean_tests.exe");
  // A system DLL is a module of its own, with its own base.
  const platform::ModuleInfo system =
      platform::FindModule(reinterpret_cast<std::uintptr_t>(&::GetProcAddress));
  ASSERT_TRUE(system.Found);
  EXPECT_EQ(system.Base, reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(L"kernel32.dll")));
  EXPECT_STRCASEEQ(system.Name, "kernel32.dll");
  // No module holds the first page.
  EXPECT_FALSE(platform::FindModule(16).Found);
  platform::ModuleName name;
  platform::OwnModuleName(name);
  EXPECT_STREQ(name, "mean_tests.exe");
}

}  // namespace
