// The lock files of the device's own processes.

#include "device/ServiceLock.h"

#include <vocel/device.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int OpenLockFile(const char* name) {
  const std::string run = device::RunFolder();
  mkdir(run.c_str(), 0755);
  return open((run + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

struct flock WholeFile(short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  return range;
}

}  // namespace

bool ServiceLock::TryAcquire() {
  if (m_fd >= 0)
    return true;
  int fd = OpenLockFile(m_name);
  if (fd < 0)
    return false;
  struct flock range = WholeFile(F_WRLCK);
  if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
    close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

void ServiceLock::Release() {
  if (m_fd >= 0)
    close(m_fd);  // drops the lock of this description
  m_fd = -1;
}

bool ServiceLock::IsHeld(const char* name) {
  int fd = OpenLockFile(name);
  if (fd < 0)
    return false;
  struct flock range = WholeFile(F_WRLCK);
  bool held = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace platform
