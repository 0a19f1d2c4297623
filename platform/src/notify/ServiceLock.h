// The notification service's lock: <root>/run/notify.lock, held with an
// open-file-description write lock by the one service of the device root.
// Whether it is held can be asked without taking it, so a look never makes
// a starting service believe another one runs.
#pragma once

namespace platform {

class ServiceLock {
 public:
  ServiceLock() = default;
  ~ServiceLock() { Release(); }
  ServiceLock(const ServiceLock&) = delete;
  ServiceLock& operator=(const ServiceLock&) = delete;

  // Takes the lock of the root in force without waiting; false when another
  // process holds it or on a host error.
  bool TryAcquire();
  void Release();

  // Whether some process holds the lock of the root in force.
  static bool IsHeld();

 private:
  int m_fd = -1;
};

}  // namespace platform
