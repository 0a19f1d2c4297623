// A mutex shared by every process of the device root, found by name: what a
// named CreateMutexW gives on the platform, for the single-instance check of
// a program and the like. This is the layer's own interface; a named
// CreateMutexW is built on it.
#pragma once

#include <cstdint>

namespace device {

class NamedMutex {
 public:
  // Opens the mutex of that name, creating it when no process of the device
  // has it open. *existed tells whether another holder had it open already
  // (the platform's ERROR_ALREADY_EXISTS). Null on a host error or an empty
  // or overlong name. The caller deletes the object; that releases ownership.
  static NamedMutex* Open(const char16_t* name, bool* existed);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits up to timeoutMs (0xFFFFFFFF: no limit) to own the mutex. Ownership
  // is counted: each successful Acquire needs one Release.
  [[nodiscard]] bool Acquire(uint32_t timeoutMs);
  void Release();

 private:
  NamedMutex(int presenceFile, int ownerFile) : m_presenceFile(presenceFile), m_ownerFile(ownerFile) {}

  int m_presenceFile;  // held shared while open: tells later openers it exists
  int m_ownerFile;     // held exclusive while owned
  int m_ownCount = 0;
};

}  // namespace device
