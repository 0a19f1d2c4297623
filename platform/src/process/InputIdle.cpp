// This program's side of WaitForInputIdle.

#include "process/InputIdle.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Takes the descriptor when the layer loads, so that programs this one
// starts do not inherit it (the parent would then wait for them too).
int TakeInheritedDescriptor() {
  const char* value = std::getenv(kInputIdleVariable);
  if (!value)
    return -1;
  bool ours = std::strtol(value, nullptr, 10) == kInputIdleDescriptor;
  unsetenv(kInputIdleVariable);  // programs started otherwise must not take it for theirs
  if (!ours)
    return -1;
  if (fcntl(kInputIdleDescriptor, F_SETFD, FD_CLOEXEC) != 0)
    return -1;
  return kInputIdleDescriptor;
}

std::atomic<int> s_idleDescriptor{TakeInheritedDescriptor()};

}  // namespace

void ReportInputIdle() {
  if (s_idleDescriptor.load(std::memory_order_relaxed) < 0)
    return;
  int descriptor = s_idleDescriptor.exchange(-1);
  if (descriptor < 0)
    return;
  char idle = 1;
  ssize_t ignored = send(descriptor, &idle, 1, MSG_NOSIGNAL);  // a starter that is gone is no matter
  (void)ignored;
  close(descriptor);
}

}  // namespace platform
