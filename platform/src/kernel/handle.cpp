// Handle table, wait core and the per-thread last error.

#include "kernel/KernelObject.h"

#include <chrono>
#include <memory>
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
};

// The threads that wait or have waited. The list's mutex is taken after
// WaitCore::Mutex() when both are held; a notifier may hold
// WaitCore::Mutex() or not. It notifies outside the list's lock, so that a
// woken thread that goes on to wake another one does not wait for it.
class Waiters {
 public:
  void Add(const std::shared_ptr<Waiter>& waiter) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_listed.push_back(waiter);
  }
  void Remove(const Waiter* waiter) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto each = m_listed.begin(); each != m_listed.end(); ++each) {
      if (each->get() == waiter) {
        m_listed.erase(each);
        break;
      }
    }
  }
  // Wakes the waits of threadId, or all for 0. A thread that is not waiting
  // just does not notice.
  void Wake(DWORD threadId) {
    std::shared_ptr<Waiter> woken[kWokenAtOnce];
    size_t count = 0;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      for (const std::shared_ptr<Waiter>& waiter : m_listed) {
        if (threadId != 0 && waiter->threadId != threadId)
          continue;
        if (count < kWokenAtOnce)
          woken[count++] = waiter;
        else
          waiter->condition.notify_one();  // rare: more waiters than the array holds
      }
    }
    for (size_t i = 0; i < count; ++i)
      woken[i]->condition.notify_one();
  }

 private:
  static constexpr size_t kWokenAtOnce = 32;
  std::mutex m_mutex;
  std::vector<std::shared_ptr<Waiter>> m_listed;
};

Waiters& TheWaiters() {
  static Waiters* waiters = new Waiters;  // never destroyed: threads may still wait during static destruction
  return *waiters;
}

// The calling thread's waiter stays listed from its first wait to the end of
// the thread, so that a woken thread goes back to work without taking the
// list's lock.
class OwnWaiter {
 public:
  ~OwnWaiter() {
    if (m_waiter)
      TheWaiters().Remove(m_waiter.get());
    s_gone = true;
  }
  // Null once the thread's own waiter is gone (a wait from a later
  // thread-local destructor).
  std::shared_ptr<Waiter> Get() {
    if (!m_waiter && !s_gone) {
      m_waiter = std::make_shared<Waiter>();
      m_waiter->threadId = GetCurrentThreadId();
      TheWaiters().Add(m_waiter);
    }
    return m_waiter;
  }

 private:
  std::shared_ptr<Waiter> m_waiter;
  static thread_local bool s_gone;
};

thread_local bool OwnWaiter::s_gone = false;
thread_local OwnWaiter t_ownWaiter;

// The waiter of one wait: the thread's own, else one listed for this wait
// only. The caller holds WaitCore::Mutex(), so no change of wait state can
// slip between its check and the wait.
class WaitingThread {
 public:
  WaitingThread() : m_self(t_ownWaiter.Get()) {
    if (m_self)
      return;
    m_self = std::make_shared<Waiter>();
    m_self->threadId = GetCurrentThreadId();
    m_listedForThisWait = true;
    TheWaiters().Add(m_self);
  }
  ~WaitingThread() {
    if (m_listedForThisWait)
      TheWaiters().Remove(m_self.get());
  }
  WaitingThread(const WaitingThread&) = delete;
  WaitingThread& operator=(const WaitingThread&) = delete;
  std::condition_variable& Condition() { return m_self->condition; }

 private:
  std::shared_ptr<Waiter> m_self;
  bool m_listedForThisWait = false;
};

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
  TheWaiters().Wake(0);
}

void WaitCore::NotifyThread(DWORD threadId) {
  TheWaiters().Wake(threadId);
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
