// The lock of one of the device's own processes (the notification service,
// the service manager, the shell): <root>/run/<name>.lock, held with an
// open-file-description write lock by the one process of that kind that
// serves the device root. Whether it is held can be asked without taking it,
// so a look never makes a starting process believe another one runs.
#pragma once

namespace platform {

class ServiceLock {
 public:
  // name: the lock file's stem ("notify"); a literal, kept as given.
  explicit ServiceLock(const char* name) : m_name(name) {}
  ~ServiceLock() { Release(); }
  ServiceLock(const ServiceLock&) = delete;
  ServiceLock& operator=(const ServiceLock&) = delete;

  // Takes the lock of the root in force without waiting; false when another
  // process holds it or on a host error.
  bool TryAcquire();
  void Release();

  const char* Name() const { return m_name; }

  // Whether some process holds the named lock of the root in force.
  static bool IsHeld(const char* name);

 private:
  const char* m_name;
  int m_fd = -1;
};

}  // namespace platform
