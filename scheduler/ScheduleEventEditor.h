// ScheduleEventEditor: edits one event (or makes a new one) in two pages,
// "Event" and "Time", on a working copy: nothing reaches the event list
// until the copy passes its validation, and Cancel drops it. A failed
// validation sends the user back to the page with the faulty field.
// UI thread only.
#pragma once

#include "scheduler/ScheduleEvent.h"
#include "scheduler/ScheduleEventList.h"

#include <windows.h>

class ScheduleEventEditor {
 public:
  // eventName: the event to edit (copied), or null for a new one. list
  // must outlive the editor.
  ScheduleEventEditor(HWND parent, ScheduleEventList* list, const WCHAR* eventName);
  ~ScheduleEventEditor();
  ScheduleEventEditor(const ScheduleEventEditor&) = delete;
  ScheduleEventEditor& operator=(const ScheduleEventEditor&) = delete;

  // Runs the pages: IDOK when the event was stored in the list, otherwise
  // the result that ended them (IDCANCEL, or -1 when a page could not be
  // made or the working copy could not be allocated).
  int RunWizard();

 private:
  enum class Page { Event, Time };

  // Validates the working copy and puts it into the list; FALSE with the
  // list's message id in *errorId (0: none given).
  BOOL Store(DWORD* errorId);
  // Shows a failure no page can mend.
  void ShowFailure(DWORD errorId, DWORD fallbackId);

  HWND m_parent;
  ScheduleEventList* m_list;
  WCHAR* m_oldName;         // owned; null for a new event
  ScheduleEvent* m_event;   // owned working copy, or null
  bool m_copyFailed;
};
