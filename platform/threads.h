// Threads of the program's own, and the lock and conditions they share
// their work under.  The run has one thread but where a regular file on
// standard input is read on every core the process may use
// (console/line_pool.h).
#pragma once

#include <cstdint>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace platform {

// The cores the process may run on (its affinity), at least 1.
std::int32_t UsableCores();

// Stops every thread started here (TThread) and not yet joined, for good:
// the process ends at once, and none of their reads may come after its last
// step.  Only where a read at a place moves a file's position (Windows) is
// there a step of theirs that matters.  Safe in a console event's handler.
// The thread that calls it is not stopped: a worker that ends the process
// goes on to its end.
void StopStartedThreads();

#if defined(_WIN32)
// Stops the thread (a HANDLE with the rights to suspend it and read its
// context) and returns once it stands still; a thread that cannot be
// suspended is left as it is.
void StopThread(void* thread);
#endif

// A thread started on run(argument), until it returns.  The TThread stays
// where it is until Join has returned: the new thread finds run and
// argument in it.
class TThread {
 public:
  TThread() = default;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // False when no thread can be started.
  bool Start(void (*run)(void*), void* argument);
  // Waits until the thread has returned.
  void Join();

 private:
  friend struct TThreadEntry;  // the new thread's first function

  void (*run_)(void*) = nullptr;
  void* argument_ = nullptr;
#if defined(_WIN32)
  void* handle_ = nullptr;  // the thread's HANDLE
#else
  pthread_t thread_{};
#endif
};

class TLock {
 public:
  TLock() = default;
  ~TLock();
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

  void Acquire();
  void Release();

 private:
  friend class TCondition;
#if defined(_WIN32)
  void* lock_ = nullptr;  // an SRWLOCK, zero at first
#else
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

// A condition under a lock: Wait gives the lock up until a wake, and has it
// again when it returns (now and then with no wake at all).
class TCondition {
 public:
  TCondition() = default;
  ~TCondition();
  TCondition(const TCondition&) = delete;
  TCondition& operator=(const TCondition&) = delete;

  void Wait(TLock& lock);
  void WakeOne();
  void WakeAll();

 private:
#if defined(_WIN32)
  void* condition_ = nullptr;  // a CONDITION_VARIABLE, zero at first
#else
  pthread_cond_t condition_ = PTHREAD_COND_INITIALIZER;
#endif
};

// Holds a lock for a scope.
class TLocked {
 public:
  explicit TLocked(TLock& lock) : lock_(lock) { lock_.Acquire(); }
  ~TLocked() { lock_.Release(); }
  TLocked(const TLocked&) = delete;
  TLocked& operator=(const TLocked&) = delete;

 private:
  TLock& lock_;
};

}  // namespace platform
