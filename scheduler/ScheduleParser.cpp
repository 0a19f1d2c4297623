/*
 * Checks the header, then turns the records into events one by one and offers each to the list,
 * counting those taken and those refused.
 */
#include "scheduler/ScheduleParser.h"

#include "scheduler/ScheduleFormat.h"

#include <cstring>

BOOL ParseSchedule(const BYTE* data, DWORD size, ScheduleEventList* list, ScheduleParseReport* report) {
  ScheduleParseReport ignored;
  if (!report)
    report = &ignored;
  *report = ScheduleParseReport();
  if (!list)
    return FALSE;
  // Set ahead of the checks so that the early returns below leave it TRUE; only a loop that got
  // through every record clears it.
  report->damaged = TRUE;
  if (!data || size < kScheduleHeaderBytes || std::memcmp(data, kScheduleMagic, sizeof kScheduleMagic) != 0 ||
      data[sizeof kScheduleMagic] > kMaxScheduleEvents)
    return FALSE;
  const int count = data[sizeof kScheduleMagic];
  const BYTE* cursor = data + kScheduleHeaderBytes;
  DWORD remaining = size - kScheduleHeaderBytes;
  for (int i = 0; i < count; ++i) {
    ScheduleEvent event;
    if (!event.Deserialize(&cursor, &remaining))
      return FALSE;
    // TRUE skips the time check, so a one-shot event that has passed is still loaded.
    if (list->Add(&event, TRUE)) {
      ++report->loaded;
    } else {
      ++report->refused;
      list->TakeError();
    }
  }
  report->damaged = FALSE;
  return TRUE;
}
