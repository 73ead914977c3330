#include <sched.h>

#include <new>

#include "platform/threads.h"

namespace platform {

std::int32_t UsableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count > 0 ? count : 1;
}

namespace {

struct TStart {
  void (*Run)(void*);
  void* Argument;
};

}  // namespace

// pread moves no offset: the threads' reads change nothing at the end.
void StopStartedThreads() {}

bool TThread::Start(void (*run)(void*), void* argument) {
  // The thread's start is handed over in a pointer of its own: pthread
  // takes one function of one pointer.
  auto* start = new (std::nothrow) TStart{run, argument};
  if (start == nullptr) return false;
  const auto begin = [](void* given) -> void* {
    const TStart what = *static_cast<TStart*>(given);
    delete static_cast<TStart*>(given);
    what.Run(what.Argument);
    return nullptr;
  };
  if (pthread_create(&thread_, nullptr, begin, start) != 0) {
    delete start;
    return false;
  }
  return true;
}

void TThread::Join() { pthread_join(thread_, nullptr); }

TLock::~TLock() { pthread_mutex_destroy(&lock_); }
void TLock::Acquire() { pthread_mutex_lock(&lock_); }
void TLock::Release() { pthread_mutex_unlock(&lock_); }

TCondition::~TCondition() { pthread_cond_destroy(&condition_); }
void TCondition::Wait(TLock& lock) { pthread_cond_wait(&condition_, &lock.lock_); }
void TCondition::WakeOne() { pthread_cond_signal(&condition_); }
void TCondition::WakeAll() { pthread_cond_broadcast(&condition_); }

}  // namespace platform
