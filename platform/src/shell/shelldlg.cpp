// Full-screen dialogs and the Back key.

#include <aygshell.h>

// ------------------------------------------------------------ SHInitDialog
BOOL SHInitDialog(PSHINITDLGINFO info) {
  if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)))
    return TRUE;
  int height = GetSystemMetrics(SM_CYSCREEN);
  if (!(info->dwFlags & SHIDIF_FULLSCREENNOMENUBAR))
    height -= GetSystemMetrics(SM_CYMENU);
  return SetWindowPos(info->hDlg, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), height,
                      SWP_NOZORDER | SWP_NOACTIVATE);
}

// ------------------------------------------------------------ SHSendBackToFocusWindow
void SHSendBackToFocusWindow(UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_HOTKEY || !(LOWORD(lParam) & MOD_KEYUP))
    return;
  HWND focus = GetFocus();
  if (!focus)
    return;
  // Back deletes one character, also from a selected text (the whole text
  // is selected when a field is entered): the selection gives way to the
  // caret at its end first.
  WCHAR className[8] = {};
  if (GetClassNameW(focus, className, 8) && lstrcmpiW(className, u"Edit") == 0) {
    DWORD end = 0;
    SendMessageW(focus, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
    SendMessageW(focus, EM_SETSEL, end, end);
  }
  SendMessageW(focus, WM_KEYDOWN, VK_BACK, 1);
  SendMessageW(focus, WM_CHAR, 8, 1);
  SendMessageW(focus, WM_KEYUP, VK_BACK, static_cast<LPARAM>(0xC0000001u));
}
