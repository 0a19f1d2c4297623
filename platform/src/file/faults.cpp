// The test hook that makes file calls fail (vocel/filefaults.h).

#include "file/file_private.h"

#include <vocel/filefaults.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::mutex s_hookLock;
device::FileCallHook s_hook = nullptr;
void* s_context = nullptr;
std::atomic<bool> s_hookSet{false};
std::atomic<unsigned long> s_count{0};

}  // namespace

bool FileCallFails(const char* call) {
  if (!s_hookSet.load(std::memory_order_acquire))
    return false;
  // Counted only while a hook is set, so the first call after SetFileCallHook gets ordinal 1.
  unsigned long ordinal = ++s_count;
  device::FileCallHook hook;
  void* context;
  {
    // Copies hook and context as a matching pair; the hook runs after the lock is released, so it
    // can call SetFileCallHook without deadlock.
    std::lock_guard<std::mutex> guard(s_hookLock);
    hook = s_hook;
    context = s_context;
  }
  // The hook may have been cleared since the flag was read, hence the null check.
  DWORD error = hook ? hook(ordinal, call, context) : 0;
  if (!error)
    return false;
  SetLastError(error);
  return true;
}

}  // namespace platform

namespace device {

void SetFileCallHook(FileCallHook hook, void* context) {
  std::lock_guard<std::mutex> guard(platform::s_hookLock);
  platform::s_hook = hook;
  platform::s_context = context;
  // Removing the hook also zeroes the count, so FileCallCount must be read before that.
  platform::s_count = 0;
  platform::s_hookSet.store(hook != nullptr, std::memory_order_release);
}

unsigned long FileCallCount() {
  return platform::s_count.load();
}

}  // namespace device
