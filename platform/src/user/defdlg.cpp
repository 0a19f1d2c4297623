// The dialog class and its procedure, DefDlgProcW: the dialog procedure
// sees every message first; what it leaves gets the dialog defaults.

#include "user/ControlSupport.h"
#include "user/DialogInfo.h"

namespace platform::user {

namespace {

// Messages whose answer is the dialog procedure's own result rather than
// DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

DLGPROC DialogProcOf(HWND dialog) {
  return reinterpret_cast<DLGPROC>(GetWindowLongW(dialog, DWL_DLGPROC));
}

// Calls the dialog procedure directly for a brush and falls back to the window colour when there
// is no procedure or no usable answer.
LRESULT EraseBackground(HWND dialog, HDC hdc) {
  DLGPROC procedure = DialogProcOf(dialog);
  INT_PTR brush = procedure ? procedure(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc),
                                        reinterpret_cast<LPARAM>(dialog))
                            : 0;
  RECT client;
  GetClientRect(dialog, &client);
  // A procedure may answer a plain TRUE, which is no brush; filling with it would fail, so the
  // handle's type is checked first.
  bool ownBrush = brush && GetObjectType(reinterpret_cast<HGDIOBJ>(brush)) == OBJ_BRUSH;
  FillRect(hdc, &client, ownBrush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_WINDOW));
  return 1;
}

void PaintDialog(HWND dialog) {
  PAINTSTRUCT paint;
  if (BeginPaint(dialog, &paint)) {
    if (paint.fErase)
      EraseBackground(dialog, paint.hdc);
    EndPaint(dialog, &paint);
  }
}

// A recorded id wins, even if no such control exists and the result is null. With id 0 the first
// child that reports the default look is taken.
HWND DefaultButton(HWND dialog, int defaultId) {
  if (defaultId)
    return GetDlgItem(dialog, defaultId);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
      return child;
  }
  return nullptr;
}

LRESULT GetDefaultId(HWND dialog) {
  DialogInfo info;
  GetDialogInfo(dialog, &info);
  // The id goes in the low word and DC_HASDEFID in the high word, so a caller can tell an answer
  // from 0, which means no default button.
  if (info.defaultId)
    return MAKELRESULT(info.defaultId, DC_HASDEFID);
  HWND button = DefaultButton(dialog, 0);
  return button ? MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID) : 0;
}

LRESULT SetDefaultId(HWND dialog, int id) {
  DialogInfo info;
  GetDialogInfo(dialog, &info);
  HWND previous = DefaultButton(dialog, info.defaultId);
  // The old button loses the default look before the new one is asked. If both are the same
  // button, it turns plain, then reports DLGC_UNDEFPUSHBUTTON and gets the look back; the other
  // order would leave it plain.
  if (previous && (SendMessageW(previous, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
    SendMessageW(previous, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  HWND next = GetDlgItem(dialog, id);
  if (next && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessageW(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  // Recorded even when the id names no push button, and the answer is TRUE all the same.
  info.defaultId = id;
  SetDialogInfo(dialog, info);
  return TRUE;
}

void NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND target;
  // A nonzero low word of lParam makes wParam the handle of the control to focus. Otherwise wParam
  // is a direction: nonzero goes to the previous tab stop, 0 to the next.
  if (LOWORD(lParam))
    target = reinterpret_cast<HWND>(wParam);
  else
    target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
  if (target && IsChild(dialog, target))
    FocusDialogControl(dialog, target);
}

void RememberFocus(HWND dialog) {
  HWND focus = GetFocus();
  DialogInfo info;
  if (focus && IsChild(dialog, focus) && GetDialogInfo(dialog, &info)) {
    info.lastFocus = focus;
    SetDialogInfo(dialog, info);
  }
}

void RestoreFocus(HWND dialog) {
  if (HWND target = FocusTarget(dialog))
    SetFocus(target);
}

void ForgetDialog(HWND dialog) {
  DialogInfo info;
  if (!GetDialogInfo(dialog, &info))
    return;
  // The record goes first and the local copy supplies the handles, so a second call finds nothing
  // and frees nothing twice.
  RemoveDialogInfo(dialog);
  if (info.ownsFont && info.font)
    DeleteObject(info.font);
  for (HGDIOBJ image : info.images)
    DeleteObject(image);
  // The owner may have been destroyed before the dialog, hence the IsWindow test.
  if (info.disabledOwner && IsWindow(info.disabledOwner))
    EnableWindow(info.disabledOwner, TRUE);
}

LRESULT DialogDefaults(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return EraseBackground(dialog, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: PaintDialog(dialog); return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // Closing acts like a press of the cancel button, so a disabled one blocks it. Without such
      // a button the command is still posted, with a null handle.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE)
        RememberFocus(dialog);
      else
        RestoreFocus(dialog);
      return 0;
    case WM_SETFOCUS: RestoreFocus(dialog); return 0;
    case DM_GETDEFID: return GetDefaultId(dialog);
    case DM_SETDEFID: return SetDefaultId(dialog, static_cast<int>(wParam));
    case WM_NEXTDLGCTL: NextControl(dialog, wParam, lParam); return 0;
    case WM_SETFONT: {
      DialogInfo info;
      // Setting the same font again changes nothing; deleting it first would leave the dialog with
      // a dead handle. A new font stays the sender's, so ownsFont is cleared.
      if (GetDialogInfo(dialog, &info) && info.font != reinterpret_cast<HFONT>(wParam)) {
        if (info.ownsFont && info.font)
          DeleteObject(info.font);
        info.font = reinterpret_cast<HFONT>(wParam);
        info.ownsFont = false;
        SetDialogInfo(dialog, info);
      }
      return 0;
    }
    case WM_GETFONT: {
      DialogInfo info;
      return GetDialogInfo(dialog, &info) ? reinterpret_cast<LRESULT>(info.font) : 0;
    }
    case WM_DESTROY:
      ForgetDialog(dialog);
      return DefWindowProcW(dialog, message, wParam, lParam);
    default: return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

}  // namespace

void RegisterDialogClass() {
  // DLGWINDOWEXTRA reserves the window bytes that hold DWL_MSGRESULT and DWL_DLGPROC.
  RegisterSystemClass(WC_DIALOG, DefDlgProcW, DLGWINDOWEXTRA);
}

}  // namespace platform::user

using namespace platform::user;

// ------------------------------------------------------------ DefDlgProcW
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (DLGPROC procedure = DialogProcOf(dialog)) {
    // Cleared before each call, so a procedure that handles the message without setting a result
    // answers 0 and not the value left by an earlier message.
    SetWindowLongW(dialog, DWL_MSGRESULT, 0);
    INT_PTR handled = procedure(dialog, message, wParam, lParam);
    if (handled) {
      if (AnswersDirectly(message))
        return handled;
      // The procedure may have destroyed the dialog, and then its window bytes can no longer be
      // read.
      return IsWindow(dialog) ? GetWindowLongW(dialog, DWL_MSGRESULT) : 0;
    }
    if (!IsWindow(dialog))
      return 0;
  }
  return DialogDefaults(dialog, message, wParam, lParam);
}
