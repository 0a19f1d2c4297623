/*
 * Looks up time-outs along a chain of parent handles and turns an HINTERNET into its object. Each
 * handle's reference on its parent keeps the chain alive for those lookups. The time-outs are
 * atomics, so one thread can change them while another asks, without a lock.
 */
#include "wininet/InternetHandle.h"

namespace platform {
namespace wininet {

namespace {

// Lies above the 32 bits of a DWORD, so every value can be stored and a plain 0 means unset; flag
// and value change together in one atomic.
constexpr uint64_t kValueSet = 1ull << 32;

// The defaults of a handle whose ancestors set nothing.
constexpr DWORD kDefaultConnectTimeoutMs = 60000;
constexpr DWORD kDefaultSendTimeoutMs = 30000;
constexpr DWORD kDefaultReceiveTimeoutMs = 30000;

}  // namespace

InternetHandle::InternetHandle(Type type, InternetHandle* parent)
    : KernelObject(ObjectKind::Internet), m_type(type), m_parent(parent) {
  if (m_parent != nullptr) m_parent->AddRef();
}

InternetHandle::~InternetHandle() {
  if (m_parent != nullptr) m_parent->Release();
}

// The slots index m_timeouts and must keep the order of kDefaults in Timeout.
int InternetHandle::TimeoutSlot(DWORD option) {
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      return 0;
    case INTERNET_OPTION_SEND_TIMEOUT:
      return 1;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      return 2;
    default:
      return -1;
  }
}

DWORD InternetHandle::Timeout(DWORD option) const {
  const int slot = TimeoutSlot(option);
  if (slot < 0) return INFINITE;
  const uint64_t value = m_timeouts[slot].load(std::memory_order_relaxed);
  // The cast drops the flag: 0x100001388 gives 5000.
  if (value & kValueSet) return static_cast<DWORD>(value);
  if (m_parent != nullptr) return m_parent->Timeout(option);
  static constexpr DWORD kDefaults[kTimeoutCount] = {kDefaultConnectTimeoutMs, kDefaultSendTimeoutMs,
                                                     kDefaultReceiveTimeoutMs};
  return kDefaults[slot];
}

bool InternetHandle::SetTimeout(DWORD option, DWORD milliseconds) {
  const int slot = TimeoutSlot(option);
  if (slot < 0) return false;
  m_timeouts[slot].store(kValueSet | (milliseconds == 0 ? INFINITE : milliseconds), std::memory_order_relaxed);
  return true;
}

InternetHandle* ReferenceAnyInternetHandle(HINTERNET handle) {
  KernelObject* object = ReferenceHandle(handle, ObjectKind::Internet);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<InternetHandle*>(object);
}

InternetHandle* ReferenceInternetHandle(HINTERNET handle, InternetHandle::Type type) {
  InternetHandle* object = ReferenceAnyInternetHandle(handle);
  if (object == nullptr || object->GetType() == type) return object;
  object->Release();
  // Set after Release, so that nothing Release does can overwrite it.
  SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return nullptr;
}

}  // namespace wininet
}  // namespace platform
