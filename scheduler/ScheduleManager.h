// ScheduleManager: the scheduler's one object. It knows the program's path
// and the schedule file, owns the event list, registers the action types,
// hands out the task of a named event when the program is started for it,
// shows the scheduler dialogs and arms the system's time notifications.
// UI thread only.
#pragma once

#include "scheduler/EventActionType.h"
#include "scheduler/ScheduleEventList.h"
#include "scheduler/ScheduledTask.h"

#include <windows.h>

// Runs the scheduler's list dialog modally over list and answers its
// result (1 or 702: done; anything else: nothing is saved).
typedef int (*SchedulerDialogRunner)(HWND parent, ScheduleEventList* list);

class ScheduleManager {
 public:
  ScheduleManager();
  virtual ~ScheduleManager();
  ScheduleManager(const ScheduleManager&) = delete;
  ScheduleManager& operator=(const ScheduleManager&) = delete;

  // programPath defaults to the program's own path; schedulePath to the
  // program path with its extension replaced by "sch" (SchedulePathOf).
  virtual BOOL Init(const WCHAR* programPath, const WCHAR* schedulePath);
  virtual BOOL AddActionType(const EventActionType* type);
  // The task of the first event named eventName (without case), enabled or
  // not; *task is null on failure. Loads the schedule once. Every time the
  // program is asked for an event's task a notification has fired, so the
  // next starts are armed again. A schedule file that cannot be read fails
  // the call with the reason on the error stack and disarms nothing; the
  // next call reads it again.
  virtual BOOL GetEventAction(const WCHAR* eventName, ScheduledTask** task);
  // Loads the schedule once, drops stale events, runs the scheduler dialog;
  // when it ends with Done, saves a changed schedule and re-arms. Failures
  // are shown over parent; a schedule file that cannot be read is shown and
  // no dialog runs.
  virtual void ShowScheduler(HWND parent);
  // Deletes the manager.
  virtual void Release();

  const WCHAR* ProgramPath() const { return m_programPath; }
  const WCHAR* SchedulePath() const { return m_schedulePath; }
  ScheduleEventList* List() { return &m_list; }

  // The dialog ShowScheduler runs; null restores the scheduler dialog.
  void SetDialogRunner(SchedulerDialogRunner runner);

  // out = programPath with the text after the last '.' of its file name
  // replaced by "sch", or ".sch" appended to a file name without one. FALSE
  // when it does not fit MAX_PATH characters.
  static BOOL SchedulePathOf(const WCHAR* programPath, WCHAR* out);

 private:
  enum class LoadResult { Earlier, Now, Unreadable };
  // Reads the schedule file and arms, until the file has been read once.
  LoadResult LoadOnce();
  void DropStaleEvents();
  BOOL Arm();

  BYTE m_initialised;
  WCHAR* m_programPath;
  WCHAR* m_schedulePath;
  DWORD m_loaded;
  BOOL m_partUnkept;  // the file was read in part and no copy of it is kept yet
  ScheduleEventList m_list;
  SchedulerDialogRunner m_runDialog;
};

// The process's one manager, made on the first call: 1, or -1 when out is
// null, the manager cannot be made, or it was made before.
int GetScheduleManager(ScheduleManager** out);
