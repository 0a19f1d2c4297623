// Device times as text.

#include "DeviceTimeText.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A tick is 100 ns, so ten million make a second.
constexpr long long kTicksPerSecond = 10000000;

}  // namespace

std::string TicksText(long long ticks) {
  // FILETIME holds the low half first, then the high half. The shift is done unsigned so that no
  // sign bits are carried in.
  FILETIME fileTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32)};
  SYSTEMTIME time;
  // Ticks that are not a valid file time, negative ones for example, show as "?" instead of
  // failing the caller.
  if (!FileTimeToSystemTime(&fileTime, &time))
    return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute, time.wSecond);
  return text;
}

bool ParseTicks(const std::string& text, long long* ticks) {
  unsigned year, month, day, hour, minute, second = 0;
  char separator;
  int consumed = 0;
  // Without seconds six fields match, the separator being one of them, and second keeps its 0; the
  // first %n then gives the length. With seconds the later %n replaces it.
  int fields = std::sscanf(text.c_str(), "%4u-%2u-%2u%c%2u:%2u%n:%2u%n", &year, &month, &day, &separator, &hour,
                           &minute, &consumed, &second, &consumed);
  if (fields < 6 || (separator != ' ' && separator != 'T') || static_cast<size_t>(consumed) != text.size())
    return false;
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  FILETIME fileTime;
  // Also the range check: a date such as February 30 is refused here.
  if (!SystemTimeToFileTime(&time, &fileTime))
    return false;
  *ticks =
      static_cast<long long>((static_cast<unsigned long long>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime);
  return true;
}

bool ParseDuration(const std::string& text, long long* ticks) {
  char* end = nullptr;
  long long amount = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str())
    return false;
  // "90m" is 90 * 60 seconds, or 54,000,000,000 ticks; "-5" has no unit and gives -50,000,000.
  long long unit = 1;
  std::string rest = end;
  if (rest == "m")
    unit = 60;
  else if (rest == "h")
    unit = 3600;
  else if (rest == "d")
    unit = 86400;
  else if (!rest.empty() && rest != "s")
    return false;
  *ticks = amount * unit * kTicksPerSecond;
  return true;
}
