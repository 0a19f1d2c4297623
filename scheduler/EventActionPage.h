// EventActionPage: the editor's "Event" page: the event's name, its action
// (a one-row list of the registered action types with a spinner) and
// "Disable this event". It owns the action of the chosen type, whose
// properties dialog it opens and whose parameters it stores into the event.
// Ends with kEventNext (to the Time page), IDOK (validate now) or IDCANCEL.
#pragma once

#include "scheduler/EventAction.h"
#include "scheduler/EventPage.h"

constexpr int kEventNext = 24046;

class EventActionPage final : public EventPage {
 public:
  EventActionPage(HWND parent, ScheduleEventList* list, ScheduleEvent* event, BOOL isNew, DWORD errorId);
  ~EventActionPage() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  int GetCommandState(UINT commandId, int* position, PopupMenu* menu) override;
  void Layout() override;

  // The default name of a new event of a type: its display name, or the
  // display name followed by the first number from 1 on that no event of
  // list uses. out holds ScheduleEvent::kMaxNameChars + 1 characters.
  static void DefaultName(const ScheduleEventList& list, const WCHAR* displayName, WCHAR* out);

 protected:
  bool OwnsError(DWORD errorId) const override;
  void FocusFor(DWORD errorId) override;

 private:
  // Selects the row of typeId (the first row when there is none); true when
  // the type was found.
  bool SelectType(DWORD typeId);
  // Replaces the action by a new one of the selected row's type and puts
  // the type's default name into the name field.
  void ChooseSelectedType();
  void ReleaseAction();
  // Copies the page into the event.
  void Store();

  EventAction* m_action = nullptr;
  bool m_hasProperties = false;
};
