// Puts a helper program or library that the build made into the test's
// device root.
#pragma once

#include "support/TestDevice.h"

#include <string>

#include <sys/stat.h>

namespace module_tests {

// Makes a device folder with the folders above it ("\Program Files\Vocel").
inline void MakeDeviceFolder(const std::string& deviceFolder) {
  std::string folder = testing_support::HostPath(deviceFolder);
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos)
      break;
  }
}

// Copies build/tests/helpers/<builtName> to the device path
// "<deviceFolder>\<name>" (deviceFolder like "\Program Files\Vocel"),
// making the folder first. False when the copy failed.
inline bool StageHelper(const std::string& builtName, const std::string& deviceFolder, const std::string& name) {
  MakeDeviceFolder(deviceFolder);
  std::string target = testing_support::HostPath(deviceFolder) + "/" + name;
  std::string bytes = testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/tests/helpers/" + builtName);
  return !bytes.empty() && testing_support::WriteHostFile(target, bytes) && chmod(target.c_str(), 0755) == 0;
}

}  // namespace module_tests
