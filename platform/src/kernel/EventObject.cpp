#include "kernel/EventObject.h"

#include "kernel/NamedObjectTable.h"

#include <utility>

namespace platform {

EventObject::EventObject(bool manualReset, bool signalled, std::u16string name)
    : KernelObject(ObjectKind::Event), m_manualReset(manualReset), m_signalled(signalled), m_name(std::move(name)) {}

EventObject::~EventObject() {
  if (!m_name.empty())
    NamedObjectTable::Remove(m_name, this);
}

void EventObject::OnWaitSatisfiedLocked() {
  if (!m_manualReset)
    m_signalled = false;
}

void EventObject::PulseLocked() {
  m_signalled = false;
  if (WaitersLocked() == 0)
    return;  // a pulse nobody waits for is lost, as on the device
  ++m_pulses;
  m_pulseReleases = m_manualReset ? WaitersLocked() : 1;
}

bool EventObject::TakePulseLocked(uint64_t& seenPulses) {
  if (seenPulses == m_pulses)
    return false;
  seenPulses = m_pulses;
  if (m_pulseReleases == 0)
    return false;
  --m_pulseReleases;
  return true;
}

}  // namespace platform
