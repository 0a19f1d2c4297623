// Initialisation of the common controls. Their classes are registered with
// the platform's own on first use, so this only checks the record.

#include "commctrl/DateTimePicker.h"
#include "commctrl/ListView.h"
#include "commctrl/TreeView.h"

#include <commctrl.h>

namespace platform::user {

void RegisterCommonControlClasses() {
  RegisterSystemClass(WC_LISTVIEWW, commctrl::ControlProc<commctrl::ListView>);
  RegisterSystemClass(WC_TREEVIEWW, commctrl::ControlProc<commctrl::TreeView>);
  RegisterSystemClass(DATETIMEPICK_CLASSW, commctrl::ControlProc<commctrl::DateTimePicker>);
}

}  // namespace platform::user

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
