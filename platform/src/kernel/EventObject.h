// An event: manual reset (stays signalled until reset) or auto reset (one
// satisfied wait takes the signal). State changes under WaitCore::Mutex().
#pragma once

#include "kernel/KernelObject.h"

#include <string>

namespace platform {

class EventObject final : public KernelObject {
 public:
  EventObject(bool manualReset, bool signalled, std::u16string name);
  ~EventObject() override;

  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override { return m_signalled; }
  void OnWaitSatisfiedLocked() override;
  bool TakePulseLocked(uint64_t& seenPulses) override;
  uint64_t PulsesLocked() const override { return m_pulses; }

  void SetLocked() { m_signalled = true; }
  void ResetLocked() { m_signalled = false; }
  void PulseLocked();

 private:
  const bool m_manualReset;
  bool m_signalled;
  uint64_t m_pulses = 0;
  int m_pulseReleases = 0;  // auto reset: waiters the last pulse may still release (0 or 1)
  const std::u16string m_name;
};

}  // namespace platform
