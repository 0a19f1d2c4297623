/*
 * One lock guards the flag and the watched stream, so a cancel either finds the stream and aborts
 * it or makes the next Watch refuse.
 */
#include "audio/streams/OpenCancel.h"

#include "audio/streams/Stream.h"

void OpenCancel::Cancel() {
  EnterCriticalSection(&m_lock);
  m_cancelled = true;
  if (m_stream != nullptr) m_stream->Query(kStreamQueryAbortRead, 0);
  LeaveCriticalSection(&m_lock);
}

void OpenCancel::Reset() {
  EnterCriticalSection(&m_lock);
  m_cancelled = false;
  LeaveCriticalSection(&m_lock);
}

bool OpenCancel::IsCancelled() {
  EnterCriticalSection(&m_lock);
  const bool cancelled = m_cancelled;
  LeaveCriticalSection(&m_lock);
  return cancelled;
}

bool OpenCancel::Watch(Stream* stream) {
  EnterCriticalSection(&m_lock);
  // Clearing the watch succeeds even after a cancel; only naming a stream is refused.
  const bool watching = !m_cancelled || stream == nullptr;
  m_stream = m_cancelled ? nullptr : stream;
  LeaveCriticalSection(&m_lock);
  return watching;
}
