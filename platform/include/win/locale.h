// The device's locale: day and month names, the first day of the week and
// the date and time formats, for texts that must not depend on the host.
// One locale serves the whole device: English (United States) unless the
// registry value HKEY_LOCAL_MACHINE\nls "DefaultLCID" (REG_DWORD) names
// another that the layer knows (German, 0x0407; English (United Kingdom),
// 0x0809). Every locale id asked for answers with the device's.
#pragma once

#include "win/types.h"

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_NEUTRAL 0x0000

#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000

#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDATE 0x00000021
#define LOCALE_ITIME 0x00000023
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_SDAYNAME1 0x0000002A  // Monday; ...7 Sunday
#define LOCALE_SDAYNAME7 0x00000030
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SABBREVDAYNAME7 0x00000037
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SMONTHNAME12 0x00000043
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SABBREVMONTHNAME12 0x0000004F
#define LOCALE_IFIRSTDAYOFWEEK 0x0000100C  // "0" Monday ... "6" Sunday

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002

#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();

// Copies the value's text (with its terminator) and returns its length in
// characters including the terminator; size 0 asks for that length only. A
// buffer too small fails with ERROR_INSUFFICIENT_BUFFER, an unknown type
// with ERROR_INVALID_FLAGS.
int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int size);

// A date (the day of time, or today for null) in the format picture, or the
// locale's short or long date for a null picture. Picture elements: d dd
// ddd dddd (day, day name), M MM MMM MMMM (month, month name), y yy yyyy
// (year), gg (era, empty here); text in single quotes ('' is a quote) and
// any other character stand as they are. Returns the length with the
// terminator as GetLocaleInfoW does; a time outside the calendar fails with
// ERROR_INVALID_PARAMETER.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR date, int size);

// A time of day (now for null) in the picture, or the locale's time format:
// h hh (12-hour), H HH (24-hour), m mm, s ss, t tt (A / AM marker). The
// TIME_ flags drop seconds, minutes or the marker together with the
// separator before them.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR text, int size);
