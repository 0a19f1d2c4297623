// The locales the layer knows and the one the device uses.
#pragma once

#include <windows.h>

namespace platform::text {

struct LocaleData {
  LCID id;
  const char16_t* language;         // LOCALE_SLANGUAGE
  const char16_t* englishLanguage;  // LOCALE_SENGLANGUAGE
  const char16_t* abbreviation;     // LOCALE_SABBREVLANGNAME
  const char16_t* decimal;
  const char16_t* thousand;
  const char16_t* dateSeparator;
  const char16_t* timeSeparator;
  const char16_t* shortDate;
  const char16_t* longDate;
  const char16_t* timeFormat;
  const char16_t* dateOrder;     // LOCALE_IDATE: 0 month first, 1 day first, 2 year first
  const char16_t* clock24;       // LOCALE_ITIME: 0 12-hour, 1 24-hour
  const char16_t* morning;       // LOCALE_S1159
  const char16_t* afternoon;     // LOCALE_S2359
  const char16_t* firstDayOfWeek;  // 0 Monday ... 6 Sunday
  const char16_t* dayNames[7];   // Monday first
  const char16_t* abbreviatedDayNames[7];
  const char16_t* monthNames[12];
  const char16_t* abbreviatedMonthNames[12];
};

// The device's locale: the registry's choice, read once per device root,
// English (United States) when it names none the layer knows.
const LocaleData& DeviceLocale();

}  // namespace platform::text
