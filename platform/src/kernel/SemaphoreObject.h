// A counting semaphore: signalled while its count is above zero; each
// satisfied wait takes one. State under WaitCore::Mutex().
#pragma once

#include "kernel/KernelObject.h"

#include <string>

namespace platform {

class SemaphoreObject final : public KernelObject {
 public:
  SemaphoreObject(LONG count, LONG maximum, std::u16string name);
  ~SemaphoreObject() override;

  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override { return m_count > 0; }
  void OnWaitSatisfiedLocked() override { --m_count; }
  // False (count unchanged) when the count would pass the maximum.
  bool ReleaseLocked(LONG releaseCount, LONG* previousCount);

 private:
  LONG m_count;
  const LONG m_maximum;
  const std::u16string m_name;
};

}  // namespace platform
