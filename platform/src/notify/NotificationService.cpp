// The notification service: one process per device root (the one that holds
// the service lock). It fires each time notification at its local start on
// the device clock, then waits for the next one, for a change of the store
// or of the clock (watched with inotify on the device root), or at most
// kLongestWaitMs. Reports go to standard error (<root>/run/notify.log).

#include "notify/NotificationStore.h"
#include "device/DeviceProcessSupport.h"
#include "device/ServiceLock.h"
#include "device/ServiceStarter.h"
#include "text/Utf.h"

#include <vocel/device.h>
#include <vocel/deviceclock.h>
#include <vocel/devicepower.h>
#include <vocel/deviceprocess.h>
#include <vocel/notifyservice.h>

#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace device {

namespace {

using platform::NotificationStore;
using platform::StoredNotification;
using platform::HostPathExists;
using platform::ReportFromDeviceProcess;

constexpr long long kTicksPerMillisecond = 10000;
// Looks again at least this often: a missed change, a daylight-saving
// change of the host's zone.
constexpr long long kLongestWaitMs = 30000;
// With nothing stored for this long, the service ends; the next
// notification call starts it again.
constexpr long long kIdleEndMs = 10000;

const char kNotifyLock[] = "notify";

// Wakes on what concerns the service: the store's files, the clock file,
// and the root itself going away.
class RootWatch {
 public:
  ~RootWatch() {
    if (m_fd >= 0)
      close(m_fd);
  }
  bool Start(const std::string& root) {
    m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    return m_fd >= 0 && inotify_add_watch(m_fd, root.c_str(),
                                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE |
                                              IN_DELETE_SELF | IN_MOVE_SELF) >= 0;
  }
  // Waits up to timeoutMs; false when the root went away.
  bool Wait(long long timeoutMs) {
    pollfd watched = {m_fd, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(timeoutMs)) > 0)
      return Drain();
    return true;
  }

 private:
  bool Drain() {
    alignas(inotify_event) char buffer[4096];
    bool rootStays = true;
    for (;;) {
      ssize_t got = read(m_fd, buffer, sizeof buffer);
      if (got <= 0)
        return rootStays;
      for (char* at = buffer; at < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
          rootStays = false;
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

  int m_fd = -1;
};

void Fire(const StoredNotification& notification) {
  if (CurrentPowerState() == PowerState::Suspended) {
    SwitchPower(PowerState::On);
    ReportFromDeviceProcess("woke the device for " + platform::ToUtf8(notification.application));
  }
  std::vector<WCHAR> commandLine(notification.arguments.begin(), notification.arguments.end());
  commandLine.push_back(0);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(notification.application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, nullptr, &started)) {
    ReportFromDeviceProcess("cannot start " + platform::ToUtf8(notification.application) + " (error " +
                            std::to_string(GetLastError()) + ")");
    return;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

// Fires every notification due now; false on a store error.
bool FireDue(NotificationStore& store) {
  for (;;) {
    StoredNotification due;
    bool found = false;
    DWORD error = store.TakeDue(DeviceLocalNowTicks(), &due, &found);
    if (error != ERROR_SUCCESS) {
      ReportFromDeviceProcess("cannot read the store (error " + std::to_string(error) + ")");
      return false;
    }
    if (!found)
      return true;
    Fire(due);
  }
}

// Host milliseconds until the device's local clock reaches start.
long long HostMillisecondsUntil(long long start) {
  double factor = CurrentClockSetting().factor;
  long long ahead = start - DeviceLocalNowTicks();
  if (ahead <= 0)
    return 0;
  if (factor <= 0)
    return kLongestWaitMs;
  long double milliseconds = std::ceil(static_cast<long double>(ahead) / factor / kTicksPerMillisecond);
  return milliseconds > kLongestWaitMs ? kLongestWaitMs : static_cast<long long>(milliseconds);
}

class Service {
 public:
  explicit Service(int readyFd) : m_readyFd(readyFd) {}
  ~Service() { TellStarter(&m_readyFd, false); }

  int Run();

 private:
  bool Start();
  // With nothing stored: whether the service should end. The lock is let go
  // before the last look, so a notification stored meanwhile either is seen
  // here or finds no service and starts one.
  bool ShouldEnd();

  int m_readyFd;
  NotificationStore& m_store = NotificationStore::Instance();
  platform::ServiceLock m_lock{kNotifyLock};
  RootWatch m_watch;
  std::string m_root = Root();
};

bool Service::Start() {
  if (!platform::TakeTheRoot(&m_lock, &m_readyFd))
    return false;
  m_store.OpenExistingOnly();
  if (!HostPathExists(NotificationStorePath())) {
    TellStarter(&m_readyFd, true);  // nothing was ever stored
    return false;
  }
  DWORD error = m_store.Prepare();
  if (error != ERROR_SUCCESS || !m_watch.Start(m_root)) {
    ReportFromDeviceProcess("cannot open the store of " + m_root + " (error " + std::to_string(error) + ")");
    return false;
  }
  TellStarter(&m_readyFd, true);
  return true;
}

bool Service::ShouldEnd() {
  m_lock.Release();
  long long start;
  bool found = false;
  if (m_store.NextStart(&start, &found) != ERROR_SUCCESS || !found)
    return true;
  return !m_lock.TryAcquire();
}

int Service::Run() {
  if (!Start())
    return m_readyFd < 0 ? 0 : 1;  // told the starter (another service serves, or nothing to do), or failed
  long long idleMs = 0;
  for (;;) {
    // A root or store that is gone ends the service at once, touching
    // nothing: the root may be being removed.
    if (!HostPathExists(m_root) || !HostPathExists(NotificationStorePath()))
      _exit(0);
    if (!FireDue(m_store))
      return 1;
    long long start = 0;
    bool found = false;
    if (m_store.NextStart(&start, &found) != ERROR_SUCCESS)
      return 1;
    if (found) {
      idleMs = 0;
      if (!m_watch.Wait(HostMillisecondsUntil(start)))
        _exit(0);
      continue;
    }
    if (idleMs >= kIdleEndMs) {
      if (ShouldEnd())
        return 0;
      idleMs = 0;
      continue;
    }
    long long before = HostNowTicks();
    if (!m_watch.Wait(kIdleEndMs - idleMs))
      _exit(0);
    idleMs += (HostNowTicks() - before) / kTicksPerMillisecond;
  }
}

}  // namespace

std::string NotificationStorePath() {
  return Root() + "/notify.db";
}

bool NotificationServiceRunning() {
  return platform::ServiceLock::IsHeld(kNotifyLock);
}

bool StartNotificationService() {
  return platform::StartDeviceProgram("vnotifyd", kNotifyLock);
}

int RunNotificationService(int readyFd) {
  Service service(readyFd);
  return service.Run();
}

}  // namespace device
