// Files of the run folder for named objects.

#include "ipc/RunFiles.h"

#include "text/Utf.h"

#include <vocel/device.h>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ipc {

namespace {

constexpr size_t kMaxNameBytes = 120;

}  // namespace

bool RunFileStem(const char16_t* name, std::string* stem) {
  if (!name || !name[0])
    return false;
  std::string bytes = ToUtf8(name);
  if (bytes.size() > kMaxNameBytes)
    return false;
  static const char kDigits[] = "0123456789abcdef";
  for (unsigned char byte : bytes) {
    stem->push_back(kDigits[byte >> 4]);
    stem->push_back(kDigits[byte & 15]);
  }
  return true;
}

bool EnsureRunSubfolder(const char* subfolder, std::string* folder) {
  std::string run = device::RunFolder();
  mkdir(run.c_str(), 0755);
  *folder = run + "/" + subfolder;
  if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat status;
  return lstat(folder->c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid();
}

int LockRetrying(int file, int operation) {
  int result;
  do {
    result = flock(file, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace platform::ipc
