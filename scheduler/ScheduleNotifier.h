// ScheduleNotifier: arms the system's time notifications that start the
// program at each enabled event's next start, with the event's name as its
// whole command line.
#pragma once

#include "scheduler/ScheduleEventList.h"

#include <windows.h>

class ScheduleNotifier {
 public:
  // Clears every notification whose application is programPath (compared
  // without case; other programs' stay), then sets one for each enabled
  // event that has a next start. When the notifications cannot be listed,
  // nothing is armed. FALSE, with IDS_ERR_SCHEDULE_ALARM pushed, when any
  // notification could not be listed, cleared or set.
  static BOOL Arm(const ScheduleEventList& list, const WCHAR* programPath);

  // The event's next start after now (local times): a one-shot event's
  // start while it lies ahead; for a repeating event its time of day on
  // the first of today and the seven following days that is one of its
  // weekdays and lies ahead. FALSE when there is none.
  static BOOL NextOccurrence(const ScheduleEvent& event, const SYSTEMTIME& now, SYSTEMTIME* next);

 private:
  static BOOL ClearProgram(const HANDLE* handles, DWORD count, const WCHAR* programPath);
  static BOOL SetFor(const ScheduleEvent& event, const SYSTEMTIME& start, const WCHAR* programPath);
};
