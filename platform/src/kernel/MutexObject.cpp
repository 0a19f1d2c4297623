/*
 * Tracks the owning thread and a hold count, which satisfied waits raise and releases lower, both
 * judged by the calling thread's id.
 */
#include "kernel/MutexObject.h"

#include "kernel/NamedObjectTable.h"

#include <utility>

namespace platform {

MutexObject::MutexObject(DWORD owner, std::u16string name)
    : KernelObject(ObjectKind::Mutex), m_owner(owner), m_count(owner ? 1 : 0), m_name(std::move(name)) {}

MutexObject::~MutexObject() {
  if (!m_name.empty())
    NamedObjectTable::Remove(m_name, this);
}

bool MutexObject::IsSignalledLocked() const {
  return m_owner == 0 || m_owner == GetCurrentThreadId();
}

void MutexObject::OnWaitSatisfiedLocked() {
  m_owner = GetCurrentThreadId();
  ++m_count;
}

bool MutexObject::ReleaseLocked() {
  if (m_owner != GetCurrentThreadId() || m_count == 0)
    return false;
  // A thread that took the mutex twice goes from 2 to 1 here and still owns it.
  if (--m_count == 0)
    m_owner = 0;
  return true;
}

}  // namespace platform
