// EventActionType: one kind of event action (Record 1218, Play 1219): its
// id, the names shown for it, whether its events have a length and its
// actions properties, and the function that makes an action with default
// settings. The action implementations keep one static descriptor each; the
// event list keeps copies that share the descriptor's texts.
#pragma once

#include "scheduler/EventAction.h"

#include <windows.h>

// Makes a new action with default settings into *action; FALSE on failure.
typedef BOOL (*EventActionFactory)(EventAction** action);

class EventActionType {
 public:
  // A descriptor whose texts stay the caller's (static texts).
  EventActionType(DWORD typeId, const WCHAR* displayName, const WCHAR* description, BOOL hasLength, BOOL hasProperties,
                  EventActionFactory create);
  // A copy that owns copies of the texts; a text that could not be copied
  // is null.
  EventActionType(const EventActionType& other);
  EventActionType& operator=(const EventActionType&) = delete;
  virtual ~EventActionType();

  BYTE ownsStrings;
  DWORD typeId;              // unique, non-zero
  const WCHAR* displayName;  // the action list's text and the default event name
  const WCHAR* description;  // may be null
  BYTE hasLength;            // events of this type have a positive length
  BYTE hasProperties;        // the Properties command is offered
  EventActionFactory create;
};
