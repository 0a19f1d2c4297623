/*
 * Holds a worker still while a caller reads its state. BeginQuestion keeps m_callers until
 * EndQuestion; in between, Answer signals m_reached and waits for m_released. m_lock settles
 * whether the answer or the withdrawal came first.
 */
#include "foundation/WorkerHandshake.h"

#include <vocel/scopedlock.h>

WorkerHandshake::WorkerHandshake() {
  InitializeCriticalSection(&m_callers);
  InitializeCriticalSection(&m_lock);
}

WorkerHandshake::~WorkerHandshake() {
  if (m_reached)
    CloseHandle(m_reached);
  if (m_released)
    CloseHandle(m_released);
  DeleteCriticalSection(&m_lock);
  DeleteCriticalSection(&m_callers);
}

BOOL WorkerHandshake::Init() {
  if (!m_reached)
    m_reached = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!m_released)
    m_released = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return m_reached && m_released;
}

DWORD WorkerHandshake::BeginQuestion() {
  EnterCriticalSection(&m_callers);  // left in EndQuestion
  device::ScopedLock hold(&m_lock);
  // 0 stands for no question, so after 0xFFFFFFFF the count goes on at 1.
  if (++m_sequence == 0)
    ++m_sequence;
  m_pending = m_sequence;
  m_answered = false;
  ResetEvent(m_reached);  // a signal of a question that was withdrawn
  return m_pending;
}

bool WorkerHandshake::WithdrawQuestion() {
  device::ScopedLock hold(&m_lock);
  m_pending = 0;
  // Can be true although the caller's wait timed out; that worker still needs its release.
  return m_answered;
}

void WorkerHandshake::EndQuestion(bool answered) {
  if (answered)
    SetEvent(m_released);
  LeaveCriticalSection(&m_callers);
}

void WorkerHandshake::Answer(DWORD sequence) {
  bool answer;
  {
    device::ScopedLock hold(&m_lock);
    answer = m_pending != 0 && !m_answered && (sequence == 0 || sequence == m_pending);
    if (answer) {
      m_answered = true;
      // Under m_lock the caller cannot yet have set the new release, which this would erase.
      ResetEvent(m_released);  // a release the worker gave up waiting for
      SetEvent(m_reached);
    }
  }
  // Waits outside m_lock, which the caller needs in WithdrawQuestion before it can release.
  if (answer)
    WaitForSingleObject(m_released, m_waitMs);
}
