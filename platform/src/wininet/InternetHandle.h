// What every handle of the HTTP client calls is: a session, a connection or
// a request. Each is a kernel object in the process's handle table and holds
// a reference on its parent, so a request outlives the handles above it.
#pragma once

#include <wininet.h>

#include <atomic>
#include <cstdint>

#include "kernel/KernelObject.h"

namespace platform {
namespace wininet {

class InternetHandle : public KernelObject {
 public:
  enum class Type { Session, Connection, Request };

  Type GetType() const { return m_type; }

  // The time-out option's value in milliseconds (INFINITE: no limit): the
  // handle's own, else its parent's at the time of asking, else the default.
  DWORD Timeout(DWORD option) const;
  // False for an option that is not a time-out. 0 stands for INFINITE.
  [[nodiscard]] bool SetTimeout(DWORD option, DWORD milliseconds);

 protected:
  // Takes a reference on parent (may be null).
  InternetHandle(Type type, InternetHandle* parent);
  ~InternetHandle() override;

  InternetHandle* Parent() const { return m_parent; }

 private:
  static constexpr int kTimeoutCount = 3;
  static int TimeoutSlot(DWORD option);

  const Type m_type;
  InternetHandle* const m_parent;
  // Bit 32 set: a value was set on this handle.
  std::atomic<uint64_t> m_timeouts[kTimeoutCount] = {};
};

// A new reference on the handle's object (Release it), or null with the last
// error set: ERROR_INVALID_HANDLE, or ERROR_INTERNET_INCORRECT_HANDLE_TYPE
// when it is not of type.
InternetHandle* ReferenceInternetHandle(HINTERNET handle, InternetHandle::Type type);
// The same for any of the three types.
InternetHandle* ReferenceAnyInternetHandle(HINTERNET handle);

}  // namespace wininet
}  // namespace platform
