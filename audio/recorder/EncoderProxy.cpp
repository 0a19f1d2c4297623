#include "audio/recorder/EncoderProxy.h"

namespace {

// Holds the proxy's lock for one forwarded call.
class ProxyLock {
 public:
  explicit ProxyLock(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
  ~ProxyLock() { LeaveCriticalSection(m_lock); }
  ProxyLock(const ProxyLock&) = delete;
  ProxyLock& operator=(const ProxyLock&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
};

}  // namespace

BOOL EncoderProxy::Open(Stream* output, const FormatBlock* format) {
  ProxyLock hold(m_lock);
  return m_target ? m_target->Open(output, format) : FALSE;
}

BOOL EncoderProxy::Encode(AudioBuffer* buffer) {
  ProxyLock hold(m_lock);
  return m_target ? m_target->Encode(buffer) : FALSE;
}

int EncoderProxy::Control(DWORD id, UINT_PTR a, UINT_PTR b) {
  ProxyLock hold(m_lock);
  return m_target ? m_target->Control(id, a, b) : 0;
}

void EncoderProxy::GetFormat(FormatBlock** out) {
  if (!out)
    return;
  ProxyLock hold(m_lock);
  *out = nullptr;
  if (m_target)
    m_target->GetFormat(out);
}

BOOL EncoderProxy::Finish() {
  ProxyLock hold(m_lock);
  return m_target ? m_target->Finish() : FALSE;
}

LONG EncoderProxy::AddRef() {
  ProxyLock hold(m_lock);
  return m_target ? m_target->AddRef() : 0;
}

LONG EncoderProxy::Release() {
  ProxyLock hold(m_lock);
  if (!m_target)
    return 0;
  const LONG count = m_target->Release();
  if (count == 0)
    m_target = nullptr;
  return count;
}

void EncoderProxy::SetTarget(Encoder* target) {
  ProxyLock hold(m_lock);
  m_target = target;
}

Encoder* EncoderProxy::GetTarget() {
  ProxyLock hold(m_lock);
  return m_target;
}
