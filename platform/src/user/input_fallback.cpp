// Key state and hot keys for the dialogs and soft-key bars until the input
// code provides them; its definitions replace these weak ones: no key is
// held and no hot key is taken.
// FIXME: remove once the input code's key state and hot keys are merged.

#include <windows.h>

__attribute__((weak)) SHORT GetKeyState(int) {
  return 0;
}

__attribute__((weak)) BOOL RegisterHotKey(HWND, int, UINT, UINT) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

__attribute__((weak)) BOOL UnregisterHotKey(HWND, int) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
