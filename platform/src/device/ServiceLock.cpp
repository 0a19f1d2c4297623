// The lock files of the device's own processes.

#include "device/ServiceLock.h"

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Through the root's descriptor, never through a link; only a plain file
// is a lock.
int OpenLockFile(const char* name) {
  HostFd run(OpenRootFolder(kRunFolderName, true));
  if (!run.IsOpen())
    return -1;
  HostFd file(OpenBeneath(run.Get(), std::string(name) + ".lock", O_RDWR | O_CREAT | O_NONBLOCK, 0644));
  struct stat info;
  if (!file.IsOpen() || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    return -1;
  return file.Release();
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
