#include "audio/filters/FilterBase.h"

#include <vocel/scopedlock.h>

namespace {

// Longer chains than this are taken for a loop that does not pass through
// the filter being linked (only a foreign filter could have made one).
constexpr int kMaxChainLength = 256;

}  // namespace

FilterBase::FilterBase() : m_format{} { InitializeCriticalSection(&m_lock); }

FilterBase::~FilterBase() {
  if (m_upstream) m_upstream->Release();
  DeleteCriticalSection(&m_lock);
}

BOOL FilterBase::Open(const WAVEFORMATEX* format) {
  device::ScopedLock lock(&m_lock);
  if (!format) return FALSE;
  return OpenLocked(*format);
}

BOOL FilterBase::Process(AudioBuffer* buffer) {
  device::ScopedLock lock(&m_lock);
  if (!buffer) return FALSE;
  if (!buffer->data || buffer->capacity == 0 || buffer->length == 0) return TRUE;
  // A length beyond the capacity describes bytes that are not there.
  if (buffer->length > buffer->capacity) return FALSE;
  if (!ReadyBeforeUpstream()) return FALSE;
  if (m_upstream && !m_upstream->Process(buffer)) return FALSE;
  if (!ReadyAfterUpstream()) return FALSE;
  if (m_bypassed) return TRUE;
  // The upstream may have emptied the buffer, or (a foreign filter) claimed
  // more than it holds.
  if (buffer->length == 0) return TRUE;
  if (buffer->length > buffer->capacity) return FALSE;
  return ProcessLocked(buffer);
}

void FilterBase::GetUpstream(AudioFilter** out) {
  device::ScopedLock lock(&m_lock);
  if (!out) return;
  if (m_upstream) m_upstream->AddRef();
  *out = m_upstream;
}

bool FilterBase::WouldCloseLoop(AudioFilter* upstream) {
  AudioFilter* current = upstream;
  current->AddRef();
  for (int links = 0; current; ++links) {
    if (current == this || links == kMaxChainLength) {
      current->Release();
      return true;
    }
    AudioFilter* next = nullptr;
    current->GetUpstream(&next);
    current->Release();
    current = next;
  }
  return false;
}

void FilterBase::SetUpstream(AudioFilter* upstream) {
  // The walk takes the locks of the upstream filters; it runs before this
  // filter's own lock so that no lock is held against the chain's order.
  if (upstream && WouldCloseLoop(upstream)) {
    upstream->Release();
    return;
  }
  AudioFilter* previous;
  {
    device::ScopedLock lock(&m_lock);
    previous = m_upstream;
    m_upstream = upstream;
  }
  if (previous) previous->Release();
}

void FilterBase::GetInFormat(WAVEFORMATEX* out) {
  device::ScopedLock lock(&m_lock);
  if (out) *out = m_format;
}

void FilterBase::GetOutFormat(WAVEFORMATEX* out) {
  device::ScopedLock lock(&m_lock);
  if (out) OutFormatLocked(out);
}

UINT_PTR FilterBase::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  device::ScopedLock lock(&m_lock);
  switch (id) {
    case kFilterOutputBytes:
      return OutputBytesFor(m_upstream ? m_upstream->Control(kFilterOutputBytes, a, 0) : a);
    case kFilterInputBytes: {
      const UINT_PTR needed = InputBytesFor(a);
      return m_upstream ? m_upstream->Control(kFilterInputBytes, needed, 0) : needed;
    }
    case kFilterBypass:
      m_bypassed = a != 0;
      return 0;
    case kFilterDropHeld:
      DropHeldLocked();
      return 0;
    default:
      return ControlLocked(id, a, b);
  }
}

LONG FilterBase::AddRef() { return InterlockedIncrement(&m_refCount); }

LONG FilterBase::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return count;
}
