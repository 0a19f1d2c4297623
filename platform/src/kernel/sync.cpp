// Events, mutexes, semaphores and the waits on them.

#include "kernel/EventObject.h"
#include "kernel/KernelObject.h"
#include "kernel/MutexObject.h"
#include "kernel/NamedObjectTable.h"
#include "kernel/SemaphoreObject.h"

#include <new>
#include <string>

namespace platform {

namespace {

// Each wait turns its handles into referenced objects, then loops under the wait core's mutex:
// take a signal or pulse if one is there, test the caller's extra condition, otherwise sleep until
// woken or timed out. The calls that set events or release mutexes and semaphores change the
// object under that same mutex and then wake the sleepers, which test again for themselves.
// Creation runs through one helper that makes the object directly or through the table of names,
// and answers with a handle.
constexpr DWORD kNotYet = 0xFFFFFFFEu;

// The handles of one wait, resolved to objects for its duration.
class WaitSet {
 public:
  // Releases just the first m_count entries, so a set whose Resolve stopped halfway is cleaned up
  // correctly too.
  ~WaitSet() {
    for (DWORD i = 0; i < m_count; ++i)
      m_objects[i]->Release();
  }

  // The caller must have checked count against MAXIMUM_WAIT_OBJECTS, as the arrays are filled
  // without a bound test here.
  bool Resolve(DWORD count, const HANDLE* handles) {
    for (DWORD i = 0; i < count; ++i) {
      KernelObject* object = ReferenceAnyHandle(handles[i]);
      if (!object)
        return false;
      // Stored before the waitable test, so the destructor also drops the reference to an object
      // that fails it.
      m_objects[m_count++] = object;
      if (!object->IsWaitable())
        return false;
    }
    return true;
  }

  void EnterLocked() {
    for (DWORD i = 0; i < m_count; ++i) {
      m_objects[i]->AddWaiterLocked();
      // The pulse count at entry is the baseline that TryAnyLocked later hands to TakePulseLocked,
      // to tell new pulses from those before the wait.
      m_seenPulses[i] = m_objects[i]->PulsesLocked();
    }
  }

  void LeaveLocked() {
    for (DWORD i = 0; i < m_count; ++i)
      m_objects[i]->RemoveWaiterLocked();
  }

  // WAIT_OBJECT_0 + i when the wait is satisfied (and its signals taken),
  // else kNotYet.
  DWORD TrySatisfyLocked(bool waitAll) { return waitAll ? TryAllLocked() : TryAnyLocked(); }

 private:
  DWORD TryAnyLocked() {
    // The lowest index wins: if handles 1 and 3 are both signalled, the result is WAIT_OBJECT_0 +
    // 1 and the signal of 3 is left untaken.
    for (DWORD i = 0; i < m_count; ++i) {
      if (m_objects[i]->TryTakeSignalLocked())
        return WAIT_OBJECT_0 + i;
      if (m_objects[i]->TakePulseLocked(m_seenPulses[i]))
        return WAIT_OBJECT_0 + i;
    }
    return kNotYet;
  }

  // All at once or none: a pulse, which is never a lasting state, does not
  // count for a wait-all.
  DWORD TryAllLocked() {
    // The first pass asks without taking, the second takes. Taking in one pass would consume the
    // signal of handle 0 even when handle 1 then turned out not to be ready. The lock is held
    // across both, so the answers still hold in the second.
    for (DWORD i = 0; i < m_count; ++i) {
      if (!m_objects[i]->IsSignalledLocked())
        return kNotYet;
    }
    for (DWORD i = 0; i < m_count; ++i)
      m_objects[i]->OnWaitSatisfiedLocked();
    return WAIT_OBJECT_0;
  }

  KernelObject* m_objects[MAXIMUM_WAIT_OBJECTS];
  uint64_t m_seenPulses[MAXIMUM_WAIT_OBJECTS];
  DWORD m_count = 0;
};

DWORD FailWait(DWORD error) {
  SetLastError(error);
  return WAIT_FAILED;
}

std::u16string NameOf(LPCWSTR name) {
  return name ? std::u16string(name) : std::u16string();
}

// Makes an object, named or not, and a handle to it. Sets
// ERROR_ALREADY_EXISTS when a named object is opened instead, and clears the
// last error otherwise.
template <typename Make>
HANDLE CreateKernelObject(LPCWSTR name, ObjectKind kind, Make make) {
  KernelObject* object;
  bool existed = false;
  if (name && *name) {
    bool wrongKind = false;
    object = NamedObjectTable::FindOrAdd(NameOf(name), kind, &existed, &wrongKind, make);
    if (wrongKind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  } else {
    object = make();
  }
  // Tested after the wrong-kind case, so a null here is reported as lack of memory.
  if (!object) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE handle = InsertHandle(object);
  // The caller gets a handle whether the object was made or opened; the last error is how it tells
  // the two apart.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// T must be the class that belongs to kind, because the cast is unchecked. A null passes through
// the cast as null, with the last error set.
template <typename T>
T* ReferenceTyped(HANDLE handle, ObjectKind kind) {
  KernelObject* object = ReferenceHandle(handle, kind);
  if (!object)
    SetLastError(ERROR_INVALID_HANDLE);
  return static_cast<T*>(object);
}

// Runs change() on an event under the wait core and wakes the waiters.
template <typename Change>
BOOL ChangeEvent(HANDLE handle, Change change) {
  ObjectRef<EventObject> event(ReferenceTyped<EventObject>(handle, ObjectKind::Event));
  if (!event)
    return FALSE;
  {
    // Changing the event under the mutex keeps a waiter from testing the old state and falling
    // asleep just as the change is made.
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    change(event.get());
  }
  // Woken after the guard is gone, so the waiters do not run straight into a held mutex.
  // ResetEvent comes through here as well; its wake merely makes waiters test again.
  WaitCore::NotifyAll();
  return TRUE;
}

}  // namespace

DWORD WaitForObjectsLocked(std::unique_lock<std::mutex>& lock, DWORD count, const HANDLE* handles, BOOL waitAll,
                           DWORD timeoutMs, const std::function<bool()>& alsoReady) {
  // No handles are accepted only together with alsoReady; otherwise nothing but the timeout could
  // end the wait.
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles) || (count == 0 && !alsoReady))
    return FailWait(ERROR_INVALID_PARAMETER);
  WaitSet set;
  if (!set.Resolve(count, handles))
    return FailWait(ERROR_INVALID_HANDLE);
  // Taken once, outside the loop, and passed to each sleep with the full timeout: a 1000 ms wait
  // woken in vain after 400 ms is still measured from its beginning.
  unsigned long long start = MonotonicMs();
  set.EnterLocked();
  DWORD result;
  for (;;) {
    // Tested before the first sleep, so a signal that is already there is taken whatever the
    // timeout.
    result = set.TrySatisfyLocked(waitAll != FALSE);
    if (result != kNotYet)
      break;
    if (alsoReady && alsoReady()) {
      // One past the last handle: with two handles, 2 means the extra condition. The objects are
      // tried first and win when both are ready.
      result = WAIT_OBJECT_0 + count;
      break;
    }
    if (!WaitCore::WaitUntil(lock, timeoutMs, start)) {
      result = WAIT_TIMEOUT;
      break;
    }
  }
  // The three ways out of the loop meet here, which keeps the waiter counts balanced with
  // EnterLocked.
  set.LeaveLocked();
  return result;
}

}  // namespace platform

using namespace platform;

// ---- WaitForSingleObject / WaitForMultipleObjects ------------------------------

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0)
    return FailWait(ERROR_INVALID_PARAMETER);
  DWORD result;
  {
    std::unique_lock<std::mutex> lock(WaitCore::Mutex());
    result = WaitForObjectsLocked(lock, count, handles, waitAll, milliseconds, {});
  }
  // A satisfied wait may have changed state others wait on (a semaphore
  // count, a mutex owner) only by taking it, never by giving: no wake needed.
  return result;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

// ---- Events ----------------------------------------------------------------------

// Named events are the device's: shared with every process of the root.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  bool elsewhere = false;
  HANDLE handle = CreateKernelObject(name, ObjectKind::Event, [&]() -> KernelObject* {
    if (!name || !*name)
      return new (std::nothrow) EventObject(manualReset != FALSE, initialState != FALSE, std::u16string());
    return EventObject::OpenShared(NameOf(name), true, manualReset != FALSE, initialState != FALSE, &elsewhere);
  });
  // Must follow CreateKernelObject, which has just cleared the last error for an object new to its
  // table; elsewhere reports that OpenShared found the event outside it.
  if (handle && elsewhere)
    SetLastError(ERROR_ALREADY_EXISTS);
  return handle;
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  bool wrongKind = false;
  bool elsewhere = false;
  KernelObject* object = NamedObjectTable::FindOrAdd(NameOf(name), ObjectKind::Event, &existed, &wrongKind, [&] {
    // Passes false where CreateEventW passes true; a null from here ends as ERROR_FILE_NOT_FOUND
    // below.
    return EventObject::OpenShared(NameOf(name), false, false, false, &elsewhere);
  });
  if (!object) {
    SetLastError(wrongKind ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return InsertHandle(object);
}

BOOL SetEvent(HANDLE event) {
  return ChangeEvent(event, [](EventObject* object) { object->SetLocked(); });
}

BOOL ResetEvent(HANDLE event) {
  return ChangeEvent(event, [](EventObject* object) { object->ResetLocked(); });
}

BOOL PulseEvent(HANDLE event) {
  return ChangeEvent(event, [](EventObject* object) { object->PulseLocked(); });
}

// ---- Mutexes ---------------------------------------------------------------------

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  // An existing named mutex is opened as it is: the initial owner is ignored.
  DWORD owner = initialOwner ? GetCurrentThreadId() : 0;
  return CreateKernelObject(name, ObjectKind::Mutex, [&]() -> KernelObject* {
    return new (std::nothrow) MutexObject(owner, NameOf(name));
  });
}

BOOL ReleaseMutex(HANDLE mutex) {
  ObjectRef<MutexObject> object(ReferenceTyped<MutexObject>(mutex, ObjectKind::Mutex));
  if (!object)
    return FALSE;
  bool released;
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    released = object->ReleaseLocked();
  }
  // A refused release returns before the wake, as there is nothing new for waiters to see.
  if (!released) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  WaitCore::NotifyAll();
  return TRUE;
}

// ---- Semaphores ------------------------------------------------------------------

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  // Checked before the name is looked up, so opening an existing semaphore needs valid counts too.
  // Initial 0 with maximum 1 passes; initial 2 with maximum 1 does not.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateKernelObject(name, ObjectKind::Semaphore, [&]() -> KernelObject* {
    return new (std::nothrow) SemaphoreObject(initialCount, maximumCount, NameOf(name));
  });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  ObjectRef<SemaphoreObject> object(ReferenceTyped<SemaphoreObject>(semaphore, ObjectKind::Semaphore));
  if (!object)
    return FALSE;
  bool released;
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    // The previous count is handed out under the same lock as the release, so no other thread's
    // change can fall between them.
    released = object->ReleaseLocked(releaseCount, previousCount);
  }
  if (!released) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  WaitCore::NotifyAll();
  return TRUE;
}
