/*
 * Passes threads, locks and conditions straight to pthreads; Start leaves the function and its
 * argument in the TThread, where Begin finds them on the new thread.
 */
#include <sched.h>

#include "platform/threads.h"

namespace platform {

std::int32_t UsableCores() {
  cpu_set_t cores;
  // Fails, for one, where the kernel's CPU mask is larger than cpu_set_t; the count is then 1.
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  const int count = CPU_COUNT(&cores);
  return count > 0 ? count : 1;
}

// pread moves no offset: the threads' reads change nothing at the end.
void StopStartedThreads() {}

struct TThreadEntry {
  static void* Begin(void* given) {
    const TThread& thread = *static_cast<const TThread*>(given);
    thread.run_(thread.argument_);
    return nullptr;
  }
};

bool TThread::Start(void (*run)(void*), void* argument) {
  run_ = run;
  argument_ = argument;
  return pthread_create(&thread_, nullptr, TThreadEntry::Begin, this) == 0;
}

void TThread::Join() { pthread_join(thread_, nullptr); }

TLock::~TLock() { pthread_mutex_destroy(&lock_); }
void TLock::Acquire() { pthread_mutex_lock(&lock_); }
void TLock::Release() { pthread_mutex_unlock(&lock_); }

TCondition::~TCondition() { pthread_cond_destroy(&condition_); }
// The caller must hold the lock: pthread_cond_wait requires it locked by the calling thread.
void TCondition::Wait(TLock& lock) { pthread_cond_wait(&condition_, &lock.lock_); }
void TCondition::WakeOne() { pthread_cond_signal(&condition_); }
void TCondition::WakeAll() { pthread_cond_broadcast(&condition_); }

}  // namespace platform
