/*
 * Bridges the host's file system and the device's: paths are translated as plain text, whole files
 * are read and written in binary, and searches go through the device's own API. The path and
 * folder helpers build strings and do not check that anything exists there. Failures come back as
 * an empty string or false.
 */
#include "support/TestDevice.h"

#include <vocel/device.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace testing_support {

std::string DeviceRoot() {
  return device::Root();
}

std::string HostPath(const std::string& devicePath) {
  std::string path = device::FileSystemRoot();
  // "\Rec\a.ogg" brings its own separator; "Rec\a.ogg" gets one, so both end as "/Rec/a.ogg" below
  // the file system root.
  if (devicePath.empty() || devicePath[0] != '\\')
    path += '/';
  for (char c : devicePath)
    path += c == '\\' ? '/' : c;
  return path;
}

std::string BuildBinFolder() {
#ifdef VOCEL_BUILD_DIR
  return std::string(VOCEL_BUILD_DIR) + "/bin";
#else
  return "bin";
#endif
}

std::string BuildToolFolder() {
#ifdef VOCEL_BUILD_DIR
  return std::string(VOCEL_BUILD_DIR) + "/tools";
#else
  return "tools";
#endif
}

std::string ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened and an empty one both give an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteHostFile(const std::string& hostPath, const std::string& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// The script runs from the descriptor the start opened ($0 names that), so
// it writes beside itself by its host path.
bool WriteArgumentsRecorder(const std::string& hostPath, bool oneArgumentPerLine) {
  const std::string print = oneArgumentPerLine ? "printf '%s\\n' \"$@\"" : "printf '%s' \"$*\"";
  // Writing to .tmp and renaming it means that a test polling for .args never reads half of the
  // arguments.
  return WriteHostFile(hostPath, "#!/bin/sh\n" + print + " > '" + hostPath + ".tmp' && mv '" + hostPath + ".tmp' '" +
                                     hostPath + ".args'\n") &&
         chmod(hostPath.c_str(), 0755) == 0;
}

std::u16string DeviceNames(const char16_t* pattern) {
  std::u16string names;
  WIN32_FIND_DATAW data = {};
  HANDLE search = FindFirstFileW(pattern, &data);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do
    names += std::u16string(data.cFileName) + u";";
  while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

}  // namespace testing_support
