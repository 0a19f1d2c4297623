// A mutex: owned by one thread, which may wait on it again (it counts), and
// released as often as it was taken. State under WaitCore::Mutex().
#pragma once

#include "kernel/KernelObject.h"

#include <string>

namespace platform {

class MutexObject final : public KernelObject {
 public:
  MutexObject(DWORD owner, std::u16string name);
  ~MutexObject() override;

  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override;  // free, or owned by the calling thread
  void OnWaitSatisfiedLocked() override;
  // False when the calling thread does not own the mutex.
  bool ReleaseLocked();

 private:
  DWORD m_owner;  // thread id, 0 when free
  DWORD m_count;
  const std::u16string m_name;
};

}  // namespace platform
