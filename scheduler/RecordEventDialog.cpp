/*
 * Shows the three after-recording choices as a list box one row high, with an up-down control
 * beside it. The row index doubles as the AfterRecording value, both when the initial row is
 * selected and when Done reads the choice back, so the two orders must match.
 */
#include "scheduler/RecordEventDialog.h"

#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"

#include <commctrl.h>
#include "resources/resource.h"
#include "scheduler/EventDialogLayout.h"

namespace {

// The rows in the order of AfterRecording.
const UINT kRowTexts[] = {IDS_AFTER_REC_NOTHING, IDS_AFTER_REC_EXIT, IDS_AFTER_REC_EXIT_POWER_OFF};
constexpr DWORD kSpinnerStyle = UDS_ALIGNRIGHT | UDS_EXPANDABLE;
constexpr int kGap = 7;
constexpr int kSpinnerRoom = 30;

}  // namespace

RecordEventDialog::RecordEventDialog(HWND parent, AfterRecording initial)
    : Dialog(IDD_RECORD_EVENT, parent), m_choice(initial), m_spinner(nullptr) {
  ScrollWhenTooHigh();
}

BOOL RecordEventDialog::OnInitDialog() {
  InitFullScreen(IDR_MENUBAR_DONE_CANCEL);
  SetItemBold(IDC_EVENT_ACTION_LABEL);
  HWND list = GetDlgItem(m_hwnd, IDC_RECORD_EVENT_AFTER);
  for (UINT text : kRowTexts) {
    WCHAR row[MAX_PATH];
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(text, row, MAX_PATH)));
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(m_choice), 0);
  // Buddying narrows the list by the spinner's width; Layout gives the
  // list its width back and the spinner the room beside it.
  m_spinner = CreateUpDown(list, IDC_RECORD_EVENT_AFTER_SPIN, kSpinnerStyle);
  // Needs the spinner to exist already: without it Layout sizes the list and returns early.
  Layout();
  return Dialog::OnInitDialog();
}

// The spinner fills the room on the list's right; one row fills the list.
void RecordEventDialog::Layout() {
  Dialog::Layout();
  LayOutLabelAndField(m_hwnd, IDC_EVENT_ACTION_LABEL, IDC_RECORD_EVENT_AFTER, kGap, kSpinnerRoom);
  HWND list = GetDlgItem(m_hwnd, IDC_RECORD_EVENT_AFTER);
  if (!list)
    return;
  RECT box;
  GetClientRect(list, &box);
  // A row as high as the client area shows one choice at a time; the minimum of 1 covers a list
  // squeezed to no height.
  SendMessageW(list, LB_SETITEMHEIGHT, 0, box.bottom > 0 ? box.bottom : 1);
  if (!m_spinner)
    return;
  GetWindowRect(list, &box);
  // GetWindowRect gives screen coordinates, while SetWindowPos places a child relative to its
  // parent's client area. The rectangle is converted as two points.
  MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&box), 2);
  SetWindowPos(m_spinner, nullptr, box.right, box.top, LayoutScale::ScaleX(kSpinnerRoom), box.bottom - box.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL RecordEventDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  if (command == IDOK || command == kDoneCommand) {
    const LRESULT row = SendDlgItemMessageW(m_hwnd, IDC_RECORD_EVENT_AFTER, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL returns -1 when no row is selected; the initial choice then stands.
    if (row >= 0 && row < static_cast<LRESULT>(sizeof kRowTexts / sizeof kRowTexts[0]))
      m_choice = static_cast<AfterRecording>(row);
    EndDialog(IDOK);
    return 1;
  }
  return Dialog::OnCommand(wParam, lParam);
}
