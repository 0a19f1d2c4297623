// The choice dialog.

#include "foundation/ChoiceDialog.h"

ChoiceDialog::ChoiceDialog(UINT resId, HWND parent, HINSTANCE module) : Dialog(resId, parent, module) {}

BOOL ChoiceDialog::OnInitDialog() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  m_list.Create(u"static", WS_CHILD | WS_VISIBLE | WS_TABSTOP, &client, m_resInstance, m_hwnd, 0);
  return 1;
}

void ChoiceDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  // The layout can be asked for before OnInitDialog has created the list, hence the check.
  if (m_list.Handle())
    MoveWindow(m_list.Handle(), 0, 0, client.right, client.bottom, TRUE);
  Dialog::Layout();
}

void ChoiceDialog::OnItemChosen(int) {}

LRESULT ChoiceDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_HOTKEY carries the modifiers in the low word of lParam and the key in the high word. Back
  // acts on its release only, and the list receives it as a backspace character.
  if (message == WM_HOTKEY && HIWORD(lParam) == VK_TBACK && (LOWORD(lParam) & MOD_KEYUP)) {
    PostMessageW(m_list.Handle(), WM_CHAR, VK_BACK, 0);
    return 1;
  }
  if (message == kChoiceMessage) {
    OnItemChosen(static_cast<int>(wParam));
    return 1;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}
