// System and local time, file times and their conversions. "Now" is the
// device clock and "local" its zone (vocel/deviceclock.h).

#include <windows.h>

#include <vocel/deviceclock.h>

namespace {

// Times are converted by way of one signed 64-bit count of 100-nanosecond ticks since 1601-01-01
// UTC, or the local equivalent. Calendar fields reach it through a day number counted from 1970,
// shifted by a fixed number of days, plus the time of day; the way back splits the count again.
// The public conversions check their arguments first, since the helpers rely on valid fields and
// non-negative ticks.
constexpr long long kTicksPerMillisecond = 10000;
constexpr long long kTicksPerSecond = 10000000;
constexpr long long kTicksPerDay = 86400LL * kTicksPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr long long kDaysFrom1601To1970 = 134774;
constexpr unsigned long long kLastFileTime = 0x7FFFFFFFFFFFFFFFull;

// A file time with its top bit set comes out negative, which is what FileTimeToSystemTime tests
// for.
long long ToTicks(const FILETIME& time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FromTicks(long long ticks) {
  auto value = static_cast<unsigned long long>(ticks);
  return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// era-based method: 400-year cycles of 146097 days).
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
  // January and February count as the end of the year before, which puts the leap day last and
  // keeps it out of the month arithmetic.
  year -= month <= 2;
  // Rounds down for negative years too, where plain division would round toward zero.
  long long era = (year >= 0 ? year : year - 399) / 400;
  auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months are numbered from March as 0, and (153 * m + 2) / 5 gives the days before month m: 31
  // for April, 306 for January.
  unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01. That date gives era 4 and day
  // 135080 of it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

void CivilFromDays(long long days, long long* year, unsigned* month, unsigned* day) {
  days += 719468;
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, it gives
  // (146096 - 100 + 4 - 1) / 365 = 399, where the plain division would give 400.
  unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula: day 306 gives 1532 / 153 = 10, which is January.
  unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  *month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  *year = static_cast<long long>(yearOfEra) + era * 400 + (*month <= 2);
}

bool IsLeapYear(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValid(const SYSTEMTIME& time) {
  // The order matters: the month is proved valid before DaysInMonth uses it. The last year allowed
  // keeps the tick count within 63 bits. The day of the week is not looked at.
  return time.wYear >= 1601 && time.wYear <= 30827 && time.wMonth >= 1 && time.wMonth <= 12 && time.wDay >= 1 &&
         time.wDay <= DaysInMonth(time.wYear, time.wMonth) && time.wHour < 24 && time.wMinute < 60 &&
         time.wSecond < 60 && time.wMilliseconds < 1000;
}

long long TicksOf(const SYSTEMTIME& time) {
  long long days = DaysFromCivil(time.wYear, time.wMonth, time.wDay) + kDaysFrom1601To1970;
  long long seconds = time.wHour * 3600LL + time.wMinute * 60LL + time.wSecond;
  return days * kTicksPerDay + seconds * kTicksPerSecond + time.wMilliseconds * kTicksPerMillisecond;
}

// Needs ticks of 0 or more, because division and remainder round toward zero and a negative count
// would give negative times of day. Ticks below a millisecond are dropped.
SYSTEMTIME SystemTimeOf(long long ticks) {
  long long days = ticks / kTicksPerDay;
  long long rest = ticks % kTicksPerDay;
  long long year;
  unsigned month, day;
  CivilFromDays(days - kDaysFrom1601To1970, &year, &month, &day);
  SYSTEMTIME time;
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  // Sunday is 0, so day 0 gives 1 and day 6 gives 0.
  time.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  time.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  time.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
  time.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  time.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond % 1000);
  return time;
}

long long NowTicks() {
  return device::DeviceNowTicks();
}

// The device zone's offset from UTC, in ticks, at a UTC instant.
long long LocalOffsetAt(long long utcTicks) {
  return device::LocalOffsetTicks(utcTicks);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

void GetSystemTime(LPSYSTEMTIME systemTime) {
  *systemTime = SystemTimeOf(NowTicks());
}

void GetLocalTime(LPSYSTEMTIME localTime) {
  *localTime = SystemTimeOf(device::DeviceLocalNowTicks());
}

void GetSystemTimeAsFileTime(LPFILETIME fileTime) {
  *fileTime = FromTicks(NowTicks());
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  if (!systemTime || !fileTime || !IsValid(*systemTime))
    return Fail(ERROR_INVALID_PARAMETER);
  *fileTime = FromTicks(TicksOf(*systemTime));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime || ToTicks(*fileTime) < 0)
    return Fail(ERROR_INVALID_PARAMETER);
  *systemTime = SystemTimeOf(ToTicks(*fileTime));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime)
    return Fail(ERROR_INVALID_PARAMETER);
  long long utc = ToTicks(*fileTime);
  long long local = utc + LocalOffsetAt(utc);
  // The sign is tested first, as the unsigned cast would hide it.
  if (local < 0 || static_cast<unsigned long long>(local) > kLastFileTime)
    return Fail(ERROR_INVALID_PARAMETER);
  *localFileTime = FromTicks(local);
  return TRUE;
}

// The offset is that of the instant itself, found in two steps: the offset
// at "local read as UTC" is right except within hours of a change, where the
// second look settles it.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!localFileTime || !fileTime)
    return Fail(ERROR_INVALID_PARAMETER);
  long long local = ToTicks(*localFileTime);
  long long guess = local - LocalOffsetAt(local);
  // Take a zone going from +2 back to +1 hours at 01:00 UTC, and local 01:30. Read as UTC that
  // lies after the change, so the guess is 00:30; there the offset is still +2, which gives the
  // right 23:30 of the day before.
  long long utc = local - LocalOffsetAt(guess);
  if (utc < 0 || static_cast<unsigned long long>(utc) > kLastFileTime)
    return Fail(ERROR_INVALID_PARAMETER);
  *fileTime = FromTicks(utc);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  // Compared as unsigned, so a value with its top bit set ranks as the latest, not as negative.
  unsigned long long a = (static_cast<unsigned long long>(first->dwHighDateTime) << 32) | first->dwLowDateTime;
  unsigned long long b = (static_cast<unsigned long long>(second->dwHighDateTime) << 32) | second->dwLowDateTime;
  return a < b ? -1 : (a > b ? 1 : 0);
}
