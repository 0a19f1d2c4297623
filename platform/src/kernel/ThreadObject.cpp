/*
 * Carries a host thread from Run, through an optional suspended start, to EndCurrentThread, which
 * records the exit code, wakes the waiters and drops the thread's reference. A thread-local
 * pointer ties the running thread to its object. Given-up threads are counted from GiveUpLocked
 * until that end, and WaitForGivenUpThreads waits for the count to reach zero.
 */
#include "kernel/ThreadObject.h"

namespace platform {

namespace {

thread_local ThreadObject* t_current = nullptr;

// Threads given up by TerminateThread whose host thread still runs; under
// WaitCore::Mutex().
unsigned s_givenUpRunning = 0;

}  // namespace

ThreadObject::ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD id, DWORD suspendCount)
    : KernelObject(ObjectKind::Thread), m_start(start), m_parameter(parameter), m_id(id), m_suspendCount(suspendCount) {}

// Does not wake the thread: the caller has to notify WaitCore after the count drops, or
// WaitWhileSuspended may sleep on.
DWORD ThreadObject::ResumeLocked() {
  if (m_started)
    return 0;
  DWORD previous = m_suspendCount;
  if (m_suspendCount > 0)
    --m_suspendCount;
  return previous;
}

DWORD ThreadObject::SuspendLocked() {
  if (m_started)
    return static_cast<DWORD>(-1);
  return m_suspendCount++;
}

void ThreadObject::FinishLocked(DWORD exitCode) {
  if (m_finished)
    return;
  m_finished = true;
  m_exitCode = exitCode;
}

void ThreadObject::GiveUpLocked() {
  if (m_givenUp)
    return;
  m_givenUp = true;
  ++s_givenUpRunning;
}

bool ThreadObject::WaitWhileSuspended() {
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  // A thread finished while still suspended leaves the loop too, and Run then skips its routine.
  while (m_suspendCount > 0 && !m_finished)
    WaitCore::WaitUntil(lock, INFINITE, 0);
  m_started = true;
  return !m_finished;
}

void ThreadObject::Run() {
  AdoptThreadId(m_id);
  t_current = this;
  DWORD exitCode = 0;
  if (WaitWhileSuspended())
    exitCode = m_start(m_parameter);
  EndCurrentThread(exitCode);
}

ThreadObject* ThreadObject::Current() {
  return t_current;
}

void EndCurrentThread(DWORD exitCode) {
  ThreadObject* self = t_current;
  if (!self)
    return;
  t_current = nullptr;
  {
    std::lock_guard<std::mutex> guard(WaitCore::Mutex());
    self->FinishLocked(exitCode);
    if (self->GivenUpLocked())
      --s_givenUpRunning;
  }
  WaitCore::NotifyAll();
  // Comes last because it may delete the object.
  self->Release();
}

bool WaitForGivenUpThreads(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  const unsigned long long start = MonotonicMs();
  while (s_givenUpRunning != 0) {
    if (!WaitCore::WaitUntil(lock, timeoutMs, start))
      return false;
  }
  return true;
}

}  // namespace platform
