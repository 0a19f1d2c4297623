// ScheduleEventList: the registered action types and up to 32 events, and
// the one place where an event is validated: a unique non-empty name
// (compared without case), a start in the future for a one-shot event, a
// positive length where the action needs one, and no collision with the
// time of another event. The editor and the file reader change events only
// through it. UI thread only.
#pragma once

#include "foundation/PtrArray.h"
#include "scheduler/EventActionType.h"
#include "scheduler/ScheduleEvent.h"
#include "scheduler/ScheduledTask.h"

#include <windows.h>

class ScheduleEventList {
 public:
  static constexpr int kMaxEvents = 32;

  ScheduleEventList();
  virtual ~ScheduleEventList();
  ScheduleEventList(const ScheduleEventList&) = delete;
  ScheduleEventList& operator=(const ScheduleEventList&) = delete;

  // Keeps a copy of the descriptor's fields (sharing its texts, which must
  // outlive the list). Refuses null, type id 0 and an id already registered.
  BOOL AddType(const EventActionType* type);
  // *type points into the list until it is destroyed.
  BOOL FindType(DWORD typeId, const EventActionType** type) const;
  int TypeCount() const { return m_types.count; }
  BOOL GetType(int index, const EventActionType** type) const;

  int Count() const { return m_events.count; }
  // The event at index (null when out of range); valid until the list changes.
  const ScheduleEvent* EventAt(int index) const;
  BOOL GetName(int index, const WCHAR** name) const;
  // The first event named name (without case); *event may be null.
  BOOL Find(const WCHAR* name, const ScheduleEvent** event) const;

  // Checks an event (oldName: the name of the event it replaces, or null
  // for a new one). The names and the collision check are skipped with
  // skipNameAndCollision; the time check runs with checkTime. A failure
  // leaves its message id for TakeError (0 for an unregistered type in the
  // time check).
  BOOL Validate(const ScheduleEvent* event, const WCHAR* oldName, BOOL skipNameAndCollision, BOOL checkTime);
  // Validates (names, collisions, and the time unless skipTimeCheck) and
  // appends a copy. A list of 32 events refuses with IDS_ERR_TOO_MANY_EVENTS.
  BOOL Add(const ScheduleEvent* event, BOOL skipTimeCheck);
  // Copies event over the event named name, without validation.
  BOOL Replace(const WCHAR* name, const ScheduleEvent* event);
  // Deletes the event named name; later events move up.
  BOOL Remove(const WCHAR* name);

  // Keeps a copy of the events and of the changed flag, which RestoreEvents
  // puts back: the scheduler dialog's changes are dropped when it ends
  // without Done. FALSE (no copy) when the copy cannot be made.
  BOOL SaveEvents();
  void RestoreEvents();
  void DropSavedEvents() { m_saved.Clear(); }

  // The task of the event at index: its length and a new action of its
  // type with its parameters. On failure *task is null.
  BOOL CreateTask(int index, ScheduledTask** task);

  // The message id of the last failure, cleared by the call (0 = none).
  DWORD TakeError();
  BOOL IsChanged() const { return m_changed != 0; }
  void ClearChanged() { m_changed = 0; }

  // The repeat-mask bit of the date's day of the week (Monday 1 ... Sunday 64).
  static BYTE WeekdayBit(const SYSTEMTIME& date);

 private:
  int IndexOf(const WCHAR* name) const;
  BOOL HasLength(DWORD typeId) const;
  BOOL Collides(const ScheduleEvent& event, const WCHAR* oldName) const;
  BOOL Fail(DWORD errorId);

  PtrArray m_types;   // EventActionType copies sharing the registered texts
  PtrArray m_events;  // owned ScheduleEvents
  PtrArray m_saved;   // owned ScheduleEvents: the copy SaveEvents made
  DWORD m_savedChanged = 0;
  DWORD m_lastError;
  DWORD m_changed;
};
