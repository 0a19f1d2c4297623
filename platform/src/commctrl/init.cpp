// Initialisation of the common controls. Their classes are registered with
// the platform's own on first use, so this only checks the record.

#include "user/ControlSupport.h"

#include <commctrl.h>

// ------------------------------------------------------------ InitCommonControlsEx
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::user::EnsureSystemClasses();
  return TRUE;
}

// ------------------------------------------------------------ InitCommonControls
void InitCommonControls() {
  platform::user::EnsureSystemClasses();
}
