// Threads, thread-local storage, priorities, Sleep and the tick count.

#include "kernel/KernelObject.h"
#include "kernel/ThreadObject.h"

#include <new>

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// Threads are objects run on detached host threads, and their suspend count, end and exit code are
// read and changed under the wait core's mutex, with a wake after changes that may let a waiter go
// on. A handle is first resolved to a referenced object; the current-thread pseudo handle is a
// fixed value resolved to whichever thread passes it. Threads started elsewhere have no such
// object, and just their priority is kept, per thread. Sleep and the tick count stand apart and
// use the host's timers directly.
const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
const HANDLE kCurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// The priority of threads the layer did not start.
thread_local int t_foreignPriority = THREAD_PRIORITY_NORMAL;

// Gives pthread_create the signature it needs. The null result carries nothing: the exit code is
// kept in the ThreadObject.
void* HostThreadMain(void* argument) {
  static_cast<ThreadObject*>(argument)->Run();
  return nullptr;
}

// Small stacks asked for by code written for a device would be too tight
// for the host libraries under the layer; only larger asks are honoured.
bool StartHostThread(ThreadObject* thread, size_t stackSize) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0)
    return false;
  // Nobody joins the host thread; its end is seen through the ThreadObject, so the host may
  // reclaim it at once.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  size_t defaultSize = 0;
  pthread_attr_getstacksize(&attributes, &defaultSize);
  // With a default of 8 MB, an ask for 64 KB keeps the 8 MB and an ask for 16 MB is passed on.
  if (stackSize > defaultSize)
    pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t host;
  bool started = pthread_create(&host, &attributes, HostThreadMain, thread) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// Both paths return a counted reference, hence the AddRef for the pseudo handle; callers put the
// result in an ObjectRef either way. Null also comes back for the pseudo handle on a thread
// without a ThreadObject.
ThreadObject* ReferenceThread(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle) {
    ThreadObject* current = ThreadObject::Current();
    if (current)
      current->AddRef();
    return current;
  }
  return static_cast<ThreadObject*>(ReferenceHandle(handle, ObjectKind::Thread));
}

bool IsValidPriority(int priority) {
  // Priorities here run upward from time critical to idle, so a smaller number is more urgent, the
  // reverse of desktop Windows.
  return priority >= THREAD_PRIORITY_TIME_CRITICAL && priority <= THREAD_PRIORITY_IDLE;
}

}  // namespace

}  // namespace platform

using namespace platform;

// ---- CreateThread -----------------------------------------------------------

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!startAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD id = NewThreadId();
  // A thread created suspended starts with a count of 1, so one ResumeThread brings it to 0.
  DWORD suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
  auto* thread = new (std::nothrow) ThreadObject(startAddress, parameter, id, suspendCount);
  if (!thread) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Taken before the start, because the new thread may run to its end before pthread_create
  // returns here.
  thread->AddRef();  // the host thread's own reference, dropped when it ends
  if (!StartHostThread(thread, stackSize)) {
    // Two references to drop: the creator's, and the one meant for the host thread that never came
    // to be.
    thread->Release();
    thread->Release();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId)
    *threadId = id;
  return InsertHandle(thread);
}

// ---- ResumeThread / SuspendThread ---------------------------------------------

DWORD ResumeThread(HANDLE handle) {
  ObjectRef<ThreadObject> thread(ReferenceThread(handle));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  DWORD previous;
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    previous = thread->ResumeLocked();
  }
  // A suspended thread sleeps on the wait core, so it needs this wake to notice its new count.
  WaitCore::NotifyAll();
  return previous;
}

DWORD SuspendThread(HANDLE handle) {
  ObjectRef<ThreadObject> thread(ReferenceThread(handle));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  // No wake follows, since suspending a thread satisfies no wait.
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  DWORD previous = thread->SuspendLocked();
  if (previous == static_cast<DWORD>(-1))
    SetLastError(ERROR_NOT_SUPPORTED);
  return previous;
}

// ---- ExitThread / TerminateThread -------------------------------------------------

void ExitThread(DWORD exitCode) {
  // Must come first, as pthread_exit does not return.
  EndCurrentThread(exitCode);
  pthread_exit(nullptr);
}

BOOL TerminateThread(HANDLE handle, DWORD exitCode) {
  ObjectRef<ThreadObject> thread(ReferenceThread(handle));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // ExitThread does not come back, so the code below deals with other threads only.
  if (thread.get() == ThreadObject::Current())
    ExitThread(exitCode);
  bool wasRunning;
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    // Read before FinishLocked, which would change the answer.
    wasRunning = !thread->FinishedLocked();
    thread->FinishLocked(exitCode);
    if (wasRunning)
      thread->GiveUpLocked();
  }
  WaitCore::NotifyAll();  // also lets a suspended thread go, to skip its routine
  if (wasRunning)
    OutputDebugStringW(u"TerminateThread: the thread cannot be stopped on this host; it runs out on its own (the "
                       u"program waits for it before it ends), its handle is signalled now.\n");
  return TRUE;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  ObjectRef<ThreadObject> thread(ReferenceThread(handle));
  if (!thread || !exitCode) {
    // A bad handle is reported ahead of a null exitCode when both are wrong.
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  *exitCode = thread->ExitCodeLocked();
  return TRUE;
}

// ---- Current thread and process ----------------------------------------------------

HANDLE GetCurrentThread() {
  return kCurrentThreadPseudoHandle;
}

HANDLE GetCurrentProcess() {
  return kCurrentProcessPseudoHandle;
}

DWORD GetCurrentProcessId() {
  return static_cast<DWORD>(getpid());
}

// ---- Priorities ---------------------------------------------------------------------

BOOL SetThreadPriority(HANDLE handle, int priority) {
  if (!IsValidPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without this branch ReferenceThread would return null and the call would fail for a thread the
  // layer did not start. GetThreadPriority makes the same test to read the value back.
  if (handle == kCurrentThreadPseudoHandle && !ThreadObject::Current()) {
    t_foreignPriority = priority;
    return TRUE;
  }
  ObjectRef<ThreadObject> thread(ReferenceThread(handle));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  thread->SetPriority(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle && !ThreadObject::Current())
    return t_foreignPriority;
  ObjectRef<ThreadObject> thread(ReferenceThread(handle));
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return thread->Priority();
}

// ---- Sleep and ticks ----------------------------------------------------------------

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    // pause returns after a signal handler has run, so it is repeated to keep the sleep endless.
    for (;;)
      pause();
  }
  // 1500 ms becomes 1 s and 500000000 ns; the remainder stays below the one billion that nanosleep
  // accepts.
  timespec rest = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal cuts nanosleep short and leaves the unslept time in rest, so the next turn sleeps
  // just what remains.
  while (nanosleep(&rest, &rest) != 0) {
  }
}

DWORD GetTickCount() {
  // The cast wraps to 0 after about 49.7 days. Unsigned subtraction still gives the right span:
  // 0x10 - 0xFFFFFFF0 is 32 ms.
  return static_cast<DWORD>(MonotonicMs());
}
