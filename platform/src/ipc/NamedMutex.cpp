// Device-wide named mutexes over flock() on files in <run>/mutex: the kernel
// drops a dead holder's locks, so a crashed process never leaves a mutex
// owned.

#include <vocel/devicemutex.h>

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "ipc/RunFiles.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

using platform::ipc::LockRetrying;

namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
// Ownership released by another process wakes no one here; a waiter with a
// time-out looks again this often.
constexpr auto kRetryInterval = std::chrono::milliseconds(5);

}  // namespace

NamedMutex* NamedMutex::Open(const char16_t* name, bool* existed) {
  std::string stem;
  if (!platform::ipc::RunFileStem(name, &stem))
    return nullptr;
  platform::HostFd folder(platform::OpenRunSubfolder("mutex"));
  if (!folder.IsOpen())
    return nullptr;
  int presence = platform::ipc::OpenRunFile(folder.Get(), stem + ".open");
  int owner = platform::ipc::OpenRunFile(folder.Get(), stem + ".lock");
  if (presence < 0 || owner < 0) {
    if (presence >= 0)
      close(presence);
    if (owner >= 0)
      close(owner);
    return nullptr;
  }
  // Whoever gets the presence lock exclusively is the first opener; others
  // fail and know the mutex existed. Then everyone holds it shared.
  bool first = LockRetrying(presence, LOCK_EX | LOCK_NB) == 0;
  if (LockRetrying(presence, LOCK_SH) != 0) {
    close(presence);
    close(owner);
    return nullptr;
  }
  NamedMutex* mutex = new (std::nothrow) NamedMutex(presence, owner);
  if (!mutex) {
    close(presence);
    close(owner);
    return nullptr;
  }
  if (existed)
    *existed = !first;
  return mutex;
}

NamedMutex::~NamedMutex() {
  close(m_ownerFile);  // drops ownership with the lock
  close(m_presenceFile);
}

bool NamedMutex::Acquire(uint32_t timeoutMs) {
  if (m_ownCount > 0) {
    ++m_ownCount;
    return true;
  }
  if (timeoutMs == kNoLimit) {
    if (LockRetrying(m_ownerFile, LOCK_EX) != 0)
      return false;
    m_ownCount = 1;
    return true;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (LockRetrying(m_ownerFile, LOCK_EX | LOCK_NB) == 0) {
      m_ownCount = 1;
      return true;
    }
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(kRetryInterval);
  }
}

void NamedMutex::Release() {
  if (m_ownCount == 0)
    return;
  if (--m_ownCount == 0)
    LockRetrying(m_ownerFile, LOCK_UN);
}

}  // namespace device
