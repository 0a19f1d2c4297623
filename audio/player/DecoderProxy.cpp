#include "audio/player/DecoderProxy.h"

#include <vocel/scopedlock.h>

BOOL DecoderProxy::Open(Stream* input, MediaInfo* out) {
  device::ScopedLock guard(m_lock);
  return m_target != nullptr ? m_target->Open(input, out) : 0;
}

BOOL DecoderProxy::Read(AudioBuffer* buffer) {
  device::ScopedLock guard(m_lock);
  return m_target != nullptr ? m_target->Read(buffer) : 0;
}

int DecoderProxy::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  device::ScopedLock guard(m_lock);
  return m_target != nullptr ? m_target->Control(id, a, b) : 0;
}

void DecoderProxy::GetInfo(MediaInfo** out) {
  device::ScopedLock guard(m_lock);
  if (m_target != nullptr) m_target->GetInfo(out);
}

DWORD DecoderProxy::GetPosition(DWORD unit) {
  device::ScopedLock guard(m_lock);
  return m_target != nullptr ? m_target->GetPosition(unit) : 0;
}

int DecoderProxy::Seek(DWORD position, DWORD unit) {
  device::ScopedLock guard(m_lock);
  return m_target != nullptr ? m_target->Seek(position, unit) : 0;
}

void DecoderProxy::Release() {
  device::ScopedLock guard(m_lock);
  if (m_target != nullptr) m_target->Release();
  m_target = nullptr;
}

void DecoderProxy::SetTarget(Decoder* target) {
  device::ScopedLock guard(m_lock);
  m_target = target;
}

void DecoderProxy::SetLock(CRITICAL_SECTION* lock) {
  CRITICAL_SECTION* previous = m_lock;
  if (previous != nullptr) EnterCriticalSection(previous);
  m_lock = lock;
  if (previous != nullptr) LeaveCriticalSection(previous);
}
