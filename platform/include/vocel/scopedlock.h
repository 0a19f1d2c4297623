// Holds a critical section for one scope: entered when made, left on every
// way out of the scope. The layer's own helper, not the platform's: code
// above the layer uses it instead of pairing EnterCriticalSection and
// LeaveCriticalSection by hand. A null section holds nothing (a proxy whose
// lock is lent to it later).
#pragma once

#include <windows.h>

namespace device {

class ScopedLock {
 public:
  explicit ScopedLock(CRITICAL_SECTION* section) : m_section(section) {
    if (m_section) EnterCriticalSection(m_section);
  }
  ~ScopedLock() {
    if (m_section) LeaveCriticalSection(m_section);
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CRITICAL_SECTION* m_section;
};

}  // namespace device
