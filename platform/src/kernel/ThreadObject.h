// A thread made by CreateThread. Its handle is signalled when the thread
// ends, or at once when TerminateThread gives it up (the host thread then
// runs out on its own, and the process waits for it before it ends). State
// under WaitCore::Mutex().
#pragma once

#include "kernel/GivenUpThreads.h"
#include "kernel/KernelObject.h"

namespace platform {

class ThreadObject final : public KernelObject {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD id, DWORD suspendCount);

  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override { return m_finished; }

  DWORD Id() const { return m_id; }
  int Priority() const { return m_priority.load(std::memory_order_relaxed); }
  void SetPriority(int priority) { m_priority.store(priority, std::memory_order_relaxed); }

  // Suspend counts of a thread that has not begun its routine yet; -1 when
  // the thread runs already (a running host thread cannot be stopped).
  DWORD ResumeLocked();
  DWORD SuspendLocked();

  // The first end counts: a thread given up by TerminateThread keeps the
  // exit code given there when its host thread ends later.
  void FinishLocked(DWORD exitCode);
  bool FinishedLocked() const { return m_finished; }
  // TerminateThread gave the thread up while its host thread still ran; it
  // is counted until that host thread ends (WaitForGivenUpThreads).
  void GiveUpLocked();
  bool GivenUpLocked() const { return m_givenUp; }
  DWORD ExitCodeLocked() const { return m_finished ? m_exitCode : STILL_ACTIVE; }

  // Body of the host thread: waits while suspended, runs the routine unless
  // the thread was given up meanwhile, and ends.
  void Run();

  // The ThreadObject of the calling thread, or null for threads the layer
  // did not start (the main thread, host library threads).
  static ThreadObject* Current();

 private:
  bool WaitWhileSuspended();

  const LPTHREAD_START_ROUTINE m_start;
  const LPVOID m_parameter;
  const DWORD m_id;
  DWORD m_suspendCount;
  bool m_started = false;
  bool m_finished = false;
  bool m_givenUp = false;
  DWORD m_exitCode = STILL_ACTIVE;
  std::atomic<int> m_priority{THREAD_PRIORITY_NORMAL};
};

// Ends the calling thread's ThreadObject (if any) with exitCode and drops the
// thread's own reference to it.
void EndCurrentThread(DWORD exitCode);

// Thread ids: a new thread gets its id from its creator, so that CreateThread
// can report it before the thread runs.
DWORD NewThreadId();
void AdoptThreadId(DWORD id);

}  // namespace platform
