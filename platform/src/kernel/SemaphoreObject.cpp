/*
 * Keeps a count that waits lower by one and releases raise, up to a fixed maximum.
 */
#include "kernel/SemaphoreObject.h"

#include "kernel/NamedObjectTable.h"

#include <utility>

namespace platform {

SemaphoreObject::SemaphoreObject(LONG count, LONG maximum, std::u16string name)
    : KernelObject(ObjectKind::Semaphore), m_count(count), m_maximum(maximum), m_name(std::move(name)) {}

SemaphoreObject::~SemaphoreObject() {
  if (!m_name.empty())
    NamedObjectTable::Remove(m_name, this);
}

bool SemaphoreObject::ReleaseLocked(LONG releaseCount, LONG* previousCount) {
  // Subtracting avoids overflow in the sum: with maximum 10 and count 8, releasing 3 fails because
  // 3 > 2.
  if (releaseCount <= 0 || releaseCount > m_maximum - m_count)
    return false;
  if (previousCount)
    *previousCount = m_count;
  m_count += releaseCount;
  return true;
}

}  // namespace platform
