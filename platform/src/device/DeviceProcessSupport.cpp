// What the device's own processes share while they serve.

#include "device/DeviceProcessSupport.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
