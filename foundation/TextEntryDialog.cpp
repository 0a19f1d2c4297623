/*
 * Asks for one line of text in a full-screen dialog. The constructor copies the caller's strings
 * into members, OnInitDialog puts them into the controls, and OnCommand reads the edit control
 * back when the user confirms. GetText works from that member copy, so it does not need the window
 * any more.
 */
#include "foundation/TextEntryDialog.h"

#include <cwchar>

#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "resources/resource.h"

namespace {

// Copies at most 259 characters; the members start zeroed, so the last one stays the terminator.
// Null leaves the buffer empty.
void CopyInto(WCHAR* buffer, const WCHAR* text) {
  if (text)
    wcsncpy(buffer, text, MAX_PATH - 1);
}

}  // namespace

TextEntryDialog::TextEntryDialog(HWND parent, const WCHAR* title, const WCHAR* prompt, const WCHAR* initialText)
    : Dialog(IDD_TEXT_ENTRY, parent) {
  ScrollWhenTooHigh();
  CopyInto(m_title, title);
  CopyInto(m_prompt, prompt);
  CopyInto(m_text, initialText);
}

BOOL TextEntryDialog::OnInitDialog() {
  if (m_title[0])
    SetWindowTextW(m_hwnd, m_title);
  if (m_prompt[0])
    SetWindowTextW(Item(IDC_TEXT_ENTRY_PROMPT), m_prompt);
  SetItemBold(IDC_TEXT_ENTRY_PROMPT);
  // 259 characters and the terminator fill m_text exactly, so the read in OnCommand cuts nothing.
  SendMessageW(Item(IDC_TEXT_ENTRY_EDIT), EM_LIMITTEXT, MAX_PATH - 1, 0);
  SetWindowTextW(Item(IDC_TEXT_ENTRY_EDIT), m_text);
  // Typing replaces the whole text.
  PostMessageW(Item(IDC_TEXT_ENTRY_EDIT), EM_SETSEL, 0, -1);
  InitFullScreen(IDR_MENUBAR_DONE_CANCEL);
  SetForegroundWindow(m_hwnd);
  return 1;
}

BOOL TextEntryDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  if (command == IDOK || command == kDoneCommand) {
    // Read before the base class handles the command, while the edit control still exists.
    GetWindowTextW(Item(IDC_TEXT_ENTRY_EDIT), m_text, MAX_PATH);
    m_done = TRUE;
  }
  return Dialog::OnCommand(wParam, lParam);
}

BOOL TextEntryDialog::GetText(WCHAR* buffer) const {
  if (!m_done || !buffer)
    return FALSE;
  wcscpy(buffer, m_text);
  return TRUE;
}

void TextEntryDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int width = client.right - 2 * margin;
  MoveWindow(Item(IDC_TEXT_ENTRY_PROMPT), margin, margin, width, LayoutScale::ScaleY(kLabelUnits), TRUE);
  const int y = margin + LayoutScale::ScaleY(kLabelUnits) + LayoutScale::ScaleY(kLabelGapUnits);
  MoveWindow(Item(IDC_TEXT_ENTRY_EDIT), margin, y, width, LayoutScale::ScaleY(kListUnits), TRUE);
}
