// Kernel objects behind HANDLE values, and the one wait core every waitable
// object and every message queue of the process signals through.
//
// All wait state (event flags, thread ends, queue contents that a waiter
// checks) changes under WaitCore::Mutex(), and every change ends with
// WaitCore::NotifyAll(), or WaitCore::NotifyThread() for a change only its
// own thread waits for. One process-wide lock is plenty for a program with a
// dozen threads and keeps WaitForMultipleObjects and
// MsgWaitForMultipleObjects free of lost wake-ups; each waiting thread has a
// condition of its own, so a message to one thread does not wake them all.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

enum class ObjectKind {
  Event,
  Mutex,
  Semaphore,
  Thread,
  Process,
  File,
  Find,
  Volume,
  Internet,
  Other,
};

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : m_kind(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  ObjectKind Kind() const { return m_kind; }

  void AddRef() { m_references.fetch_add(1, std::memory_order_relaxed); }
  // Adds a reference unless the object is already on its way out (for
  // look-ups in tables that do not own a reference, such as object names).
  bool TryAddRef() {
    int count = m_references.load(std::memory_order_relaxed);
    while (count > 0) {
      if (m_references.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
        return true;
    }
    return false;
  }
  void Release() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete this;
  }

  // Wait protocol; both are called with WaitCore::Mutex() held.
  virtual bool IsWaitable() const { return false; }
  virtual bool IsSignalledLocked() const { return false; }
  // A satisfied wait consumes the signal of an auto-reset event, a mutex or
  // a semaphore; manual-reset objects leave it.
  virtual void OnWaitSatisfiedLocked() {}
  // Wait-any: takes the signal when the object is signalled, in one step
  // (another process may compete for a device-wide object's signal).
  virtual bool TryTakeSignalLocked() {
    if (!IsSignalledLocked())
      return false;
    OnWaitSatisfiedLocked();
    return true;
  }
  // A pulse (PulseEvent) releases the threads that wait at that moment
  // without leaving the object signalled. A waiter keeps the pulse count it
  // has seen; the object answers whether a newer pulse is for this waiter
  // and updates seenPulses.
  virtual bool TakePulseLocked(uint64_t& seenPulses) {
    (void)seenPulses;
    return false;
  }
  virtual uint64_t PulsesLocked() const { return 0; }
  // Number of threads blocked on the object right now (kept by the waits).
  int WaitersLocked() const { return m_waiters; }
  void AddWaiterLocked() { ++m_waiters; }
  void RemoveWaiterLocked() { --m_waiters; }

  // The last handle to the object was closed.
  virtual void OnLastHandleClosed() {}

 private:
  const ObjectKind m_kind;
  std::atomic<int> m_references{1};
  int m_waiters = 0;  // under WaitCore::Mutex()
};

// The process's handle table. Insert takes over the caller's reference;
// Reference returns a new reference (Release it) or null when the handle is
// not open or not of the asked kind (ObjectKind::Other asks for any kind).
HANDLE InsertHandle(KernelObject* object);
KernelObject* ReferenceHandle(HANDLE handle, ObjectKind kind);
KernelObject* ReferenceAnyHandle(HANDLE handle);
BOOL CloseHandleEntry(HANDLE handle);

// Holds a reference for a scope.
template <typename T>
class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(T* object) : m_object(object) {}
  ~ObjectRef() {
    if (m_object)
      m_object->Release();
  }
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

class WaitCore {
 public:
  static std::mutex& Mutex();
  // Wakes every waiter so it re-checks its condition. Call after a change of
  // wait state, with or without the mutex held.
  static void NotifyAll();
  // Wakes only the waits of one thread, for a change that no other thread
  // waits for (its own message queue).
  static void NotifyThread(DWORD threadId);
  // Waits once on the core's condition with the caller's lock of Mutex().
  // Returns false without waiting when startTick + timeoutMs has passed, so
  // callers loop: while (!ready) if (!WaitUntil(...)) return timed out.
  static bool WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, unsigned long long startTick);
};

// The one wait of the process, for WaitForSingleObject,
// WaitForMultipleObjects and the message queue's MsgWaitForMultipleObjects.
// Called with the caller's lock of WaitCore::Mutex(); returns with it held.
// Returns WAIT_OBJECT_0 + i for the object that satisfied the wait (the first
// signalled one for wait-any; for wait-all, WAIT_OBJECT_0 once all are
// signalled together), WAIT_OBJECT_0 + count when alsoReady() (may be empty;
// called under the lock, checked after the objects) answered true, or
// WAIT_TIMEOUT; WAIT_FAILED with the last error set for a bad handle or count.
DWORD WaitForObjectsLocked(std::unique_lock<std::mutex>& lock, DWORD count, const HANDLE* handles, BOOL waitAll,
                           DWORD timeoutMs, const std::function<bool()>& alsoReady);

// Milliseconds of a monotonic clock, 64 bits (GetTickCount is its low 32).
unsigned long long MonotonicMs();

}  // namespace platform
