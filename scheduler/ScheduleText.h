// What the scheduler's dialogs show of the locale: the week in the locale's
// order (it may start on Sunday), day names, an event's time as the list
// shows it, and the time picker's picture without seconds.
#pragma once

#include "scheduler/ScheduleEvent.h"

#include <windows.h>

constexpr int kDaysPerWeek = 7;

// The locale's first day of the week, 0 (Monday) ... 6 (Sunday), or -1 when
// it cannot be read.
int FirstDayOfWeek();

// The day (0 Monday ... 6 Sunday) shown at place slot (0 ... 6) of a week
// starting on firstDay.
inline int DayAtSlot(int firstDay, int slot) { return (firstDay + slot) % kDaysPerWeek; }

// The repeat-mask bit of a day (Monday 1 ... Sunday 64).
inline BYTE DayBit(int day) { return static_cast<BYTE>(1u << day); }

// What an event's time text reads of the locale, read once for all the
// rows of a list: the week's first day and, for a list too narrow for the
// whole date, the short date's picture with a two-digit year.
struct EventTimeLocale {
  int firstDay = -1;           // as FirstDayOfWeek()
  BOOL twoDigitYear = FALSE;   // datePicture holds the shortened picture
  WCHAR datePicture[64] = {};
};
// twoDigitYear asks for the shortened picture; a locale whose picture
// cannot be read keeps the whole short date.
EventTimeLocale ReadEventTimeLocale(BOOL twoDigitYear);

// The event's start in the locale's time format without seconds, then, for
// a repeating event, ", " and the abbreviated name of each of its days in
// the locale's week order (nothing more when the week's start cannot be
// read), for a one-shot event ", " and the short date (in locale's
// two-digit-year picture where it holds one). Cut to chars - 1 characters.
void EventTimeText(const ScheduleEvent& event, const EventTimeLocale& locale, WCHAR* text, int chars);

// format without seconds: every 's' is removed, and before the first one
// also what lies between it and the last 'h', 'H' or 'm' before it
// ("h:mm:ss tt" becomes "h:mm tt"). out holds chars characters.
void TimeFormatWithoutSeconds(const WCHAR* format, WCHAR* out, int chars);
