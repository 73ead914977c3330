// A small platform for the fuzz harnesses: it delivers a given input in
// given read sizes, fails the reads and writes it is told to fail, collects
// what is written, and stops a run that keeps reading past its budget.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

// Thrown out of a read when a run asks for more reads than its input can
// explain: the run would not have ended.
struct RunDoesNotEnd {};

class FuzzPlatform final : public platform::Platform {
 public:
  std::string input;
  std::size_t next = 0;
  // The size of each read in turn (1 to 128), used cyclically; empty: 128.
  std::vector<std::int32_t> read_sizes;
  // The indices (from 0) of the reads and writes that fail, with their code.
  std::vector<std::pair<int, std::int32_t>> failing_reads;
  std::vector<std::pair<int, std::int32_t>> failing_writes;
  platform::FileType output_type = platform::FileType::kPipe;

  int reads = 0;
  int writes = 0;
  int failed_reads = 0;  // failed with a code other than a broken pipe
  int failed_writes = 0;
  std::string written;

  platform::Handle GetStdHandle(platform::StdHandle which) override {
    return static_cast<platform::Handle>(which) + 10;
  }
  platform::FileType GetFileType(platform::Handle) override { return output_type; }
  void CloseHandle(platform::Handle) override {}

  std::int32_t ReadFile(platform::Handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    const int index = reads++;
    // Every read either takes a byte, fails as told, or reports the end;
    // a run needs few reads at the end.
    if (static_cast<std::size_t>(reads) > input.size() + failing_reads.size() + 16) {
      throw RunDoesNotEnd{};
    }
    *delivered = 0;
    for (const auto& [at, code] : failing_reads) {
      if (at != index) continue;
      if (code != platform::kErrorBrokenPipe) ++failed_reads;
      return code;
    }
    std::int32_t size =
        read_sizes.empty() ? 128 : read_sizes[static_cast<std::size_t>(index) % read_sizes.size()];
    if (size > count) size = count;
    const std::size_t left = input.size() - next;
    const std::size_t n =
        left < static_cast<std::size_t>(size) ? left : static_cast<std::size_t>(size);
    std::memcpy(buffer, input.data() + next, n);
    next += n;
    *delivered = static_cast<std::int32_t>(n);
    return 0;
  }

  std::int32_t WriteFile(platform::Handle, const void* bytes, std::int32_t count) override {
    const int index = writes++;
    for (const auto& [at, code] : failing_writes) {
      if (at == index) {
        ++failed_writes;
        return code;
      }
    }
    written.append(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
    return 0;
  }
};

// Ends the fuzz run with a finding.
[[noreturn]] inline void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "FINDING: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// The bytes shown with C escapes, for the finding's text.
inline std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}
