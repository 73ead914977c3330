#include <windows.h>

#include <atomic>
#include <new>

#include "platform/threads.h"

namespace platform {

std::int32_t UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
  std::int32_t count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count > 0 ? count : 1;
}

namespace {

struct TStart {
  void (*Run)(void*);
  void* Argument;
};

DWORD WINAPI Begin(void* given) {
  const TStart what = *static_cast<TStart*>(given);
  delete static_cast<TStart*>(given);
  what.Run(what.Argument);
  return 0;
}

// The threads started and not yet joined: a slot each, null when free.
constexpr int kMostStarted = 64;
std::atomic<HANDLE> started[kMostStarted];

void Note(HANDLE handle) {
  for (std::atomic<HANDLE>& slot : started) {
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

void StopStartedThreads() {
  for (std::atomic<HANDLE>& slot : started) {
    const HANDLE thread = slot.load();
    if (thread == nullptr || ::SuspendThread(thread) == static_cast<DWORD>(-1)) continue;
    // SuspendThread only asks: the thread stands still once its context can
    // be read.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    ::GetThreadContext(thread, &context);
  }
}

bool TThread::Start(void (*run)(void*), void* argument) {
  auto* start = new (std::nothrow) TStart{run, argument};
  if (start == nullptr) return false;
  const HANDLE thread = ::CreateThread(nullptr, 0, Begin, start, 0, nullptr);
  if (thread == nullptr) {
    delete start;
    return false;
  }
  handle_ = thread;
  Note(thread);
  return true;
}

void TThread::Join() {
  const HANDLE thread = static_cast<HANDLE>(handle_);
  ::WaitForSingleObject(thread, INFINITE);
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
void TCondition::Wait(TLock& lock) {
  ::SleepConditionVariableSRW(AsCondition(&condition_), AsLock(&lock.lock_), INFINITE, 0);
}
void TCondition::WakeOne() { ::WakeConditionVariable(AsCondition(&condition_)); }
void TCondition::WakeAll() { ::WakeAllConditionVariable(AsCondition(&condition_)); }

}  // namespace platform
