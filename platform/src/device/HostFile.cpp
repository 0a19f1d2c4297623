// Small host-file helpers of the layer's device state files.

#include "device/HostFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace device {

bool ReplaceHostFile(const std::string& path, const std::string& bytes) {
  // Named after the writer, so that two writers never share a temporary.
  const std::string temporary = path + "." + std::to_string(getpid()) + ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadSmallHostFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bytes->clear();
  char buffer[512];
  bool complete = false;
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    bytes->append(buffer, static_cast<size_t>(got));
    if (bytes->size() > maxBytes)
      break;
  }
  close(fd);
  return complete;
}

}  // namespace device
