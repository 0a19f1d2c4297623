// Files of the run folder for named objects.

#include "ipc/RunFiles.h"

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"
#include "text/Utf.h"

#include <vocel/device.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>

namespace platform::ipc {

namespace {

// Counted before the hex spelling doubles it: 120 bytes become 240 characters, leaving room for
// suffixes such as ".lock" within the usual 255-byte file name limit.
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
    // High digit first, so "A" (0x41) becomes "41". Digits are appended, so the caller passes an
    // empty stem.
    stem->push_back(kDigits[byte >> 4]);
    stem->push_back(kDigits[byte & 15]);
  }
  return true;
}

bool EnsureRunSubfolder(const char* subfolder, std::string* folder) {
  HostFd checked(OpenRunSubfolder(subfolder));
  *folder = device::RunFolder() + "/" + subfolder;
  return checked.IsOpen();
}

int OpenRunFile(int folder, const std::string& name) {
  return OpenBeneath(folder, name, O_RDWR | O_CREAT, 0600);
}

int LockRetrying(int file, int operation) {
  int result;
  do {
    // Only EINTR repeats; EWOULDBLOCK from a LOCK_NB request returns at once with errno intact,
    // which NamedMutex::Acquire tests.
    result = flock(file, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace platform::ipc
