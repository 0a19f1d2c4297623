/*
 * Converts between calendar times and 64-bit tick counts by way of FILETIME, and uses those ticks
 * to freeze the device clock at a chosen moment. TimeTrigger only fills a structure and registers
 * nothing.
 */
#include "support/DeviceTime.h"

#include <vocel/deviceclock.h>

namespace testing_support {

SYSTEMTIME MakeTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  FILETIME ticks;
  // The trip through FILETIME computes wDayOfWeek, which SystemTimeToFileTime ignores; an invalid
  // date fails here and is returned as given.
  if (SystemTimeToFileTime(&time, &ticks))
    FileTimeToSystemTime(&ticks, &time);
  return time;
}

long long TicksOf(const SYSTEMTIME& time) {
  FILETIME ticks = {};
  SystemTimeToFileTime(&time, &ticks);
  return static_cast<long long>(ticks.dwHighDateTime) << 32 | ticks.dwLowDateTime;
}

SYSTEMTIME TimeOfTicks(long long ticks) {
  FILETIME fileTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32)};
  SYSTEMTIME time = {};
  FileTimeToSystemTime(&fileTime, &time);
  return time;
}

bool StopDeviceClockAt(const SYSTEMTIME& local) {
  // Each step runs only if the one before succeeded, so false can leave the zone or the factor
  // already changed.
  return device::SetDeviceZone(false, 0) && device::SetClockFactor(0) && device::SetDeviceLocalTime(TicksOf(local));
}

CE_NOTIFICATION_TRIGGER TimeTrigger(const WCHAR* application, const WCHAR* arguments, const SYSTEMTIME& start) {
  CE_NOTIFICATION_TRIGGER trigger = {};
  trigger.dwSize = sizeof trigger;
  trigger.dwType = CNT_TIME;
  trigger.lpszApplication = const_cast<WCHAR*>(application);
  trigger.lpszArguments = const_cast<WCHAR*>(arguments);
  trigger.stStartTime = start;
  return trigger;
}

}  // namespace testing_support
