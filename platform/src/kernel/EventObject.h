// An event: manual reset (stays signalled until reset) or auto reset (one
// satisfied wait takes the signal). State changes under WaitCore::Mutex().
// A named event keeps its state where every process of the device sees it
// (ipc/SharedEvent.h).
#pragma once

#include "kernel/KernelObject.h"

#include <memory>
#include <string>

namespace platform::ipc {
class SharedEvent;
}

namespace platform {

class EventObject final : public KernelObject {
 public:
  EventObject(bool manualReset, bool signalled, std::u16string name);
  // The device's event of that name (made when create is set and no
  // process has it; *elsewhere tells whether one had). Null on failure.
  static EventObject* OpenShared(const std::u16string& name, bool create, bool manualReset, bool signalled,
                                 bool* elsewhere);
  ~EventObject() override;

  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override;
  void OnWaitSatisfiedLocked() override;
  bool TryTakeSignalLocked() override;
  bool TakePulseLocked(uint64_t& seenPulses) override;
  uint64_t PulsesLocked() const override;

  void SetLocked();
  void ResetLocked();
  void PulseLocked();

 private:
  EventObject(std::shared_ptr<ipc::SharedEvent> shared, std::u16string name);

  const std::shared_ptr<ipc::SharedEvent> m_shared;
  const bool m_manualReset;
  bool m_signalled;
  uint64_t m_pulses = 0;
  int m_pulseReleases = 0;  // auto reset: waiters the last pulse may still release (0 or 1)
  const std::u16string m_name;
};

}  // namespace platform
