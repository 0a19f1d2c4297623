// Where the running program lives on the device.

#include "module/ProgramLocation.h"

#include "file/NameCompare.h"
#include "file/PathMap.h"
#include "file/PathSeparators.h"
#include "text/Utf.h"

#include <climits>
#include <cstdlib>

#include <unistd.h>

namespace platform {

namespace {

// Works out the device path of the running executable from the host path behind /proc/self/exe.
// The starter suffix is cut off first, so each later step sees the program's own name. The path
// handed over in the environment wins, then the place that the host path maps to, then a program
// folder joined with the file name.
constexpr char16_t kDefaultProgramFolder[] = u"\\Program Files\\Vocel";

std::string HostExecutablePath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives "".
  return length > 0 ? std::string(path, length) : std::string();
}

// The path CreateProcessW handed over, when it names this executable (a
// program started some other way may have inherited its parent's).
std::u16string HandedOverPath(const std::string& executable) {
  const char* handed = std::getenv(kProgramPathVariable);
  if (!handed || handed[0] != '\\')
    return std::u16string();
  std::u16string path = FromUtf8(handed);
  // Only the file names are compared, because one path is a device path and the other a host path.
  return NamesEqual(FileNamePart(path), FileNamePart(FromUtf8(executable))) ? path : std::u16string();
}

}  // namespace

std::string StartedProgramFile(const std::string& executable) {
  const size_t suffix = sizeof kStartedProgramSuffix - 1;
  const size_t slash = executable.rfind('/');
  const size_t nameLength = slash == std::string::npos ? executable.size() : executable.size() - slash - 1;
  // The name must be longer than the suffix: "Vocel.exe.main" becomes "Vocel.exe", but a file
  // named just ".main" stays whole.
  if (nameLength <= suffix || executable.compare(executable.size() - suffix, suffix, kStartedProgramSuffix) != 0)
    return executable;
  return executable.substr(0, executable.size() - suffix);
}

std::u16string ProgramDevicePath() {
  const std::string executable = StartedProgramFile(HostExecutablePath());
  std::u16string path = HandedOverPath(executable);
  if (!path.empty())
    return path;
  path = DevicePathFromHost(executable);
  if (!path.empty())
    return path;
  const char* folder = std::getenv(kProgramFolderVariable);
  std::u16string programFolder = folder && folder[0] == '\\' ? FromUtf8(folder) : kDefaultProgramFolder;
  // Trailing separators go because one is added below; a folder of "\" ends up empty and still
  // gives "\name".
  while (!programFolder.empty() && IsPathSeparator(programFolder.back()))
    programFolder.pop_back();
  return programFolder + u"\\" + FileNamePart(FromUtf8(executable));
}

std::u16string DeviceFolderOf(const std::u16string& devicePath) {
  size_t separator = LastPathSeparator(devicePath);
  return separator == std::u16string::npos ? std::u16string() : devicePath.substr(0, separator);
}

}  // namespace platform
