// A regular file on standard input, as the tests' platform: its bytes in a
// string, read ahead as the backends read a file (platform/file_read_ahead.h),
// and at any place; a read fails wherever it would take a byte at one of the
// failing offsets.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/file_read_ahead.h"
#include "platform/platform.h"

class FakeFile final : public platform::Platform {
 public:
  explicit FakeFile(std::string content, std::set<std::int64_t> failing = {})
      : state_(std::move(content), std::move(failing)) {
    ahead_.Start(Ops{&state_}, 0);
  }

  // The offset that reads of 128 bytes would leave: every byte taken.
  std::int64_t Offset() { return ahead_.Taken()->load(); }

  platform::Handle GetStdHandle(platform::StdHandle) override { return 0; }
  platform::FileType GetFileType(platform::Handle) override { return platform::FileType::kDisk; }
  void CloseHandle(platform::Handle) override {}
  std::int32_t WriteFile(platform::Handle, const void*, std::int32_t) override { return 0; }
  std::atomic<std::int64_t>* TakenCount(platform::Handle) override { return ahead_.Taken(); }
  std::int32_t ReadFile(platform::Handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    return ahead_.Read(buffer, count, delivered);
  }
  std::int32_t ReadAhead(platform::Handle, void* buffer, std::int32_t piece, std::int32_t count,
                         std::int32_t* delivered) override {
    return ahead_.Hand(buffer, piece, count, delivered);
  }
  std::int64_t BytesAhead(platform::Handle) override { return ahead_.BytesAhead(); }
  std::int32_t ReadAt(platform::Handle, std::int64_t at, void* buffer, std::int32_t count,
                      std::int32_t* delivered) override {
    return ahead_.ReadAt(at, buffer, count, delivered);
  }
  void ResumeAt(platform::Handle, std::int64_t taken) override { ahead_.ResumeAt(taken); }
  std::int32_t FinishReading(platform::Handle) override { return ahead_.PutBack(); }

  static constexpr std::int32_t kFailure = platform::kErrorIoDevice;

 private:
  struct State {
    State(std::string bytes, std::set<std::int64_t> failing_at)
        : content(std::move(bytes)), failing(std::move(failing_at)) {}
    std::string content;
    std::set<std::int64_t> failing;
    std::int64_t at = 0;  // the position the stream's own reads move
    std::mutex lock;      // the reads at any place come from many threads

    // Whether a read of count bytes from position on would take a failing
    // byte, and the bytes it takes.
    std::int32_t Take(std::int64_t position, void* to, std::int64_t count, std::int64_t* got) {
      const auto size = static_cast<std::int64_t>(content.size());
      *got = position >= size ? 0 : (count < size - position ? count : size - position);
      const auto failing_byte = failing.lower_bound(position);
      if (failing_byte != failing.end() && *failing_byte < position + *got) {
        *got = 0;
        return kFailure;
      }
      std::memcpy(to, content.data() + position, static_cast<std::size_t>(*got));
      return 0;
    }
  };

  struct Ops {
    State* state = nullptr;

    std::int32_t ReadBlock(void* to, std::size_t count, std::size_t* got) const {
      std::int64_t n = 0;
      const std::int32_t error = state->Take(state->at, to, static_cast<std::int64_t>(count), &n);
      state->at += n;
      *got = static_cast<std::size_t>(n);
      return error;
    }
    std::int32_t ReadPiece(void* to, std::int32_t count, std::int32_t* delivered) const {
      std::int64_t n = 0;
      const std::int32_t error = state->Take(state->at, to, count, &n);
      state->at += n;
      *delivered = static_cast<std::int32_t>(n);
      return error;
    }
    std::int32_t MoveTo(std::int64_t position) const {
      state->at = position;
      return 0;
    }
    std::int32_t ReadAt(std::int64_t position, void* to, std::int32_t count,
                        std::int32_t* delivered) const {
      std::lock_guard<std::mutex> locked(state->lock);
      std::int64_t n = 0;
      const std::int32_t error = state->Take(position, to, count, &n);
      *delivered = static_cast<std::int32_t>(n);
      return error;
    }
    std::int64_t Size() const { return static_cast<std::int64_t>(state->content.size()); }
  };

  State state_;
  platform::FileReadAhead<Ops> ahead_;
};
