// The schedule file's reader on bytes: no file I/O, so the same code serves
// ScheduleFile::Read and the fuzz target. Layout: ScheduleFormat.h.
#pragma once

#include "scheduler/ScheduleEventList.h"

#include <windows.h>

// What a parse loaded and what it could not.
struct ScheduleParseReport {
  int loaded = 0;        // events added to the list
  int refused = 0;       // records read but refused by the list (name, collision, unknown type)
  BOOL damaged = FALSE;  // the header or a record could not be read; what follows it is lost
};

// Adds the events of a schedule file's bytes to list, without the time
// check (past one-shot events load). FALSE for a header that is too short,
// not "SCH1" or counts more than 32 events (nothing loaded), and for a
// record that cannot be read (the events before it stay); TRUE after the
// last record. Refused events do not fail the parse; report tells them.
BOOL ParseSchedule(const BYTE* data, DWORD size, ScheduleEventList* list, ScheduleParseReport* report);
