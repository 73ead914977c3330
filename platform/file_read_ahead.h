// Standard input on a regular file, read in large blocks and handed to the
// input stream in its small pieces from there, many at once, by each
// backend over its own system's read and seek.  Seen from
// outside nothing changes: the file position is put back to where reads of
// the stream's own size would have left it, that is the starting position
// plus every byte the stream has taken (its TakenCount), whenever the run
// ends.
//
// File is the system's side, for the one file read ahead; each operation
// returns 0 or a system error code:
//   ReadBlock(void* to, std::size_t count, std::size_t* got): one read of up
//     to count bytes, *got = 0 at the end; an interrupted read is made again.
//   ReadPiece(void* to, std::int32_t count, std::int32_t* delivered): the
//     read the stream makes of a handle not read ahead, with ReadFile's
//     result.
//   MoveTo(std::int64_t position): sets the file position.  Safe in a signal
//     handler.
//   ReadAt(std::int64_t position, void* to, std::int32_t count,
//     std::int32_t* delivered): one read of up to count bytes from position
//     on that leaves the file position alone; any thread at any time.
//   Size(): the file's size now, or -1.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

template <typename File>
class FileReadAhead {
 public:
  // From here on the file is read ahead; it stands at `start`.
  void Start(const File& file, std::int64_t start) {
    file_ = file;
    start_ = start;
    state_.store(kAhead);
  }

  // Whether the reads of the file go through here, until PutBack.
  bool Active() const { return state_.load() == kAhead; }

  std::atomic<std::int64_t>* Taken() { return &taken_; }

  // The bytes the file holds from where the reads began.
  std::int64_t BytesAhead() const {
    const std::int64_t size = file_.Size();
    return size > start_ ? size - start_ : 0;
  }

  // Up to `count` bytes from `at` on, counted from where the reads began,
  // read without moving the file position.
  std::int32_t ReadAt(std::int64_t at, void* buffer, std::int32_t count,
                      std::int32_t* delivered) const {
    return file_.ReadAt(start_ + at, buffer, count, delivered);
  }

  // The stream's reads go on as if it had taken `taken` bytes: the block
  // read ahead is dropped, and the next call puts the file there first.
  void ResumeAt(std::int64_t taken) {
    taken_.store(taken, std::memory_order_relaxed);
    next_ = 0;
    fill_ = 0;
    misplaced_ = true;
  }

  // One piece of up to `count` bytes, taken at once.
  std::int32_t Read(void* buffer, std::int32_t count, std::int32_t* delivered) {
    const std::int32_t error = Hand(buffer, count, count, delivered);
    taken_.store(taken_.load(std::memory_order_relaxed) + *delivered, std::memory_order_relaxed);
    return error;
  }

  // The bytes that reads of `piece` bytes would deliver, up to `count`:
  // every whole piece waiting in the block, or, when none waits, the block
  // topped up first.  When the block cannot be topped up, the stream's own
  // read is made where it would stand, and gives its data or its failure.
  // When the file cannot be put there, that failure is the read's, and
  // every later call tries again to put it there first: no byte is ever
  // handed from another place.
  std::int32_t Hand(void* buffer, std::int32_t piece, std::int32_t count, std::int32_t* delivered) {
    const std::size_t wanted =
        static_cast<std::size_t>(piece) < kBlockSize ? static_cast<std::size_t>(piece) : kBlockSize;
    if (misplaced_ || (fill_ - next_ < wanted && TopUp(wanted) != 0)) {
      misplaced_ = false;
      if (const std::int32_t error = file_.MoveTo(Given()); error != 0) {
        misplaced_ = true;
        *delivered = 0;
        return error;
      }
      return file_.ReadPiece(buffer, piece, delivered);
    }
    const std::size_t waiting = fill_ - next_;
    std::size_t handed = static_cast<std::size_t>(count);
    if (waiting < handed) {
      // Whole pieces only, unless the file has ended after them.
      handed = waiting < wanted ? waiting : waiting - waiting % wanted;
    }
    std::memcpy(buffer, block_ + next_, handed);
    next_ += handed;
    *delivered = static_cast<std::int32_t>(handed);
    return 0;
  }

  // Puts the file position where the stream's own reads would have left it,
  // once: from then on the file is read directly, from there.  Returns 0,
  // or the code of a put-back that failed.
  std::int32_t PutBack() {
    int ahead = kAhead;
    if (!state_.compare_exchange_strong(ahead, kPuttingBack)) return 0;
    const std::int32_t error = file_.MoveTo(Given());
    state_.store(kPlaced);
    return error;
  }

  // The same, for a process that ends at once: from a signal handler, or
  // from another thread while the reading thread stands still.  It puts the
  // file back also when a PutBack has begun and not yet ended.
  void PutBackAtEnd() {
    const int state = state_.load();
    if (state == kAhead || state == kPuttingBack) file_.MoveTo(Given());
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Off: not read ahead.  Ahead: read ahead.  PuttingBack: PutBack has
  // begun.  Placed: put back.
  enum : int { kOff, kAhead, kPuttingBack, kPlaced };

  // Reads on until at least `wanted` bytes wait in the block or the file
  // ends (a read of 0; the size the system states is not trusted, and a
  // short read is not the end).  On a failure the block is dropped and the
  // failure's code returned.
  std::int32_t TopUp(std::size_t wanted) {
    const std::size_t left = fill_ - next_;
    std::memmove(block_, block_ + next_, left);
    next_ = 0;
    fill_ = left;
    while (fill_ < wanted) {
      std::size_t got = 0;
      if (const std::int32_t error = file_.ReadBlock(block_ + fill_, kBlockSize - fill_, &got);
          error != 0) {
        fill_ = 0;
        return error;
      }
      if (got == 0) return 0;
      fill_ += got;
    }
    return 0;
  }

  // The starting position plus every byte the stream has taken.
  std::int64_t Given() const { return start_ + taken_.load(std::memory_order_relaxed); }

  // Read by a signal handler or another thread, too.
  static_assert(std::atomic<int>::is_always_lock_free);
  static_assert(std::atomic<std::int64_t>::is_always_lock_free);
  std::atomic<int> state_{kOff};
  std::atomic<std::int64_t> taken_{0};
  File file_{};
  std::int64_t start_ = 0;
  bool misplaced_ = false;
  std::size_t next_ = 0;
  std::size_t fill_ = 0;
  unsigned char block_[kBlockSize];
};

}  // namespace platform
