#include "scheduler/ScheduleText.h"

namespace {

// Appends text to out (which holds chars characters) while there is room.
void Append(WCHAR* out, int chars, const WCHAR* text) {
  int length = static_cast<int>(wcslen(out));
  for (; *text && length < chars - 1; ++text) out[length++] = *text;
  out[length] = 0;
}

void AppendRepeatDays(const ScheduleEvent& event, int firstDay, WCHAR* text, int chars) {
  if (firstDay < 0) return;
  for (int slot = 0; slot < kDaysPerWeek; ++slot) {
    const int day = DayAtSlot(firstDay, slot);
    if (!(event.weekdays & DayBit(day))) continue;
    WCHAR name[32];
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + day, name, 32)) continue;
    Append(text, chars, u", ");
    Append(text, chars, name);
  }
}

// The locale's short date picture with every run of four or more 'y'
// cut to "yy". FALSE when the picture cannot be read.
BOOL TwoDigitYearPicture(WCHAR* picture, int chars) {
  WCHAR locale[64];
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, locale, 64)) return FALSE;
  int length = 0;
  for (int i = 0; locale[i] && length < chars - 1;) {
    int run = 0;
    while (locale[i + run] == u'y') ++run;
    if (run >= 4) {
      for (int k = 0; k < 2 && length < chars - 1; ++k) picture[length++] = u'y';
      i += run;
      continue;
    }
    picture[length++] = locale[i++];
  }
  picture[length] = 0;
  return TRUE;
}

}  // namespace

int FirstDayOfWeek() {
  WCHAR value[8];
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, value, 8)) return -1;
  if (value[0] < u'0' || value[0] > u'6' || value[1] != 0) return -1;
  return value[0] - u'0';
}

EventTimeLocale ReadEventTimeLocale(BOOL twoDigitYear) {
  EventTimeLocale locale;
  locale.firstDay = FirstDayOfWeek();
  locale.twoDigitYear = twoDigitYear && TwoDigitYearPicture(locale.datePicture, 64);
  return locale;
}

void EventTimeText(const ScheduleEvent& event, const EventTimeLocale& locale, WCHAR* text, int chars) {
  if (chars <= 0) return;
  text[0] = 0;
  if (!GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &event.start, nullptr, text, chars)) text[0] = 0;
  if (!event.IsOneShot()) {
    AppendRepeatDays(event, locale.firstDay, text, chars);
    return;
  }
  const BOOL shortened = locale.twoDigitYear;
  WCHAR date[64];
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, shortened ? 0 : DATE_SHORTDATE, &event.start,
                      shortened ? locale.datePicture : nullptr, date, 64))
    return;
  Append(text, chars, u", ");
  Append(text, chars, date);
}

void TimeFormatWithoutSeconds(const WCHAR* format, WCHAR* out, int chars) {
  if (chars <= 0) return;
  int firstSecond = -1;
  for (int i = 0; format[i]; ++i)
    if (format[i] == u's') {
      firstSecond = i;
      break;
    }
  // The separator before the seconds goes with them.
  int cutFrom = firstSecond;
  for (int i = firstSecond - 1; i >= 0; --i)
    if (format[i] == u'h' || format[i] == u'H' || format[i] == u'm') {
      cutFrom = i + 1;
      break;
    }
  int length = 0;
  for (int i = 0; format[i] && length < chars - 1; ++i) {
    if (format[i] == u's') continue;
    if (firstSecond >= 0 && i >= cutFrom && i < firstSecond) continue;
    out[length++] = format[i];
  }
  out[length] = 0;
}
