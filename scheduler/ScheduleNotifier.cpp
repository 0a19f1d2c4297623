/*
 * Turns the enabled events into the device's time notifications, replacing the set the program had
 * before. Arm lists the handles, ClearProgram removes those that BelongsTo ties to the program,
 * and then each enabled event passes through NextOccurrence and SetFor. Clearing first keeps a
 * repeated Arm from leaving an event armed twice. A failed listing ends the work, while an error
 * with a single notification is pushed and noted in the result and the rest go on.
 */
#include "scheduler/ScheduleNotifier.h"

#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "scheduler/ScheduleTime.h"

#include <notify.h>

#include <new>

namespace {

// The days a repeating event is looked for on: today and the seven after.
constexpr int kDaysLookedAt = 8;
// The handle list may grow between its size query and its read.
constexpr int kListAttempts = 4;

BOOL PushAlarmError(int line, const WCHAR* what, DWORD error) {
  TheErrorStack->PushCodeText(__FILE__, line, IDS_ERR_SCHEDULE_ALARM, u"%s (%d)", what, static_cast<int>(error));
  return FALSE;
}

// Every notification handle of the device; FALSE when they cannot be read.
// The caller frees *handles with delete[].
BOOL ListHandles(HANDLE** handles, DWORD* count) {
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    DWORD needed = 0;
    if (!CeGetUserNotificationHandles(nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return FALSE;
    // The extra element keeps the array from having zero length when there are no handles; the
    // read is still told needed.
    HANDLE* list = new (std::nothrow) HANDLE[needed + 1];
    if (!list)
      return FALSE;
    if (CeGetUserNotificationHandles(list, needed, &needed)) {
      *handles = list;
      *count = needed;
      return TRUE;
    }
    delete[] list;
    // Handles added since the size query make the read fail with this code, and the next pass asks
    // for the size again.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return FALSE;
  }
  return FALSE;
}

// Whether the notification's application is the program. A notification
// cleared meanwhile by someone else is not.
BOOL BelongsTo(HANDLE handle, const WCHAR* programPath, BOOL* belongs) {
  *belongs = FALSE;
  DWORD needed = 0;
  // A handle that is already gone gives TRUE with *belongs FALSE, so ClearProgram passes over it
  // without an error.
  if (!CeGetUserNotification(handle, 0, &needed, nullptr) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return GetLastError() == ERROR_INVALID_HANDLE;
  BYTE* buffer = new (std::nothrow) BYTE[needed];
  if (!buffer)
    return FALSE;
  BOOL read = CeGetUserNotification(handle, needed, &needed, buffer);
  if (read) {
    const CE_NOTIFICATION_INFO_HEADER* header = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer);
    // lpszApplication points into buffer, so the comparison has to come before the delete.
    const WCHAR* application = header->pcent ? header->pcent->lpszApplication : nullptr;
    *belongs = application && _wcsicmp(application, programPath) == 0;
  }
  DWORD error = GetLastError();
  delete[] buffer;
  return read || error == ERROR_INVALID_HANDLE;
}

}  // namespace

BOOL ScheduleNotifier::NextOccurrence(const ScheduleEvent& event, const SYSTEMTIME& now, SYSTEMTIME* next) {
  LONGLONG nowTicks;
  LONGLONG candidate;
  if (!next || !LocalTicks(now, &nowTicks))
    return FALSE;
  if (event.IsOneShot()) {
    if (!LocalTicks(event.start, &candidate) || candidate <= nowTicks)
      return FALSE;
    return LocalTimeOf(candidate, next);
  }
  if (!LocalTicks(OnDateOf(event.start, now), &candidate))
    return FALSE;
  // The eighth day matters when today's start has gone by: for an event on Mondays at 08:00,
  // looked at on Monday at 09:00, day 0 is past, days 1 to 6 are other weekdays, and day 7 gives
  // next Monday.
  for (int day = 0; day < kDaysLookedAt; ++day, candidate += kTicksPerDay) {
    SYSTEMTIME time;
    if (LocalTimeOf(candidate, &time) && candidate > nowTicks &&
        (event.weekdays & ScheduleEventList::WeekdayBit(time)) != 0) {
      *next = time;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ScheduleNotifier::ClearProgram(const HANDLE* handles, DWORD count, const WCHAR* programPath) {
  BOOL cleared = TRUE;
  for (DWORD i = 0; i < count; ++i) {
    BOOL belongs;
    if (!BelongsTo(handles[i], programPath, &belongs)) {
      cleared = PushAlarmError(__LINE__, u"read", GetLastError());
    } else if (belongs && !CeClearUserNotification(handles[i]) && GetLastError() != ERROR_INVALID_HANDLE) {
      cleared = PushAlarmError(__LINE__, u"clear", GetLastError());
    }
  }
  return cleared;
}

BOOL ScheduleNotifier::SetFor(const ScheduleEvent& event, const SYSTEMTIME& start, const WCHAR* programPath) {
  CE_NOTIFICATION_TRIGGER trigger = {};
  trigger.dwSize = sizeof trigger;
  trigger.dwType = CNT_TIME;
  trigger.dwEvent = NOTIFICATION_EVENT_NONE;
  trigger.lpszApplication = const_cast<WCHAR*>(programPath);
  trigger.lpszArguments = const_cast<WCHAR*>(event.name);
  trigger.stStartTime = start;
  CE_USER_NOTIFICATION silent = {};  // no dialog, no sound, no LED
  // The null handle asks for a new notification instead of changing an existing one.
  if (CeSetUserNotificationEx(nullptr, &trigger, &silent))
    return TRUE;
  return PushAlarmError(__LINE__, event.name, GetLastError());
}

BOOL ScheduleNotifier::Arm(const ScheduleEventList& list, const WCHAR* programPath) {
  if (!programPath || !*programPath)
    return FALSE;
  HANDLE* handles = nullptr;
  DWORD count = 0;
  // Nothing is armed when the armed set cannot be seen: it could not be
  // cleared first.
  if (!ListHandles(&handles, &count))
    return PushAlarmError(__LINE__, u"list", GetLastError());
  BOOL armed = ClearProgram(handles, count, programPath);
  delete[] handles;
  SYSTEMTIME now;
  // One reading of the clock serves the whole list, so the events are all measured against the
  // same moment.
  GetLocalTime(&now);
  for (int i = 0; i < list.Count(); ++i) {
    const ScheduleEvent& event = *list.EventAt(i);
    SYSTEMTIME next;
    // An event that is disabled or has no next start is skipped and does not count as a failure.
    if (event.enabled && NextOccurrence(event, now, &next) && !SetFor(event, next, programPath))
      armed = FALSE;
  }
  return armed;
}
