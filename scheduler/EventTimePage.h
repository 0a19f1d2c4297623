// EventTimePage: the editor's "Time" page: start date and time, the length
// (for action types that have one) and the days a repeating event repeats
// on, in the locale's week order. A repeating event has no date: the date
// picker hides while any day is ticked. Ends with kEventBack (to the Event
// page, dropping what was changed here), IDOK (stored) or IDCANCEL.
#pragma once

#include "scheduler/EventPage.h"

constexpr int kEventBack = 24051;

class EventTimePage final : public EventPage {
 public:
  EventTimePage(HWND parent, ScheduleEventList* list, ScheduleEvent* event, BOOL isNew, DWORD errorId);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 protected:
  bool OwnsError(DWORD errorId) const override;
  void FocusFor(DWORD errorId) override;

 private:
  void ShowStart();
  void ShowLength();
  void ShowDays();
  void UpdateDateVisibility();
  bool AnyDayTicked() const;
  // Copies the page into the event (nothing for an unregistered type).
  void Store();

  const EventActionType* m_type = nullptr;  // the event's type, or null
  int m_firstDay = -1;                      // the locale's week start, or -1
};
