// The platform of the unit tests and the fuzz harnesses: it answers reads
// from a script, records every request, takes writes (failing the ones it is
// told to), and stops a run that keeps reading an input that has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

// Thrown out of a read when a run keeps reading after its input has ended:
// the run would not end.
struct RunDoesNotEnd {};

class FakePlatform : public platform::Platform {
 public:
  struct Request {
    enum class Kind { kGetStdHandle, kGetFileType, kCloseHandle, kRead, kWrite };
    explicit Request(Kind k, std::int32_t c = 0, std::string b = {})
        : kind(k), count(c), bytes(std::move(b)) {}
    Kind kind;
    std::int32_t count;  // bytes asked for (read) or handed over (write)
    std::string bytes;   // the bytes delivered (read) or written (write)
    std::int32_t error = 0;
  };
  // One answer to a read: the bytes delivered, or an error code.
  struct ReadAnswer {
    std::string bytes;
    std::int32_t error = 0;
  };

  // A script of reads: the input cut into pieces of the sizes given, in
  // turn (each 1 to 128), with the reads at the given indices (from 0)
  // failing with their codes instead.
  static std::deque<ReadAnswer> Script(const std::string& input,
                                       const std::vector<std::int32_t>& sizes,
                                       const std::vector<std::pair<int, std::int32_t>>& failures) {
    std::deque<ReadAnswer> script;
    std::size_t next = 0;
    for (int index = 0; next < input.size(); ++index) {
      std::int32_t failure = 0;
      for (const auto& [at, code] : failures) {
        if (at == index) failure = code;
      }
      if (failure != 0) {
        script.push_back({"", failure});
        continue;
      }
      const std::size_t size =
          sizes.empty() ? 128
                        : static_cast<std::size_t>(
                              sizes[static_cast<std::size_t>(script.size()) % sizes.size()]);
      script.push_back({input.substr(next, size)});
      next += size;
    }
    return script;
  }

  // What the fake answers.
  bool has_input_handle = true;
  bool has_output_handle = true;
  platform::FileType output_type = platform::FileType::kPipe;
  std::deque<ReadAnswer> reads;     // when empty, a read delivers 0 bytes
  std::deque<std::int32_t> writes;  // error codes for the next writes; 0 success
  // Reading ahead: when above 0, the most pieces one ReadAhead hands over.
  // It makes a read for each, taking the next piece only after a whole
  // one and only while the next answer delivers bytes; the stream counts
  // in `taken` the bytes it takes.
  int ahead_pieces = 0;
  std::atomic<std::int64_t> taken{0};

  std::vector<Request> requests;
  std::string written;               // every byte of the successful writes
  std::int64_t bytes_delivered = 0;  // every byte that the reads delivered
  int failed_reads = 0;              // with a code other than a broken pipe
  int failed_writes = 0;

  int CountOf(Request::Kind kind) const {
    int n = 0;
    for (const Request& r : requests) n += r.kind == kind ? 1 : 0;
    return n;
  }
  // The kinds of every request, and the bytes of every write, in order.
  std::vector<Request::Kind> Kinds() const {
    std::vector<Request::Kind> kinds;
    for (const Request& r : requests) kinds.push_back(r.kind);
    return kinds;
  }
  std::vector<std::string> Writes() const {
    std::vector<std::string> bytes;
    for (const Request& r : requests) {
      if (r.kind == Request::Kind::kWrite) bytes.push_back(r.bytes);
    }
    return bytes;
  }

  platform::Handle GetStdHandle(platform::StdHandle which) override {
    requests.emplace_back(Request::Kind::kGetStdHandle);
    const bool has = which == platform::StdHandle::kInput ? has_input_handle : has_output_handle;
    return has ? static_cast<platform::Handle>(which) + 10 : platform::kInvalidHandle;
  }

  platform::FileType GetFileType(platform::Handle) override {
    requests.emplace_back(Request::Kind::kGetFileType);
    return output_type;
  }

  void CloseHandle(platform::Handle) override {
    requests.emplace_back(Request::Kind::kCloseHandle);
  }

  std::int32_t ReadFile(platform::Handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    // A stream reads once more after its input has ended, and then never
    // again; a run that goes on reading would not end.
    if (reads.empty() && ++reads_after_the_end_ > kReadsAfterTheEnd) throw RunDoesNotEnd{};
    requests.emplace_back(Request::Kind::kRead, count);
    *delivered = 0;
    if (reads.empty()) return 0;
    ReadAnswer answer = reads.front();
    reads.pop_front();
    if (answer.error != 0) {
      requests.back().error = answer.error;
      if (answer.error != platform::kErrorBrokenPipe) ++failed_reads;
      return answer.error;
    }
    if (static_cast<std::int32_t>(answer.bytes.size()) > count) {
      // Deliver what fits; the rest comes with the next read.
      reads.push_front({answer.bytes.substr(static_cast<std::size_t>(count))});
      answer.bytes.resize(static_cast<std::size_t>(count));
    }
    std::memcpy(buffer, answer.bytes.data(), answer.bytes.size());
    *delivered = static_cast<std::int32_t>(answer.bytes.size());
    requests.back().bytes = answer.bytes;
    bytes_delivered += *delivered;
    return 0;
  }

  std::atomic<std::int64_t>* TakenCount(platform::Handle) override {
    return ahead_pieces > 0 ? &taken : nullptr;
  }

  std::int32_t ReadAhead(platform::Handle handle, void* buffer, std::int32_t piece,
                         std::int32_t count, std::int32_t* delivered) override {
    unsigned char* const bytes = static_cast<unsigned char*>(buffer);
    std::int32_t error = ReadFile(handle, bytes, piece, delivered);
    for (int pieces = 1; error == 0 && *delivered == pieces * piece && pieces < ahead_pieces &&
                         *delivered + piece <= count && !reads.empty() &&
                         reads.front().error == 0 && !reads.front().bytes.empty();
         ++pieces) {
      std::int32_t more = 0;
      error = ReadFile(handle, bytes + *delivered, piece, &more);
      *delivered += more;
    }
    return error;
  }

  std::int32_t WriteFile(platform::Handle, const void* bytes, std::int32_t count) override {
    std::string data(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
    requests.emplace_back(Request::Kind::kWrite, count, data);
    std::int32_t error = 0;
    if (!writes.empty()) {
      error = writes.front();
      writes.pop_front();
    }
    if (error == 0) {
      written += data;
    } else {
      requests.back().error = error;
      ++failed_writes;
    }
    return error;
  }

 private:
  static constexpr int kReadsAfterTheEnd = 16;
  int reads_after_the_end_ = 0;
};
