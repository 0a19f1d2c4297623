/*
 * Keeps an event's state either in its own fields or, when m_shared is set, in a shared object to
 * which the signal and pulse calls are forwarded. A wait can end through a lasting signal or
 * through a pulse, which is counted separately and leaves the event unsignalled.
 */
#include "kernel/EventObject.h"

#include "ipc/SharedEvent.h"
#include "kernel/NamedObjectTable.h"

#include <new>
#include <utility>

namespace platform {

EventObject::EventObject(bool manualReset, bool signalled, std::u16string name)
    : KernelObject(ObjectKind::Event), m_manualReset(manualReset), m_signalled(signalled), m_name(std::move(name)) {}

// m_shared is declared before m_manualReset, so it is already filled when the mode is read through
// it.
EventObject::EventObject(std::shared_ptr<ipc::SharedEvent> shared, std::u16string name)
    : KernelObject(ObjectKind::Event),
      m_shared(std::move(shared)),
      m_manualReset(m_shared->ManualReset()),
      m_signalled(false),
      m_name(std::move(name)) {}

EventObject* EventObject::OpenShared(const std::u16string& name, bool create, bool manualReset, bool signalled,
                                     bool* elsewhere) {
  std::shared_ptr<ipc::SharedEvent> shared = ipc::SharedEvent::Open(name, create, manualReset, signalled, elsewhere);
  if (!shared || !shared->StartWatching())
    return nullptr;
  EventObject* event = new (std::nothrow) EventObject(shared, name);
  // The destructor that balances StartWatching never runs if allocation fails, so watching ends
  // here.
  if (!event)
    shared->StopWatching();
  return event;
}

EventObject::~EventObject() {
  if (m_shared)
    m_shared->StopWatching();
  if (!m_name.empty())
    NamedObjectTable::Remove(m_name, this);
}

bool EventObject::IsSignalledLocked() const {
  return m_shared ? m_shared->Signalled() : m_signalled;
}

void EventObject::OnWaitSatisfiedLocked() {
  if (m_manualReset)
    return;
  if (m_shared)
    m_shared->TakeSignal();
  else
    m_signalled = false;
}

bool EventObject::TryTakeSignalLocked() {
  if (!m_shared)
    return KernelObject::TryTakeSignalLocked();
  // Another process may take the signal after a separate check, so this one call's result decides.
  return m_shared->TakeSignal();
}

void EventObject::SetLocked() {
  if (m_shared)
    m_shared->Set();
  else
    m_signalled = true;
}

void EventObject::ResetLocked() {
  if (m_shared)
    m_shared->Reset();
  else
    m_signalled = false;
}

void EventObject::PulseLocked() {
  if (m_shared) {
    m_shared->Pulse();  // waiters of other processes count too: the pulse is never known to be lost here
    return;
  }
  m_signalled = false;
  if (WaitersLocked() == 0)
    return;  // a pulse nobody waits for is lost, as on the device
  ++m_pulses;
  // With three waiters, a manual-reset pulse grants three releases, an auto-reset one grants one.
  m_pulseReleases = m_manualReset ? WaitersLocked() : 1;
}

uint64_t EventObject::PulsesLocked() const {
  return m_shared ? m_shared->Pulses() : m_pulses;
}

bool EventObject::TakePulseLocked(uint64_t& seenPulses) {
  if (m_shared)
    return m_shared->TakePulse(seenPulses);
  if (seenPulses == m_pulses)
    return false;
  // Recorded even when no release is left: of two auto-reset waiters at 4, pulse 5 frees the
  // first, and the second waits for pulse 6.
  seenPulses = m_pulses;
  if (m_pulseReleases == 0)
    return false;
  --m_pulseReleases;
  return true;
}

}  // namespace platform
