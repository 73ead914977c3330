/*
 * Runs threads, locks and conditions on the Win32 API and keeps a table of thread handles. Start
 * enters a handle there and Join takes it out again, so that StopStartedThreads can walk the slots
 * and suspend what it finds. The slots are atomics changed by compare-and-swap, so the walk needs
 * no lock that a suspended thread might hold.
 */
#include <windows.h>

#include <atomic>

#include "platform/threads.h"

namespace platform {

std::int32_t UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
  std::int32_t count = 0;
  // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3 cores.
  for (; process != 0; process &= process - 1) ++count;
  return count > 0 ? count : 1;
}

namespace {

// The threads started and not yet joined: a slot each, null when free.
constexpr int kMostStarted = 64;
std::atomic<HANDLE> started[kMostStarted];

void Note(HANDLE handle) {
  for (std::atomic<HANDLE>& slot : started) {
    // Set anew for each slot, since a failed exchange overwrites it with the handle found there.
    HANDLE free = nullptr;
    if (slot.compare_exchange_strong(free, handle)) return;
  }
}

void Forget(HANDLE handle) {
  for (std::atomic<HANDLE>& slot : started) {
    HANDLE mine = handle;
    if (slot.compare_exchange_strong(mine, nullptr)) return;
  }
}

}  // namespace

void StopThread(void* thread) {
  const HANDLE handle = static_cast<HANDLE>(thread);
  if (::SuspendThread(handle) == static_cast<DWORD>(-1)) return;
  // SuspendThread only asks: the thread stands still once its context can be
  // read.
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  ::GetThreadContext(handle, &context);
}

void StopStartedThreads() {
  const DWORD own = ::GetCurrentThreadId();
  for (std::atomic<HANDLE>& slot : started) {
    const HANDLE thread = slot.load();
    // A thread that suspended itself here would never get to end the process.
    if (thread != nullptr && ::GetThreadId(thread) != own) StopThread(thread);
  }
}

struct TThreadEntry {
  static DWORD WINAPI Begin(void* given) {
    const TThread& thread = *static_cast<const TThread*>(given);
    thread.run_(thread.argument_);
    return 0;
  }
};

bool TThread::Start(void (*run)(void*), void* argument) {
  run_ = run;
  argument_ = argument;
  const HANDLE thread = ::CreateThread(nullptr, 0, TThreadEntry::Begin, this, 0, nullptr);
  if (thread == nullptr) return false;
  handle_ = thread;
  Note(thread);
  return true;
}

void TThread::Join() {
  const HANDLE thread = static_cast<HANDLE>(handle_);
  ::WaitForSingleObject(thread, INFINITE);
  // Comes before CloseHandle: Windows may give a closed handle's value to a new object, and a slot
  // still holding it would point StopThread there.
  Forget(thread);
  ::CloseHandle(thread);
  handle_ = nullptr;
}

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "a lock and a condition are one pointer each");
namespace {
PSRWLOCK AsLock(void** lock) { return reinterpret_cast<PSRWLOCK>(lock); }
PCONDITION_VARIABLE AsCondition(void** condition) {
  return reinterpret_cast<PCONDITION_VARIABLE>(condition);
}
}  // namespace

TLock::~TLock() = default;
void TLock::Acquire() { ::AcquireSRWLockExclusive(AsLock(&lock_)); }
void TLock::Release() { ::ReleaseSRWLockExclusive(AsLock(&lock_)); }

TCondition::~TCondition() = default;
// The flags of 0 say that the lock is held exclusively, as Acquire takes it.
void TCondition::Wait(TLock& lock) {
  ::SleepConditionVariableSRW(AsCondition(&condition_), AsLock(&lock.lock_), INFINITE, 0);
}
void TCondition::WakeOne() { ::WakeConditionVariable(AsCondition(&condition_)); }
void TCondition::WakeAll() { ::WakeAllConditionVariable(AsCondition(&condition_)); }

}  // namespace platform
