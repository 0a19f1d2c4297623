// A program started by CreateProcessW. Its handles are signalled when the
// host process ends; a watcher thread reaps it. State under
// WaitCore::Mutex().
#pragma once

#include "kernel/KernelObject.h"

#include <atomic>

#include <sys/types.h>

namespace platform {

class ProcessObject final : public KernelObject {
 public:
  // idleDescriptor: this end of the program's input-idle channel (or -1),
  // owned from here on.
  ProcessObject(pid_t pid, int idleDescriptor)
      : KernelObject(ObjectKind::Process), m_pid(pid), m_idleDescriptor(idleDescriptor) {}
  ~ProcessObject() override;

  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked() const override { return m_finished; }
  DWORD ExitCodeLocked() const { return m_finished ? m_exitCode : STILL_ACTIVE; }
  pid_t Pid() const { return m_pid; }

  // Starts the thread that waits for the host process and then signals this
  // object. The thread holds a reference of its own. False when no thread
  // can be made.
  [[nodiscard]] bool StartWatcher();

  // True once the program went idle or ended, waiting up to timeoutMs
  // (INFINITE: no limit). False at the limit or without a pipe.
  bool WaitUntilIdle(DWORD timeoutMs);

 private:
  static void* Watch(void* self);
  void FinishLocked(DWORD exitCode);

  const pid_t m_pid;
  bool m_finished = false;
  DWORD m_exitCode = STILL_ACTIVE;
  const int m_idleDescriptor;
  std::atomic<bool> m_idle{false};
};

}  // namespace platform
