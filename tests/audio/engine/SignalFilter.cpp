/*
 * Counts the bytes that pass and signals an event at a target. Process runs the upstream filter
 * before counting, so one call on the last filter drives those before it. A lock covers the count,
 * the format and the upstream pointer, and Open restarts the count.
 */
#include "SignalFilter.h"

#include <new>

SignalFilter* SignalFilter::Create(DWORD targetBytes, HANDLE event) {
  SignalFilter* filter = new (std::nothrow) SignalFilter(targetBytes, event);
  if (filter != nullptr) {
    InitializeCriticalSection(&filter->m_lock);
    filter->m_lockReady = true;
  }
  return filter;
}

SignalFilter::~SignalFilter() {
  if (m_upstream != nullptr) m_upstream->Release();
  if (m_lockReady) DeleteCriticalSection(&m_lock);
}

BOOL SignalFilter::Open(const WAVEFORMATEX* format) {
  if (format == nullptr) return FALSE;
  EnterCriticalSection(&m_lock);
  m_format = *format;
  m_seen = 0;
  LeaveCriticalSection(&m_lock);
  return TRUE;
}

BOOL SignalFilter::Process(AudioBuffer* buffer) {
  EnterCriticalSection(&m_lock);
  BOOL ok = m_upstream == nullptr || m_upstream->Process(buffer);
  if (ok && buffer != nullptr) {
    m_seen += buffer->length;
    // Signalled again for each buffer past the target: with 3000 bytes wanted and 1600 per buffer,
    // the second and later ones set it.
    if (m_seen >= m_target) SetEvent(m_event);
  }
  LeaveCriticalSection(&m_lock);
  return ok;
}

void SignalFilter::GetUpstream(AudioFilter** out) {
  EnterCriticalSection(&m_lock);
  *out = m_upstream;
  // Referenced under the lock, so SetUpstream cannot release the filter between the read and
  // AddRef.
  if (m_upstream != nullptr) m_upstream->AddRef();
  LeaveCriticalSection(&m_lock);
}

void SignalFilter::SetUpstream(AudioFilter* upstream) {
  EnterCriticalSection(&m_lock);
  AudioFilter* previous = m_upstream;
  m_upstream = upstream;
  LeaveCriticalSection(&m_lock);
  // Released after the lock is left, so a destructor this triggers does not run under it.
  if (previous != nullptr) previous->Release();
}

void SignalFilter::GetInFormat(WAVEFORMATEX* out) {
  EnterCriticalSection(&m_lock);
  *out = m_format;
  LeaveCriticalSection(&m_lock);
}

void SignalFilter::GetOutFormat(WAVEFORMATEX* out) { GetInFormat(out); }

LONG SignalFilter::AddRef() { return InterlockedIncrement(&m_refCount); }

LONG SignalFilter::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return count;
}
