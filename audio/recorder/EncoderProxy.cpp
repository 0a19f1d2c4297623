/*
 * Forwards encoder calls to a borrowed target while holding the owner's lock, so SetLock must come
 * before them; SetTarget and a final Release change the target under that same lock.
 */
#include "audio/recorder/EncoderProxy.h"

#include <vocel/scopedlock.h>

BOOL EncoderProxy::Open(Stream* output, const FormatBlock* format) {
  device::ScopedLock hold(m_lock);
  return m_target ? m_target->Open(output, format) : FALSE;
}

BOOL EncoderProxy::Encode(AudioBuffer* buffer) {
  device::ScopedLock hold(m_lock);
  return m_target ? m_target->Encode(buffer) : FALSE;
}

int EncoderProxy::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  device::ScopedLock hold(m_lock);
  return m_target ? m_target->Control(id, a, b) : 0;
}

void EncoderProxy::GetFormat(FormatBlock** out) {
  if (!out)
    return;
  // Cleared before the target check, so the caller reads null rather than an old pointer when no
  // target is set.
  device::ScopedLock hold(m_lock);
  *out = nullptr;
  if (m_target)
    m_target->GetFormat(out);
}

BOOL EncoderProxy::Finish() {
  device::ScopedLock hold(m_lock);
  return m_target ? m_target->Finish() : FALSE;
}

LONG EncoderProxy::AddRef() {
  device::ScopedLock hold(m_lock);
  return m_target ? m_target->AddRef() : 0;
}

LONG EncoderProxy::Release() {
  device::ScopedLock hold(m_lock);
  if (!m_target)
    return 0;
  const LONG count = m_target->Release();
  // At zero the target's last reference is gone; keeping the pointer would send the next call into
  // a dead object.
  if (count == 0)
    m_target = nullptr;
  return count;
}

void EncoderProxy::SetTarget(Encoder* target) {
  device::ScopedLock hold(m_lock);
  // The previous target is overwritten without a Release.
  m_target = target;
}

Encoder* EncoderProxy::GetTarget() {
  device::ScopedLock hold(m_lock);
  // No reference is added, and the lock no longer covers what the caller does with the pointer.
  return m_target;
}
