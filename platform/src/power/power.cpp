// Power: the idle time-outs in the registry, and the idle timers that
// activity resets. There is no power manager on the host; what it would
// read is kept where every process of the device sees it.

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"

#include <aygshell.h>
#include <vocel/device.h>
#include <vocel/power.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

namespace {

// Keeps two idle time-outs, in seconds, in the registry and notes activity as file times.
// SystemParametersInfoW picks the value name and default for an action and passes them through
// SetTimeout or GetTimeout to the registry helpers. The reset functions touch one file per timer
// through ResetIdle, and LastIdleTimerReset reads that file's time back. Nothing is cached in the
// process, so each call sees what other processes last wrote.
constexpr char16_t kPowerKey[] = u"ControlPanel\\Power";
constexpr char16_t kBatteryValue[] = u"BattPowerOff";
constexpr char16_t kExternalValue[] = u"ExtPowerOff";
// What a fresh device uses: three minutes on battery, never on the charger.
constexpr DWORD kBatteryDefault = 180;
constexpr DWORD kExternalDefault = 0;

// Does not report errors: a missing key, a missing value or one of the wrong shape gives the
// fallback.
DWORD ReadTimeout(const char16_t* name, DWORD fallback) {
  HKEY key;
  DWORD value = fallback;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPowerKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return value;
  DWORD type = 0;
  DWORD stored = 0;
  DWORD size = sizeof stored;
  // Only a REG_DWORD of exactly four bytes counts; a string value "60" is ignored. Reading into
  // stored keeps the fallback in value untouched until all the checks pass.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof stored)
    value = stored;
  RegCloseKey(key);
  return value;
}

BOOL WriteTimeout(const char16_t* name, DWORD seconds) {
  HKEY key;
  LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kPowerKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) {
    result = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds), sizeof seconds);
    RegCloseKey(key);
  }
  // Registry calls return their error instead of setting the last error, which callers of
  // SystemParametersInfoW expect to find.
  if (result != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
  }
  return TRUE;
}

// The target must have room for a DWORD. Only a null target fails; an unset time-out is answered
// with its default.
BOOL GetTimeout(const char16_t* name, DWORD fallback, PVOID target) {
  if (!target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<DWORD*>(target) = ReadTimeout(name, fallback);
  return TRUE;
}

BOOL SetTimeout(UINT action, const char16_t* name, UINT seconds, UINT flags) {
  // The value is written before the change is announced, so a window that reads it on
  // WM_SETTINGCHANGE finds the new one. A failed write announces nothing.
  if (!WriteTimeout(name, seconds))
    return FALSE;
  if (flags & SPIF_SENDCHANGE)
    PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, action, 0);
  return TRUE;
}

// The writer and the reader both take the name from here, so they cannot disagree on the file.
const char* IdleFileName(device::IdleTimer timer) {
  return timer == device::IdleTimer::System ? "idle-system" : "idle-shell";
}

// The reset time is the modification time of a file of the run folder.
void ResetIdle(device::IdleTimer timer) {
  HostFd run(OpenRootFolder(kRunFolderName, true));
  // The first reset creates the file. Opening an existing one does not change its modification
  // time, so futimens with a null argument sets it to now. Failures are silent and leave the
  // earlier time in place.
  HostFd file(run.IsOpen() ? OpenBeneath(run.Get(), IdleFileName(timer), O_WRONLY | O_CREAT, 0600) : -1);
  if (file.IsOpen())
    futimens(file.Get(), nullptr);
}

}  // namespace

}  // namespace platform

namespace device {

// Returns milliseconds since the Unix epoch by the wall clock, or 0 when no reset has been
// recorded.
unsigned long long LastIdleTimerReset(IdleTimer timer) {
  platform::HostFd run(platform::OpenRootFolder(platform::kRunFolderName, false));
  struct stat info;
  // Links are not followed, so a link under this name fails the regular file test and counts as no
  // reset.
  if (!run.IsOpen() || fstatat(run.Get(), platform::IdleFileName(timer), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode))
    return 0;
  // Widened before multiplying, so the product does not depend on the width of time_t. 5 s and
  // 250000000 ns give 5250.
  return static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

}  // namespace device

using namespace platform;

// --- SystemParametersInfoW ------------------------------------------------------
BOOL SystemParametersInfoW(UINT action, UINT parameter, PVOID data, UINT flags) {
  // The set actions take the seconds from parameter; the get actions write them to data and ignore
  // flags.
  switch (action) {
    case SPI_SETBATTERYIDLETIMEOUT:
      return SetTimeout(action, kBatteryValue, parameter, flags);
    case SPI_GETBATTERYIDLETIMEOUT:
      return GetTimeout(kBatteryValue, kBatteryDefault, data);
    case SPI_SETEXTERNALIDLETIMEOUT:
      return SetTimeout(action, kExternalValue, parameter, flags);
    case SPI_GETEXTERNALIDLETIMEOUT:
      return GetTimeout(kExternalValue, kExternalDefault, data);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

// --- SystemIdleTimerReset -------------------------------------------------------
void SystemIdleTimerReset(void) {
  // The two timers have separate files, so resetting one leaves the other's time alone.
  ResetIdle(device::IdleTimer::System);
}

// --- SHIdleTimerReset (aygshell.dll ordinal 2006) -------------------------------
void SHIdleTimerReset(void) {
  ResetIdle(device::IdleTimer::Shell);
}
