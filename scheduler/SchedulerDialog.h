// SchedulerDialog: the "Scheduler" list of events (dialog 501), run
// modally by ScheduleManager::ShowScheduler. It changes the event list
// directly; whether the changes are saved is the manager's decision.
#pragma once

#include "scheduler/ScheduleEventList.h"

#include <windows.h>

class SchedulerDialog {
 public:
  // Results of DoModal.
  static constexpr int kDone = 1;
  static constexpr int kBack = 2;

  SchedulerDialog(HWND parent, ScheduleEventList* list) : m_parent(parent), m_list(list) {}

  int DoModal();

 private:
  HWND m_parent;
  ScheduleEventList* m_list;
};
