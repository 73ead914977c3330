// The entry's lines of a regular file, read on every core the process may
// use.
//
// The file is cut into chunks that end at line ends.  Workers read each
// chunk with reads that leave the file's position alone, and turn its lines
// into what the entry loop needs of them with the reader's own line step,
// over a stream of their own: the value of each number, nothing of a line
// with no number.  The entry loop takes them in the file's order and keeps the
// sum, the count and every check as for any line.  Nothing but such lines
// comes from a worker: a line that a worker cannot hand on so (a negative
// number, one whose read or store could overflow, one that holds a 0x1A
// byte, the file's last line), a chunk whose read failed, and the file's
// end hand the input back to the stream, which goes on from that line's
// start as if its own reads had taken every byte before it (ResumeAt).  So
// every line that ends the entry, and every failure, is read by the stream
// itself, where it always is; what the workers did past that point is
// dropped unseen.
#pragma once

#include <cstdint>
#include <memory>

#include "console/console_stream.h"
#include "platform/threads.h"

// How a pool cuts its file and how many threads read it.  The tests cut
// small files into small chunks.
struct TPoolShape {
  // The most bytes of a chunk in which its lines begin.
  std::int32_t ChunkBytes = 64 * 1024;
  // Bytes read past a chunk's end for the end of its last line; a line that
  // runs on past them hands the input back to the stream.
  std::int32_t TailBytes = 4096;
  // A shorter file is read by the stream alone.
  std::int64_t LeastBytes = 16 * 64 * 1024;
  // The threads, the entry loop's among them: 0 for one a core the process
  // may use, up to 16, where more do not pay.
  std::int32_t Threads = 0;
};

class TLinePool {
 public:
  // A pool over the stream's input, which the stream has not read yet (it
  // is opened here), or null where it would not pay (one thread, a file shorter than
  // LeastBytes) or cannot be (a handle not read ahead, or not at any place;
  // no memory; no thread).
  static TLinePool* Start(TConsoleStream& stream, const TPoolShape& shape = {});
  ~TLinePool();
  TLinePool(const TLinePool&) = delete;
  TLinePool& operator=(const TLinePool&) = delete;

  // The values of the next chunk's numbers, in the file's order, each a
  // Double at or above +0 and below 2^959; a line with no number has none.
  // False when the pool's part has ended: the input goes on from
  // ResumeOffset().
  bool NextChunk(const double*& first, const double*& last);
  std::int64_t ResumeOffset() const { return resume_; }

 private:
  struct TSlot;
  TLinePool(TConsoleStream& stream, const TPoolShape& shape, std::int32_t threads);

  // Under the lock: claims the next chunk where the window has room for it,
  // and gives its number, or -1.
  std::int64_t ClaimLocked();
  // Under the lock: the chunk in the slot is done.
  void DoneLocked(TSlot& slot);
  void Convert(TSlot& slot);
  void Work();

  TConsoleStream& stream_;
  const std::int32_t chunk_bytes_;
  // Each chunk's read: the byte before it, its bytes, and the tail.
  const std::int32_t read_bytes_;
  std::int32_t workers_ = 0;
  std::int32_t slots_ = 0;
  TSlot* slot_ = nullptr;
  platform::TThread* threads_ = nullptr;
  platform::TLock lock_;
  // The workers wait on `room_` for a chunk to claim, the entry loop on
  // `done_` for the chunk it takes next.
  platform::TCondition room_;
  platform::TCondition done_;
  // Under the lock: the next chunk to claim, the chunk the entry loop takes
  // next, the first chunk in which no line begins, whether the entry loop
  // waits, and whether the workers must stop.
  std::int64_t claim_ = 0;
  std::int64_t take_ = 0;
  std::int64_t beyond_ = INT64_MAX;
  bool waiting_ = false;
  bool stopping_ = false;
  // The entry loop's own: where the next chunk's lines must begin, the
  // lines handed on so far, where the input goes on once the pool's part
  // has ended, and the chunk whose lines it hands on.
  std::int64_t expected_ = 0;
  std::int64_t handed_ = 0;
  std::int64_t resume_ = 0;
  TSlot* held_ = nullptr;
};

// The lines of the stream's input that a pool reads, where one pays: each
// number's value, at or above +0 and below 2^959, goes to
// enter_value(state, value) in the file's order, and a line with no
// number is passed over, until the pool's part ends.  The stream goes on
// then from the first line that the pool did not hand on, and reads and
// reports from there as ever.  False where enter_value has ended the
// entry.  Before the stream's first line only.  Not in line in the entry:
// a third less time on the short lines on every core (bench/run.sh (g)).
template <class TState, class EnterValue>
[[gnu::noinline]] bool EnterPooled(TConsoleStream& stream, TState& state, EnterValue enter_value,
                                   const TPoolShape& shape = {}) {
  std::unique_ptr<TLinePool> pool(TLinePool::Start(stream, shape));
  if (pool == nullptr) return true;
  const double* first = nullptr;
  const double* last = nullptr;
  while (pool->NextChunk(first, last)) {
    // The state, the place and the end stay in registers along the chunk.
    TState own = state;
    bool going = true;
    for (const double* value = first; going && value != last; ++value) {
      going = enter_value(own, *value);
    }
    state = own;
    if (!going) return false;
  }
  const std::int64_t at = pool->ResumeOffset();
  // Every worker has stopped before the stream reads again.
  pool.reset();
  ResumeAt(stream, at);
  return true;
}
