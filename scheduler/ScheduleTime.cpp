#include "scheduler/ScheduleTime.h"

BOOL LocalTicks(const SYSTEMTIME& time, LONGLONG* ticks) {
  FILETIME fileTime;
  if (!SystemTimeToFileTime(&time, &fileTime))
    return FALSE;
  *ticks = static_cast<LONGLONG>(static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32 | fileTime.dwLowDateTime);
  return TRUE;
}

BOOL LocalTimeOf(LONGLONG ticks, SYSTEMTIME* time) {
  if (ticks < 0)
    return FALSE;
  FILETIME fileTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<ULONGLONG>(ticks) >> 32)};
  return FileTimeToSystemTime(&fileTime, time);
}

SYSTEMTIME OnDateOf(const SYSTEMTIME& time, const SYSTEMTIME& day) {
  SYSTEMTIME placed = time;
  placed.wYear = day.wYear;
  placed.wMonth = day.wMonth;
  placed.wDay = day.wDay;
  placed.wDayOfWeek = day.wDayOfWeek;
  return placed;
}

LONGLONG LocalNowTicks() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  LONGLONG ticks = 0;
  LocalTicks(now, &ticks);
  return ticks;
}
