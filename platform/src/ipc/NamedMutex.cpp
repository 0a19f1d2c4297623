// Device-wide named mutexes over flock() on files in <run>/mutex: the kernel
// drops a dead holder's locks, so a crashed process never leaves a mutex
// owned.

#include <vocel/devicemutex.h>
#include <vocel/device.h>

#include "text/Utf.h"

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

namespace {

// Names become hex file names, so no name can reach outside the folder.
constexpr size_t kMaxNameBytes = 120;
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
// Ownership released by another process wakes no one here; a waiter with a
// time-out looks again this often.
constexpr auto kRetryInterval = std::chrono::milliseconds(5);

bool FileStemOf(const char16_t* name, std::string* stem) {
  if (!name || !name[0])
    return false;
  std::string bytes = platform::ToUtf8(name);
  if (bytes.size() > kMaxNameBytes)
    return false;
  static const char kDigits[] = "0123456789abcdef";
  for (unsigned char byte : bytes) {
    stem->push_back(kDigits[byte >> 4]);
    stem->push_back(kDigits[byte & 15]);
  }
  return true;
}

bool EnsureMutexFolder(std::string* folder) {
  std::string run = RunFolder();
  mkdir(run.c_str(), 0755);
  *folder = run + "/mutex";
  if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat status;
  return lstat(folder->c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid();
}

int OpenLockFile(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int LockRetrying(int file, int operation) {
  int result;
  do {
    result = flock(file, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

NamedMutex* NamedMutex::Open(const char16_t* name, bool* existed) {
  std::string stem;
  std::string folder;
  if (!FileStemOf(name, &stem) || !EnsureMutexFolder(&folder))
    return nullptr;
  int presence = OpenLockFile(folder + "/" + stem + ".open");
  int owner = OpenLockFile(folder + "/" + stem + ".lock");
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
