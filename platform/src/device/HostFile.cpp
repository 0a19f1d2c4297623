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

bool ReplaceHostFile(const std::string& path, const std::string& bytes) {
  std::string name;
  HostFd folder(platform::OpenFolderOf(path, false, &name));
  if (!folder.IsOpen())
    return false;
  // A name of this writer's own, made fresh in the folder's descriptor: two
  // writers never share it, and nothing planted under it is ever opened.
  const std::string temporary = platform::UniqueTemporaryName(name);
  int fd = platform::CreateFreshFile(folder.Get(), temporary, 0644);
  if (fd < 0)
    return false;
  bool written = WriteWhole(fd, bytes);
  written = close(fd) == 0 && written;
  if (!written || renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
    unlinkat(folder.Get(), temporary.c_str(), 0);
    return false;
  }
  return true;
}

bool ReadSmallHostFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  std::string name;
  HostFd folder(platform::OpenFolderOf(path, false, &name));
  if (!folder.IsOpen())
    return false;
  // Non-blocking until it is known to be a plain file: a fifo in its place
  // must not hang the reader.
  HostFd file(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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

}  // namespace device
