// Date and time texts of file times.

#include "foundation/GeneralHelpers.h"

namespace {

constexpr int kDateChars = 20;
constexpr int kTimeChars = 9;

// A zero file time is treated as no time and gives an empty text.
bool IsZero(const FILETIME* fileTime) {
  return fileTime->dwLowDateTime == 0 && fileTime->dwHighDateTime == 0;
}

// The user locale's short date; a fixed form when the locale cannot give
// one that fits.
void FormatDate(const SYSTEMTIME& time, WCHAR* out) {
  // GetDateFormatW returns 0 when the date exceeds 20 characters and its terminator; the fallback
  // is day/month/year, with 2009 written as 09.
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, out, kDateChars + 1) == 0)
    swprintf(out, kDateChars + 1, u"%02d/%02d/%02d", time.wDay, time.wMonth, time.wYear % 100);
}

// The locale's time without seconds, or a fixed form.
void FormatTime(const SYSTEMTIME& time, WCHAR* out) {
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, out, kTimeChars + 1) == 0)
    swprintf(out, kTimeChars + 1, u"%02d:%02d", time.wHour, time.wMinute);
}

bool Convert(const FILETIME* fileTime, BOOL toLocal, SYSTEMTIME* time) {
  // The order matters: the null test must come before IsZero, which reads through the pointer.
  return fileTime && !IsZero(fileTime) && FileTimeToLocalSystemTime(fileTime, time, toLocal);
}

}  // namespace

BOOL FileTimeToLocalSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime, BOOL toLocal) {
  FILETIME local;
  // If the local conversion fails, fileTime still points to the caller's value and the result is
  // the unshifted time. The pointer must not be null here; Convert checks that for the formatters.
  if (toLocal && FileTimeToLocalFileTime(fileTime, &local))
    fileTime = &local;
  return FileTimeToSystemTime(fileTime, systemTime);
}

WCHAR* FormatFileTime(const FILETIME* fileTime, WCHAR* out, BOOL toLocal) {
  out[0] = 0;
  SYSTEMTIME time;
  if (!Convert(fileTime, toLocal, &time))
    return out;
  WCHAR date[kDateChars + 1];
  WCHAR clock[kTimeChars + 1];
  FormatDate(time, date);
  FormatTime(time, clock);
  // out must hold 31 characters: 20 for the date, a space, 9 for the time and the terminator.
  swprintf(out, kDateChars + kTimeChars + 2, u"%s %s", date, clock);
  return out;
}

// out needs room for 21 characters, the limit FormatDate works with; it is left empty when there
// is no valid time.
WCHAR* FormatFileDate(const FILETIME* fileTime, WCHAR* out, BOOL toLocal) {
  out[0] = 0;
  SYSTEMTIME time;
  if (Convert(fileTime, toLocal, &time))
    FormatDate(time, out);
  return out;
}
