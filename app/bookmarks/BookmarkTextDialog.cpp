/*
 * Edits one text held in m_text. The constructor fills it, OnInitDialog puts it into the edit box,
 * and OnCommand reads the box back when the dialog is accepted, so a cancelled dialog leaves the
 * initial text. The edit commands reach the box as window messages, and GetCommandState derives
 * their menu states from the box's selection and the clipboard.
 */
#include "app/bookmarks/BookmarkTextDialog.h"

#include "app/settings/SettingsStore.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "resources/resource.h"

BookmarkTextDialog::BookmarkTextDialog(HWND parent, BOOL askMode, const WCHAR* initialText)
    : Dialog(IDD_BOOKMARK_TEXT, parent), m_askMode(askMode) {
  // wcsncpy writes no closing 0 when it cuts the text; the array's last element, zeroed by its
  // initializer, ends it.
  if (initialText)
    wcsncpy(m_text, initialText, kMaxBookmarkTextChars);
}

HWND BookmarkTextDialog::Edit() const {
  return GetDlgItem(m_hwnd, IDC_BOOKMARK_TEXT_EDIT);
}

BOOL BookmarkTextDialog::OnInitDialog() {
  SetItemBold(IDC_BOOKMARK_TEXT_PROMPT);
  SetWindowTextW(Edit(), m_text);
  // The stored text holds at most this many characters; the edit box takes
  // no more, so that nothing typed is cut off silently.
  SendMessageW(Edit(), EM_LIMITTEXT, kMaxBookmarkTextChars, 0);
  InitFullScreen(IDR_MENUBAR_BOOKMARK_TEXT);
  SetForegroundWindow(m_hwnd);
  return 1;
}

BOOL BookmarkTextDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  UINT editMessage = 0;
  switch (command) {
    case IDOK:
    case kDoneCommand:
      // The count includes the closing 0, so a text at the limit set in OnInitDialog fits whole.
      GetWindowTextW(Edit(), m_text, kMaxBookmarkTextChars + 1);
      EndDialog(IDOK);
      return 1;
    case IDC_BOOKMARK_ASK_NEXT_TIME:
      // Stored at once, so the switch keeps its new value even when the dialog is then cancelled.
      TheSettings.SetDword(kSettingBMAsk, TheSettings.GetDword(kSettingBMAsk) ? 0 : 1);
      return 1;
    case IDC_EDIT_UNDO:
      editMessage = WM_UNDO;
      break;
    case IDC_EDIT_CUT:
      editMessage = WM_CUT;
      break;
    case IDC_EDIT_COPY:
      editMessage = WM_COPY;
      break;
    case IDC_EDIT_PASTE:
      editMessage = WM_PASTE;
      break;
    case IDC_EDIT_CLEAR:
      editMessage = WM_CLEAR;
      break;
    case IDC_EDIT_SELECT_ALL:
      // Needs parameters of its own, 0 and -1 for the whole text, so it does not share the post
      // below.
      PostMessageW(Edit(), EM_SETSEL, 0, -1);
      return 1;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
  PostMessageW(Edit(), editMessage, 0, 0);
  return 1;
}

BOOL BookmarkTextDialog::HasSelection() const {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Without a selection both ends are the caret position: 3 and 3 is none, 3 and 7 is four
  // characters.
  return start != end;
}

int BookmarkTextDialog::GetCommandState(UINT commandId, int*, PopupMenu*) {
  switch (commandId) {
    case IDC_BOOKMARK_ASK_NEXT_TIME:
      if (!m_askMode)
        return kCommandDelete;
      return TheSettings.GetDword(kSettingBMAsk) ? kCommandCheck : kCommandUncheck;
    case IDC_EDIT_CUT:
    case IDC_EDIT_COPY:
      return HasSelection() ? kCommandEnable : kCommandGray;
    case IDC_EDIT_PASTE:
      return IsClipboardFormatAvailable(CF_UNICODETEXT) ? kCommandEnable : kCommandGray;
    default:
      return kCommandStateUnchanged;
  }
}

// A prompt above a one-line box, as every text is asked for: the text is
// one line (its line breaks show as blanks in the manager).
void BookmarkTextDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int width = client.right - 2 * margin;
  const int labelHeight = LayoutScale::ScaleY(kLabelUnits);
  MoveWindow(Item(IDC_BOOKMARK_TEXT_PROMPT), margin, margin, width, labelHeight, TRUE);
  // With a scaled margin of 8, label of 20 and gap of 4, the box starts at 32.
  const int editTop = margin + labelHeight + LayoutScale::ScaleY(kLabelGapUnits);
  MoveWindow(Edit(), margin, editTop, width, LayoutScale::ScaleY(kListUnits), TRUE);
}
