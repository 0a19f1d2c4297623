// One host file descriptor, closed with its owner.
#pragma once

#include <memory>
#include <new>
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

// One host descriptor that several owners share (a folder that held look-ups
// hand out): closed with the last of them. Copies cost no system call.
class SharedHostFd {
 public:
  SharedHostFd() = default;
  // Takes over fd; closes it at once when no owner can be made for it.
  explicit SharedHostFd(int fd) { Reset(fd); }

  int Get() const { return m_fd ? m_fd->Get() : -1; }
  bool IsOpen() const { return Get() >= 0; }

  void Reset(int fd = -1) {
    m_fd.reset();
    if (fd < 0)
      return;
    HostFd* owned = new (std::nothrow) HostFd(fd);
    if (!owned) {
      close(fd);
      return;
    }
    m_fd.reset(owned);
  }

 private:
  std::shared_ptr<HostFd> m_fd;
};

}  // namespace platform
