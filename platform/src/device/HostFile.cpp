// Small host-file helpers of the layer's device state files.

#include "device/HostFile.h"

#include "device/RootFiles.h"
#include "file/HostFd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

using platform::HostFd;

namespace {

bool WriteWhole(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool ReplaceFileIn(int folder, const std::string& name, const std::string& bytes, mode_t mode) {
  // A name of this writer's own, made fresh in the folder's descriptor: two
  // writers never share it, and nothing planted under it is ever opened.
  const std::string temporary = platform::UniqueTemporaryName(name);
  int fd = platform::CreateFreshFile(folder, temporary, mode);
  if (fd < 0)
    return false;
  bool written = WriteWhole(fd, bytes);
  written = close(fd) == 0 && written;
  if (!written || renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

bool ReplaceHostFile(const std::string& path, const std::string& bytes) {
  std::string name;
  HostFd folder(platform::OpenFolderOf(path, false, &name));
  return folder.IsOpen() && ReplaceFileIn(folder.Get(), name, bytes, 0644);
}

bool ReadSmallFileIn(int folder, const std::string& name, size_t maxBytes, std::string* bytes) {
  // Non-blocking until it is known to be a plain file: a fifo in its place
  // must not hang the reader.
  HostFd file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!file.IsOpen() || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  bytes->clear();
  char buffer[512];
  for (;;) {
    ssize_t got = read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return got == 0;
    bytes->append(buffer, static_cast<size_t>(got));
    if (bytes->size() > maxBytes)
      return false;
  }
}

bool ReadSmallHostFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  std::string name;
  HostFd folder(platform::OpenFolderOf(path, false, &name));
  return folder.IsOpen() && ReadSmallFileIn(folder.Get(), name, maxBytes, bytes);
}

}  // namespace device
