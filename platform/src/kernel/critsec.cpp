// Critical sections: recursive host mutexes kept inside the caller's
// CRITICAL_SECTION, so that they need no allocation and cannot fail.

#include <windows.h>

#include <new>

#include <pthread.h>

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::LockStorage), "lock storage too small");
static_assert(alignof(pthread_mutex_t) <= 16, "lock storage misaligned");

pthread_mutex_t* HostLock(LPCRITICAL_SECTION section) {
  return reinterpret_cast<pthread_mutex_t*>(section->LockStorage);
}

// The owner field is read by other threads (a stray leave), so it is
// accessed atomically; the count is only touched by the owner.
void NoteEntered(LPCRITICAL_SECTION section) {
  __atomic_store_n(&section->OwnerThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
  ++section->RecursionCount;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->OwnerThread = 0;
  section->RecursionCount = 0;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (section->LockStorage) pthread_mutex_t, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_destroy(HostLock(section));
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_lock(HostLock(section));
  NoteEntered(section);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (pthread_mutex_trylock(HostLock(section)) != 0)
    return FALSE;
  NoteEntered(section);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // Only the owner may leave; a stray leave from another thread is ignored
  // rather than releasing a lock it does not hold.
  if (__atomic_load_n(&section->OwnerThread, __ATOMIC_RELAXED) != GetCurrentThreadId() || section->RecursionCount == 0)
    return;
  if (--section->RecursionCount == 0)
    __atomic_store_n(&section->OwnerThread, 0u, __ATOMIC_RELAXED);
  pthread_mutex_unlock(HostLock(section));
}
