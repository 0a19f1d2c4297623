// EventAction: one configured action of a scheduled event (record, play).
// It edits its own properties and keeps its settings as an opaque parameter
// block, which the schedule file stores with the event. Made by its type's
// create function (EventActionType); released by its holder (the event
// editor, or the ScheduledTask).
//
// The defaults are defined here, so that actions derived in code built with
// run-time type information (the tests) link against this library.
#pragma once

#include <windows.h>

class EventAction {
 public:
  explicit EventAction(DWORD typeId) : m_typeId(typeId) {}
  virtual ~EventAction() = default;
  EventAction(const EventAction&) = delete;
  EventAction& operator=(const EventAction&) = delete;

  // Shows the action's properties dialog over parent. Default: nothing.
  virtual void EditProperties(HWND parent) {}
  // Two calls: with a null buffer only *size is set to the bytes needed;
  // with a buffer of *size bytes the block is written. Default: fails for a
  // null size, else an empty block (size 0).
  virtual BOOL GetParams(BYTE* buffer, DWORD* size) {
    if (!size)
      return FALSE;
    *size = 0;
    return TRUE;
  }
  // Takes a block written by GetParams of the same type. Default: accepts.
  virtual BOOL SetParams(const BYTE* buffer, DWORD size) { return TRUE; }
  // Deletes the action.
  virtual void Release() { delete this; }

  DWORD TypeId() const { return m_typeId; }

 private:
  DWORD m_typeId;
};
