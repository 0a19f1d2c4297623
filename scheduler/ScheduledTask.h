// ScheduledTask: what the scheduler hands out for a due event: the event's
// length and a ready-configured action, which the task owns.
#pragma once

#include "scheduler/EventAction.h"

#include <windows.h>

class ScheduledTask {
 public:
  explicit ScheduledTask(DWORD lengthSeconds) : lengthSeconds(lengthSeconds), action(nullptr) {}
  // Releases the action.
  virtual ~ScheduledTask();
  ScheduledTask(const ScheduledTask&) = delete;
  ScheduledTask& operator=(const ScheduledTask&) = delete;

  // Deletes the task (and so its action).
  void Release() { delete this; }

  DWORD lengthSeconds;
  EventAction* action;
};
