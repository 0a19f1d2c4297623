/*
 * Appends what fits under the capacity and logs each requested size, even for a null buffer.
 */
#include "MemoryStream.h"

#include <algorithm>

DWORD MemoryStream::Write(const void* buffer, DWORD count) {
  m_writeSizes.push_back(count);
  if (buffer == nullptr) return 0;
  // The min keeps room at 0 when SetCapacity goes below the bytes already held.
  const DWORD room = m_capacity - static_cast<DWORD>(std::min<size_t>(m_bytes.size(), m_capacity));
  const DWORD taken = std::min(count, room);
  m_bytes.append(static_cast<const char*>(buffer), taken);
  if (taken < count) ++m_shortWrites;
  return taken;
}
