// One host file descriptor, closed with its owner.
#pragma once

#include <unistd.h>

namespace platform {

class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : m_fd(fd) {}
  ~HostFd() { Reset(); }
  HostFd(HostFd&& other) noexcept : m_fd(other.Release()) {}
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other)
      Reset(other.Release());
    return *this;
  }
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;

  int Get() const { return m_fd; }
  bool IsOpen() const { return m_fd >= 0; }

  // The descriptor, now the caller's to close.
  int Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

  void Reset(int fd = -1) {
    if (m_fd >= 0)
      close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd = -1;
};

}  // namespace platform
