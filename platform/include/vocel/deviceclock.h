// The device's clock and time zone. Every program of the device reads them
// through GetSystemTime, GetLocalTime, GetSystemTimeAsFileTime and the local
// file-time conversions; the notification service fires its triggers by
// them. The layer's own interface, not the platform's: the device tool, the
// service and the tests set the clock, the system never does.
//
// The setting lives in <root>/clock. Without that file the device clock is
// the host's clock and local time follows the host's time zone (TZ).
#pragma once

#include <string>

namespace device {

// Times are 100-ns ticks since 1601-01-01 UTC, as in a FILETIME.
struct ClockSetting {
  // device time = deviceBase + (host time - hostBase) x factor
  long long hostBase = 0;
  long long deviceBase = 0;
  double factor = 1.0;      // 0 stops the device clock; tests use it to freeze time
  bool hostZone = true;     // local time follows the host's TZ ...
  int zoneBiasMinutes = 0;  // ... or is UTC + this many minutes, all year round
};

std::string ClockPath();  // <root>/clock

// The setting in force (the file's, or the host clock when there is none or
// it cannot be read).
ClockSetting CurrentClockSetting();
// Writes the file through a temporary and a rename, so that a program never
// reads half a setting. False on a host error.
bool SaveClockSetting(const ClockSetting& setting);
// Back to the host clock and zone (removes the file).
bool ResetClock();

long long HostNowTicks();
long long DeviceNowTicks();  // UTC
// Local time minus UTC at a UTC instant, in ticks (daylight saving of that
// instant included when the host's zone is in force).
long long LocalOffsetTicks(long long utcTicks);
long long DeviceLocalNowTicks();

// Shortcuts for tools and tests; each keeps what it does not name.
bool SetDeviceTime(long long utcTicks);
// The device's local time (in the zone in force) becomes localTicks.
bool SetDeviceLocalTime(long long localTicks);
bool AdvanceDeviceTime(long long ticks);
bool SetClockFactor(double factor);  // from the current device time on
bool SetDeviceZone(bool hostZone, int biasMinutes);

}  // namespace device
