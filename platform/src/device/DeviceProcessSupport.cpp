// What the device's own processes share while they serve.

#include "device/DeviceProcessSupport.h"

#include "device/ServiceLock.h"

#include <vocel/deviceprocess.h>

#include <cerrno>
#include <cstdio>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool TakeTheRoot(ServiceLock* lock, int* readyFd) {
  signal(SIGPIPE, SIG_IGN);
  device::RunWithoutScreen();
  if (lock->TryAcquire())
    return true;
  device::TellStarter(readyFd, true);
  return false;
}

void ReportFromDeviceProcess(const std::string& text) {
  // The starter names the process after its program (vservices, vshell ...).
  std::fprintf(stderr, "%s[%d]: %s\n", program_invocation_short_name, static_cast<int>(getpid()), text.c_str());
  std::fflush(stderr);
}

bool HostPathExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

}  // namespace platform
