// Keyboard navigation in dialogs: IsDialogMessageW and the tab and group
// order of controls.
//
// Controls are visited in the order they were created (the dialog's child
// list). A control takes part in Tab order with WS_TABSTOP; a group runs
// from a control with WS_GROUP to the next one. Hidden and disabled
// controls are skipped, and arrows skip controls that answer DLGC_STATIC.

#include "user/ControlSupport.h"
#include "user/DialogInfo.h"

#include <vector>

namespace platform::user {

namespace {

std::vector<HWND> ControlsOf(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    controls.push_back(child);
  return controls;
}

bool IsReachable(HWND control) {
  LONG_PTR style = GetWindowLongW(control, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool HasStyle(HWND control, LONG_PTR bits) {
  return (GetWindowLongW(control, GWL_STYLE) & bits) != 0;
}

UINT DialogCodeOf(HWND control, MSG* msg) {
  return static_cast<UINT>(SendMessageW(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// The controls of control's group, in order.
std::vector<HWND> GroupOf(HWND dialog, HWND control) {
  std::vector<HWND> controls = ControlsOf(dialog);
  size_t at = 0;
  while (at < controls.size() && controls[at] != control)
    ++at;
  if (at == controls.size())
    return controls;
  size_t first = at;
  while (first > 0 && !HasStyle(controls[first], WS_GROUP))
    --first;
  size_t end = at + 1;
  while (end < controls.size() && !HasStyle(controls[end], WS_GROUP))
    ++end;
  return std::vector<HWND>(controls.begin() + static_cast<ptrdiff_t>(first),
                           controls.begin() + static_cast<ptrdiff_t>(end));
}

// The next control of a cyclic list after `from` (or the first one when
// `from` is not in it) that passes `accept`; null when none does.
template <typename Accept>
HWND NextInCycle(const std::vector<HWND>& controls, HWND from, bool backwards, Accept accept) {
  size_t count = controls.size();
  if (count == 0)
    return nullptr;
  size_t start = count;
  for (size_t i = 0; i < count; ++i) {
    if (controls[i] == from)
      start = i;
  }
  for (size_t step = 1; step <= count; ++step) {
    size_t index;
    if (start == count)
      index = backwards ? count - step : step - 1;
    else
      index = backwards ? (start + count - step) % count : (start + step) % count;
    if (accept(controls[index]))
      return controls[index];
  }
  return nullptr;
}

HWND FocusedControl(HWND dialog, HWND fallback) {
  HWND focus = GetFocus();
  return (focus && IsChild(dialog, focus)) ? focus : fallback;
}

void PressCommand(HWND dialog, int id, HWND button) {
  if (button && !IsWindowEnabled(button))
    return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void PressEnter(HWND dialog, HWND focus, UINT focusCode) {
  if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    PressCommand(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  LRESULT defaultId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
  PressCommand(dialog, id, GetDlgItem(dialog, id));
}

void MoveInGroup(HWND dialog, HWND focus, bool backwards) {
  HWND next = GetNextDlgGroupItem(dialog, focus, backwards);
  if (!next || next == focus)
    return;
  FocusDialogControl(dialog, next);
  UINT code = DialogCodeOf(next, nullptr);
  if ((code & DLGC_RADIOBUTTON) && (GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
    SendMessageW(next, BM_CLICK, 0, 0);
}

// A key-down the dialog manager acts on; false leaves it to the control.
bool HandleKey(HWND dialog, MSG* msg) {
  HWND focus = FocusedControl(dialog, msg->hwnd == dialog ? nullptr : msg->hwnd);
  UINT code = focus ? DialogCodeOf(focus, msg) : 0;
  if (code & DLGC_WANTMESSAGE)
    return false;
  switch (msg->wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB)
        return false;
      if (HWND next = GetNextDlgTabItem(dialog, focus, KeyIsDown(VK_SHIFT)))
        FocusDialogControl(dialog, next);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS)
        return false;
      MoveInGroup(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
      return true;
    case VK_RETURN:
      PressEnter(dialog, focus, code);
      return true;
    case VK_ESCAPE:
      PressCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
      return true;
    default:
      return false;
  }
}

// Characters of the keys the dialog manager acts on never reach a control
// that does not ask for characters.
bool SwallowCharacter(HWND dialog, MSG* msg) {
  WPARAM character = msg->wParam;
  if (character != u'\t' && character != u'\r' && character != 27)
    return false;
  HWND focus = FocusedControl(dialog, msg->hwnd);
  UINT code = focus ? DialogCodeOf(focus, msg) : 0;
  return !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) || (character == u'\t' && !(code & DLGC_WANTTAB));
}

}  // namespace

void FocusDialogControl(HWND dialog, HWND control) {
  if (!control)
    return;
  SetFocus(control);
  if (DialogCodeOf(control, nullptr) & DLGC_HASSETSEL)
    SendMessageW(control, EM_SETSEL, 0, -1);
  DialogInfo info;
  if (GetDialogInfo(dialog, &info)) {
    info.lastFocus = control;
    SetDialogInfo(dialog, info);
  }
}

HWND FocusTarget(HWND dialog) {
  DialogInfo info;
  if (GetDialogInfo(dialog, &info) && info.lastFocus && IsChild(dialog, info.lastFocus) &&
      IsReachable(info.lastFocus))
    return info.lastFocus;
  return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

}  // namespace platform::user

using namespace platform::user;

// ------------------------------------------------------------ GetNextDlgTabItem
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return NextInCycle(ControlsOf(dialog), control, previous != FALSE,
                     [](HWND each) { return IsReachable(each) && HasStyle(each, WS_TABSTOP); });
}

// ------------------------------------------------------------ GetNextDlgGroupItem
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> group = control ? GroupOf(dialog, control) : ControlsOf(dialog);
  return NextInCycle(group, control, previous != FALSE, [](HWND each) {
    return IsReachable(each) && !(DialogCodeOf(each, nullptr) & DLGC_STATIC);
  });
}

// ------------------------------------------------------------ IsDialogMessageW
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !IsWindow(dialog) || !msg->hwnd ||
      (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
    return FALSE;
  if (msg->message == WM_KEYDOWN && HandleKey(dialog, msg))
    return TRUE;
  if (msg->message == WM_CHAR && SwallowCharacter(dialog, msg))
    return TRUE;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}
