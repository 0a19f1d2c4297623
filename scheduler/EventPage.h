// EventPage: what the event editor's two pages share. Each page shows the
// validation errors that concern its fields (a message box, then the focus
// on the field): the error it was opened with, once it is on the screen,
// and any error sent to it as kShowEventError.
#pragma once

#include "foundation/Dialog.h"
#include "scheduler/ScheduleEvent.h"
#include "scheduler/ScheduleEventList.h"

#include <windows.h>

// wParam: a message id; the answer is 1 when the page showed it.
constexpr UINT kShowEventError = WM_USER + 1;

class EventPage : public Dialog {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // list and event (the editor's working copy) must outlive the page.
  EventPage(UINT resId, HWND parent, ScheduleEventList* list, ScheduleEvent* event, BOOL isNew, DWORD errorId);

  // Whether the error concerns a field of this page.
  virtual bool OwnsError(DWORD errorId) const = 0;
  // Puts the focus where the error can be mended.
  virtual void FocusFor(DWORD errorId) = 0;

  // Shows the pending error once the page runs its loop; call at the end
  // of OnInitDialog.
  void ShowPendingError();
  // The bold labels and the soft-key bar.
  void InitPage(const int* boldLabels, UINT menuBarId);

  // One control of a page laid out from the top: its height and the gap
  // after it, in layout units (LayoutScale::ScaleY).
  struct Row {
    int itemId;
    int height;
    int gapAfter;
  };
  // Places the rows full width within the margins, from the top down; the
  // row of narrowItem leaves rightSpare pixels at its right. Rows taller
  // than the page scroll (a vertical scroll bar appears); a hidden row
  // takes no room.
  void PlaceRows(const Row* rows, int count, int narrowItem, int rightSpare);

  ScheduleEventList* m_list;
  ScheduleEvent* m_event;
  BYTE m_isNew;

 private:
  BOOL ShowError(DWORD errorId);
  void Scroll(WPARAM request);

  DWORD m_errorId;
  int m_scrollTop = 0;  // pixels of the rows above the page's top
};

