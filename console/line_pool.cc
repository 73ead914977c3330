#include "console/line_pool.h"

#include <atomic>
#include <cstring>
#include <new>

#include "console/console_input.h"
#include "core/failures.h"
#include "core/real.h"

namespace {

// More threads than this do not pay: the entry loop takes the lines of
// fewer converting at once.
constexpr std::int32_t kMostThreads = 16;
// The entry loop's count of values must pass no limit on the pool's
// values: the stream takes over before 2^31 - 1 of them.
constexpr std::int64_t kMostHanded = INT32_MAX - 1;

// The stream reads its input in blocks of this size.
constexpr std::int64_t kBlock = kStreamBufferSize;
// A count of bytes from the input's start rounded up to whole blocks.
constexpr std::int64_t InWholeBlocks(std::int64_t bytes) {
  return (bytes + kBlock - 1) / kBlock * kBlock;
}

// The bytes of a chunk's lines as the input of a worker's stream, handed
// over many blocks at once, as a file read ahead.
class TChunkSource final : public platform::Platform {
 public:
  TChunkSource(const unsigned char* bytes, std::int32_t size) : bytes_(bytes), size_(size) {}

  // The bytes handed over so far.
  std::int32_t Handed() const { return handed_; }

  platform::Handle GetStdHandle(platform::StdHandle) override { return 0; }
  platform::FileType GetFileType(platform::Handle) override { return platform::FileType::kDisk; }
  void CloseHandle(platform::Handle) override {}
  std::atomic<std::int64_t>* TakenCount(platform::Handle) override { return &taken_; }
  std::int32_t ReadAhead(platform::Handle, void* buffer, std::int32_t, std::int32_t count,
                         std::int32_t* delivered) override {
    return Hand(buffer, count, delivered);
  }
  std::int32_t ReadFile(platform::Handle, void* buffer, std::int32_t count,
                        std::int32_t* delivered) override {
    return Hand(buffer, count, delivered);
  }
  std::int32_t WriteFile(platform::Handle, const void*, std::int32_t) override {
    return platform::kErrorInvalidFunction;
  }

 private:
  std::int32_t Hand(void* buffer, std::int32_t count, std::int32_t* delivered) {
    const std::int32_t n = size_ - handed_ < count ? size_ - handed_ : count;
    std::memcpy(buffer, bytes_ + handed_, static_cast<std::size_t>(n));
    handed_ += n;
    *delivered = n;
    return 0;
  }

  const unsigned char* const bytes_;
  const std::int32_t size_;
  std::int32_t handed_ = 0;
  std::atomic<std::int64_t> taken_{0};
};

// The position after the last LF before `end` at `from` or after it, or
// `from` where there is none.
std::int32_t AfterLastLineEnd(const unsigned char* bytes, std::int32_t from, std::int32_t end) {
  for (std::int32_t i = end; i > from; --i) {
    if (bytes[i - 1] == '\n') return i;
  }
  return from;
}

// The position after the first LF at `from` or after it, before `end`, or
// -1 where there is none.
std::int32_t AfterFirstLineEnd(const unsigned char* bytes, std::int32_t from, std::int32_t end) {
  if (from >= end) return -1;
  const void* found = std::memchr(bytes + from, '\n', static_cast<std::size_t>(end - from));
  return found == nullptr
             ? -1
             : static_cast<std::int32_t>(static_cast<const unsigned char*>(found) - bytes) + 1;
}

// What a worker takes of a chunk's lines: the values of its numbers, and
// where the stream must take the input over, if it must (else -1).
struct TChunkLines {
  std::int32_t Count = 0;
  std::int32_t Stop = -1;
};

// The values of the lines in `bytes`, read with the reader's own line step,
// up to the first line that the stream must read itself.  A function of
// its own, which keeps the reader and the count in registers: 15
// instructions a short line fewer (bench/run.sh (i)).
[[gnu::noinline]] TChunkLines ConvertLines(const unsigned char* bytes, std::int32_t size,
                                           double* values) {
  TChunkSource source(bytes, size);
  TConsoleStream stream{source};
  LineReader lines(stream);
  // The values gather in a buffer of the thread's own and go to `values`
  // in whole pieces, so that a worker does not store line by line into
  // memory that the entry loop reads on another core: up to 40% of a
  // chunk's time at times (two cores, bench/run.sh (i)).
  constexpr std::int32_t kPiece = 4096;
  double piece[kPiece];
  std::int32_t count = 0;
  std::int32_t in_piece = 0;
  const auto taken = [&](std::int32_t stop) {
    std::memcpy(values + count, piece, sizeof(double) * static_cast<std::size_t>(in_piece));
    return TChunkLines{count + in_piece, stop};
  };
  for (;;) {
    // Each line's start is where the stream stands before it: the bytes
    // handed over less those the stream holds untaken.
    const std::int32_t at = source.Handed() - (stream.Filled - lines.Position());
    TLine line;
    try {
      line = lines.Next();
    } catch (const EOverflow&) {
      // A value beyond the range: the stream reads the line again, in
      // order, and the run fails there.
      return taken(at);
    }
    if (line.Kind == TLineKind::kEnd) return taken(-1);
    if (!line.Ended) lines.SkipRest();
    if (line.Kind == TLineKind::kNotNumber) continue;
    const double value = ToDouble(line.Value);
    // A negative number ends the entry, and a value from 2^959 on could
    // fail its store or the sum: the stream reads such a line itself.
    if (line.Kind != TLineKind::kNumber || !(value >= 0 && value < 0x1p959)) return taken(at);
    piece[in_piece++] = value;
    if (in_piece == kPiece) {
      std::memcpy(values + count, piece, sizeof piece);
      count += kPiece;
      in_piece = 0;
    }
  }
}

}  // namespace

// A chunk as a worker leaves it: the file offsets of its lines' start and
// end, and where the pool's part ends in it, if it does; the values of its
// lines up to there.
struct TLinePool::TSlot {
  enum class TState : std::uint8_t { kFree, kClaimed, kDone };
  TState State = TState::kFree;
  std::int64_t Chunk = -1;
  bool Failed = false;  // its read failed
  // No line begins in it: it lies past the file's end, or inside a line.
  bool NoLine = false;
  std::int64_t Start = 0;
  std::int64_t End = 0;
  bool Ends = false;
  std::int64_t Stop = 0;
  std::int32_t Count = 0;
  unsigned char* Bytes = nullptr;
  double* Values = nullptr;
};

TLinePool* TLinePool::Start(TConsoleStream& stream, const TPoolShape& shape) {
  // A stream that cannot open is left to the first line, which fails.
  if (stream.State != TStreamState::kClosed || OpenForInput(stream) != 0) return nullptr;
  if (stream.Taken == nullptr) return nullptr;
  std::int32_t threads = shape.Threads;
  if (threads == 0) {
    const std::int32_t cores = platform::UsableCores();
    threads = cores < kMostThreads ? cores : kMostThreads;
  }
  if (threads < 2 || stream.Platform->BytesAhead(stream.Handle) < shape.LeastBytes) return nullptr;
  auto* pool = new (std::nothrow) TLinePool(stream, shape, threads);
  if (pool != nullptr && pool->workers_ == 0) {
    delete pool;
    return nullptr;
  }
  return pool;
}

TLinePool::TLinePool(TConsoleStream& stream, const TPoolShape& shape, std::int32_t threads)
    : stream_(stream),
      chunk_bytes_(shape.ChunkBytes),
      read_bytes_(shape.ChunkBytes + 1 + shape.TailBytes) {
  // Whole blocks of the stream's reads: one more at either end.
  const std::int32_t buffer_bytes = read_bytes_ + 2 * kStreamBufferSize;
  // A line has at least two bytes, its token and its LF.
  const std::int32_t most_lines = buffer_bytes / 2 + 1;
  // Two chunks for each thread, the entry loop's among them, in the window.
  slots_ = 2 * threads;
  slot_ = new (std::nothrow) TSlot[static_cast<std::size_t>(slots_)];
  threads_ = new (std::nothrow) platform::TThread[static_cast<std::size_t>(threads - 1)];
  if (slot_ == nullptr || threads_ == nullptr) return;
  for (std::int32_t i = 0; i < slots_; ++i) {
    slot_[i].Bytes = new (std::nothrow) unsigned char[static_cast<std::size_t>(buffer_bytes)];
    slot_[i].Values = new (std::nothrow) double[static_cast<std::size_t>(most_lines)];
    if (slot_[i].Bytes == nullptr || slot_[i].Values == nullptr) return;
  }
  for (std::int32_t i = 0; i < threads - 1; ++i) {
    if (!threads_[i].Start([](void* pool) { static_cast<TLinePool*>(pool)->Work(); }, this)) break;
    ++workers_;
  }
}

TLinePool::~TLinePool() {
  {
    platform::TLocked locked(lock_);
    stopping_ = true;
    room_.WakeAll();
  }
  for (std::int32_t i = 0; i < workers_; ++i) threads_[i].Join();
  if (slot_ != nullptr) {
    for (std::int32_t i = 0; i < slots_; ++i) {
      delete[] slot_[i].Bytes;
      delete[] slot_[i].Values;
    }
  }
  delete[] slot_;
  delete[] threads_;
}

std::int64_t TLinePool::ClaimLocked() {
  if (stopping_ || claim_ >= beyond_ || claim_ >= take_ + slots_) return -1;
  TSlot& slot = slot_[claim_ % slots_];
  if (slot.State != TSlot::TState::kFree) return -1;
  slot.State = TSlot::TState::kClaimed;
  slot.Chunk = claim_;
  return claim_++;
}

void TLinePool::DoneLocked(TSlot& slot) {
  slot.State = TSlot::TState::kDone;
  if (slot.NoLine && slot.Chunk < beyond_) beyond_ = slot.Chunk;
  if (waiting_ && slot.Chunk == take_) done_.WakeOne();
}

void TLinePool::Work() {
  // A thread starts with the system's arithmetic mode, not the run's.
  ResetArithmetic();
  for (;;) {
    std::int64_t chunk;
    {
      platform::TLocked locked(lock_);
      while ((chunk = ClaimLocked()) < 0) {
        if (stopping_) return;
        room_.Wait(lock_);
      }
    }
    TSlot& slot = slot_[chunk % slots_];
    Convert(slot);
    platform::TLocked locked(lock_);
    DoneLocked(slot);
  }
}

void TLinePool::Convert(TSlot& slot) {
  slot.Failed = false;
  slot.NoLine = false;
  slot.Ends = false;
  slot.Count = 0;
  // The chunk's lines are those that begin at its nominal start or after,
  // up to the first that begins at its nominal end or after: the byte before
  // each nominal start is read too, to tell where a line begins.  The read
  // takes whole blocks of the stream's own reads, so that it fails wherever
  // one of those reads would that the chunk's lines need.
  const std::int64_t nominal = slot.Chunk * chunk_bytes_;
  const std::int64_t base = nominal == 0 ? 0 : nominal - 1;
  const std::int64_t origin = base / kBlock * kBlock;
  const auto wanted = static_cast<std::int32_t>(InWholeBlocks(base + read_bytes_) - origin);
  std::int32_t size = 0;
  while (size < wanted) {
    std::int32_t got = 0;
    if (stream_.Platform->ReadAt(stream_.Handle, origin + size, slot.Bytes + size, wanted - size,
                                 &got) != 0) {
      slot.Failed = true;
      return;
    }
    if (got == 0) break;
    size += got;
  }
  const unsigned char* const bytes = slot.Bytes;
  const auto skip = static_cast<std::int32_t>(base - origin);
  const std::int32_t first = nominal == 0 ? 0 : AfterFirstLineEnd(bytes, skip, size);
  const auto own_end = static_cast<std::int32_t>(nominal + chunk_bytes_ - 1 - origin);
  if (first < 0 || first > own_end || (first == size && size < wanted)) {
    slot.NoLine = true;
    return;
  }
  std::int32_t last = own_end < size ? AfterFirstLineEnd(bytes, own_end, size) : -1;
  std::int32_t stop = 0;
  if (last < 0) {
    // The file ends in the chunk, or a line runs on past what was read: the
    // stream takes the input from the last line's start.
    last = size;
    slot.Ends = true;
    stop = AfterLastLineEnd(bytes, first, size);
  } else {
    stop = last;
  }
  // A 0x1A byte ends the input: the stream takes it from its line's start.
  if (const void* end_byte =
          std::memchr(bytes + first, kBoundByte, static_cast<std::size_t>(stop - first))) {
    slot.Ends = true;
    stop = AfterLastLineEnd(
        bytes, first,
        static_cast<std::int32_t>(static_cast<const unsigned char*>(end_byte) - bytes));
  }
  slot.Start = origin + first;
  slot.End = origin + last;
  const TChunkLines lines = ConvertLines(bytes + first, stop - first, slot.Values);
  slot.Count = lines.Count;
  if (lines.Stop >= 0) slot.Ends = true;
  slot.Stop = slot.Start + (lines.Stop >= 0 ? lines.Stop : stop - first);
}

bool TLinePool::NextChunk(const double*& first, const double*& last) {
  // The chunk whose lines the entry loop has taken is free again.
  if (held_ != nullptr) {
    bool ends;
    {
      platform::TLocked locked(lock_);
      ends = held_->Ends;
      resume_ = held_->Stop;
      held_->State = TSlot::TState::kFree;
      ++take_;
      room_.WakeOne();
    }
    held_ = nullptr;
    if (ends) return false;
  }
  TSlot& slot = slot_[take_ % slots_];
  for (;;) {
    std::int64_t chunk;
    {
      platform::TLocked locked(lock_);
      if (claim_ == take_ && take_ >= beyond_) {
        // No line begins in the chunk: the input has ended before it.
        resume_ = expected_;
        return false;
      }
      if (claim_ > take_ && slot.State == TSlot::TState::kDone) break;
      // While its chunk is not done, the entry loop converts the next one
      // that no worker has claimed, its own first.
      chunk = ClaimLocked();
      if (chunk < 0) {
        waiting_ = true;
        done_.Wait(lock_);
        waiting_ = false;
        continue;
      }
    }
    TSlot& claimed = slot_[chunk % slots_];
    Convert(claimed);
    platform::TLocked locked(lock_);
    DoneLocked(claimed);
  }
  held_ = &slot;
  // The stream's own reads would have taken every block that the lines
  // handed on so far touch.
  stream_.Taken->store(InWholeBlocks(expected_), std::memory_order_relaxed);
  if (slot.Failed || slot.NoLine || slot.Start != expected_ || handed_ + slot.Count > kMostHanded) {
    // The stream takes the input from where the lines handed on end.
    slot.Ends = true;
    slot.Stop = expected_;
    slot.Count = 0;
  }
  handed_ += slot.Count;
  expected_ = slot.End;
  first = slot.Values;
  last = slot.Values + slot.Count;
  return true;
}
