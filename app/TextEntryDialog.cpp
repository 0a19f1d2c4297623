/*
 * Keeps the text in m_text from the constructor to GetText: OnInitDialog shows it, OnCommand reads
 * the field back on Done and sets m_done, and GetText answers only once that is set. Title and
 * prompt are duplicated, so the caller's strings may go away before the dialog opens.
 */
#include "app/TextEntryDialog.h"

#include <cwchar>
#include <new>

#include "foundation/LayoutScale.h"
#include "resources/resource.h"

namespace {

WCHAR* Duplicate(const WCHAR* text) {
  // Null comes back both for a null text and when memory runs out; OnInitDialog then leaves that
  // control's text alone.
  if (!text)
    return nullptr;
  const size_t length = wcslen(text);
  WCHAR* copy = new (std::nothrow) WCHAR[length + 1];
  if (copy)
    wcscpy(copy, text);
  return copy;
}

constexpr int kMargin = 7;
constexpr int kPromptHeight = 18;
constexpr int kGap = 3;
constexpr int kEditHeight = 25;

}  // namespace

TextEntryDialog::TextEntryDialog(HWND parent, const WCHAR* title, const WCHAR* prompt, const WCHAR* initialText)
    : Dialog(IDD_TEXT_ENTRY, parent), m_title(Duplicate(title)), m_prompt(Duplicate(prompt)) {
  // m_text starts zeroed and its last element is not written here, so a text cut at 259 characters
  // still ends in 0.
  if (initialText)
    wcsncpy(m_text, initialText, MAX_PATH - 1);
}

TextEntryDialog::~TextEntryDialog() {
  delete[] m_title;
  delete[] m_prompt;
}

BOOL TextEntryDialog::OnInitDialog() {
  if (m_title)
    SetWindowTextW(m_hwnd, m_title);
  if (m_prompt)
    SetWindowTextW(Item(IDC_TEXT_ENTRY_PROMPT), m_prompt);
  SetItemBold(IDC_TEXT_ENTRY_PROMPT);
  // The limit does not count the 0: 259 typed characters and their 0 just fill m_text.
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
    // The field is read before the base class gets the command, while the control still exists.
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
  const int margin = LayoutScale::ScaleY(kMargin);
  const int width = client.right - 2 * margin;
  MoveWindow(Item(IDC_TEXT_ENTRY_PROMPT), margin, margin, width, LayoutScale::ScaleY(kPromptHeight), TRUE);
  // In unscaled units the edit field starts at 7 + 18 + 3 = 28. Each part is scaled by itself, so
  // the sum matches the prompt's rounded height.
  const int y = margin + LayoutScale::ScaleY(kPromptHeight) + LayoutScale::ScaleY(kGap);
  MoveWindow(Item(IDC_TEXT_ENTRY_EDIT), margin, y, width, LayoutScale::ScaleY(kEditHeight), TRUE);
}
