// Handle table, wait core and the per-thread last error.

#include "kernel/KernelObject.h"

#include <chrono>
#include <vector>

namespace platform {

namespace {

// Handles are small multiples of 4 (like the platform's), never 0 and never
// one of the pseudo handles at the top of the range.
constexpr uintptr_t kHandleStep = 4;

struct HandleTable {
  std::mutex mutex;
  std::vector<KernelObject*> slots;  // index = handle / 4 - 1
  std::vector<size_t> freeSlots;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: handles outlive static destructors
  return *table;
}

bool SlotOf(HANDLE handle, size_t* slot) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % kHandleStep != 0)
    return false;
  *slot = value / kHandleStep - 1;
  return true;
}

// A thread waiting in the core, on a condition of its own: a change that
// concerns one thread only (its message queue) wakes that thread alone, not
// every waiter of the process.
struct Waiter {
  std::condition_variable condition;
  DWORD threadId = 0;
  Waiter* next = nullptr;
};

// The threads waiting now. Its mutex is taken after WaitCore::Mutex() when
// both are held; a notifier may hold WaitCore::Mutex() or not.
struct Waiters {
  std::mutex mutex;
  Waiter* first = nullptr;
};

Waiters& TheWaiters() {
  static Waiters* waiters = new Waiters;  // never destroyed: threads may still wait during static destruction
  return *waiters;
}

thread_local Waiter t_waiter;

// Registers the calling thread while it waits (the caller holds
// WaitCore::Mutex(), so no change of wait state can slip between its check
// and the wait).
class WaitingThread {
 public:
  WaitingThread() : m_self(t_waiter) {
    m_self.threadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(TheWaiters().mutex);
    m_self.next = TheWaiters().first;
    TheWaiters().first = &m_self;
  }
  ~WaitingThread() {
    std::lock_guard<std::mutex> guard(TheWaiters().mutex);
    for (Waiter** link = &TheWaiters().first; *link; link = &(*link)->next) {
      if (*link == &m_self) {
        *link = m_self.next;
        break;
      }
    }
  }
  WaitingThread(const WaitingThread&) = delete;
  WaitingThread& operator=(const WaitingThread&) = delete;
  std::condition_variable& Condition() { return m_self.condition; }

 private:
  Waiter& m_self;
};

// Wakes the waiting threads: those of threadId, or all for 0.
void Wake(DWORD threadId) {
  std::lock_guard<std::mutex> guard(TheWaiters().mutex);
  for (Waiter* waiter = TheWaiters().first; waiter; waiter = waiter->next) {
    if (threadId == 0 || waiter->threadId == threadId)
      waiter->condition.notify_one();
  }
}

thread_local DWORD t_lastError = 0;

}  // namespace

HANDLE InsertHandle(KernelObject* object) {
  if (!object)
    return nullptr;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  size_t slot;
  if (!table.freeSlots.empty()) {
    slot = table.freeSlots.back();
    table.freeSlots.pop_back();
    table.slots[slot] = object;
  } else {
    slot = table.slots.size();
    table.slots.push_back(object);
  }
  return reinterpret_cast<HANDLE>((slot + 1) * kHandleStep);
}

KernelObject* ReferenceAnyHandle(HANDLE handle) {
  return ReferenceHandle(handle, ObjectKind::Other);
}

KernelObject* ReferenceHandle(HANDLE handle, ObjectKind kind) {
  size_t slot;
  if (!SlotOf(handle, &slot))
    return nullptr;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  if (slot >= table.slots.size() || !table.slots[slot])
    return nullptr;
  KernelObject* object = table.slots[slot];
  if (kind != ObjectKind::Other && object->Kind() != kind)
    return nullptr;
  object->AddRef();
  return object;
}

BOOL CloseHandleEntry(HANDLE handle) {
  size_t slot;
  if (!SlotOf(handle, &slot))
    return FALSE;
  KernelObject* object;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mutex);
    if (slot >= table.slots.size() || !table.slots[slot])
      return FALSE;
    object = table.slots[slot];
    table.slots[slot] = nullptr;
    table.freeSlots.push_back(slot);
  }
  object->OnLastHandleClosed();
  object->Release();
  return TRUE;
}

std::mutex& WaitCore::Mutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

void WaitCore::NotifyAll() {
  Wake(0);
}

void WaitCore::NotifyThread(DWORD threadId) {
  Wake(threadId);
}

bool WaitCore::WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, unsigned long long startTick) {
  if (timeoutMs == INFINITE) {
    WaitingThread waiting;
    waiting.Condition().wait(lock);
    return true;
  }
  unsigned long long deadline = startTick + timeoutMs;
  unsigned long long now = MonotonicMs();
  if (now >= deadline)
    return false;
  WaitingThread waiting;
  waiting.Condition().wait_for(lock, std::chrono::milliseconds(deadline - now));
  return true;  // the caller re-checks its condition, then calls again
}

unsigned long long MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform

DWORD GetLastError() {
  return platform::t_lastError;
}

void SetLastError(DWORD errorCode) {
  platform::t_lastError = errorCode;
}

BOOL CloseHandle(HANDLE handle) {
  if (!platform::CloseHandleEntry(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
