#include "audio/player/DecoderProxy.h"

class DecoderProxy::Guard {
 public:
  explicit Guard(CRITICAL_SECTION* lock) : m_lock(lock) {
    if (m_lock != nullptr) EnterCriticalSection(m_lock);
  }
  ~Guard() {
    if (m_lock != nullptr) LeaveCriticalSection(m_lock);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
};

BOOL DecoderProxy::Open(Stream* input, MediaInfo* out) {
  Guard guard(m_lock);
  return m_target != nullptr ? m_target->Open(input, out) : 0;
}

BOOL DecoderProxy::Read(AudioBuffer* buffer) {
  Guard guard(m_lock);
  return m_target != nullptr ? m_target->Read(buffer) : 0;
}

int DecoderProxy::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  Guard guard(m_lock);
  return m_target != nullptr ? m_target->Control(id, a, b) : 0;
}

void DecoderProxy::GetInfo(MediaInfo** out) {
  Guard guard(m_lock);
  if (m_target != nullptr) m_target->GetInfo(out);
}

DWORD DecoderProxy::GetPosition(DWORD unit) {
  Guard guard(m_lock);
  return m_target != nullptr ? m_target->GetPosition(unit) : 0;
}

int DecoderProxy::Seek(DWORD position, DWORD unit) {
  Guard guard(m_lock);
  return m_target != nullptr ? m_target->Seek(position, unit) : 0;
}

void DecoderProxy::Release() {
  Guard guard(m_lock);
  if (m_target != nullptr) m_target->Release();
  m_target = nullptr;
}

void DecoderProxy::SetTarget(Decoder* target) {
  Guard guard(m_lock);
  m_target = target;
}

void DecoderProxy::SetLock(CRITICAL_SECTION* lock) {
  CRITICAL_SECTION* previous = m_lock;
  if (previous != nullptr) EnterCriticalSection(previous);
  m_lock = lock;
  if (previous != nullptr) LeaveCriticalSection(previous);
}
