// Registering the program's own control classes, counted per class.

#include "foundation/ControlClasses.h"

#include "foundation/ProgressCtrl.h"
#include "foundation/ResourceStrings.h"
#include "foundation/WebLink.h"

namespace {

// Keeps a table of window classes with a count for each, so that several users in the process can
// share one registration. RegisterControlClasses registers a class on its first request and only
// counts later ones, while UnregisterControlClasses takes one off every count and removes a class
// at zero. Calls therefore have to be paired.
struct ControlClass {
  UINT bit;
  const WCHAR* name;
  WNDPROC procedure;
  int background;  // system colour + 1 of the class brush, 0 for none
  ATOM atom;
  int registrations;
  HINSTANCE module;  // the one it was registered with
};

ControlClass s_classes[] = {
    {kWebLinkClassBit, kWebLinkClass, WebLinkProc, COLOR_STATIC + 1, 0, 0, nullptr},
    {kProgressCtrlClassBit, kProgressCtrlClass, ProgressCtrlProc, 0, 0, 0, nullptr},
};

bool Register(ControlClass* control) {
  if (control->registrations > 0) {
    ++control->registrations;
    return true;
  }
  WNDCLASSW windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = control->procedure;
  windowClass.cbWndExtra = 4;
  windowClass.hInstance = ResourceInstance;
  // The table holds the colour plus 1 so that 0 can mean no brush; GetSysColorBrush needs the
  // plain index.
  windowClass.hbrBackground = control->background ? GetSysColorBrush(control->background - 1) : nullptr;
  windowClass.lpszClassName = control->name;
  control->atom = RegisterClassW(&windowClass);
  // The count stays 0 on failure, so a later call tries again.
  if (!control->atom)
    return false;
  control->registrations = 1;
  // Unregistering needs the same module, even if ResourceInstance has changed by then.
  control->module = ResourceInstance;
  return true;
}

}  // namespace

BOOL RegisterControlClasses(UINT which) {
  BOOL registered = TRUE;
  for (ControlClass& control : s_classes) {
    // A failure doesn't stop the loop: the other classes stay registered and counted although the
    // result is FALSE.
    if ((which & control.bit) && !Register(&control))
      registered = FALSE;
  }
  return registered;
}

void UnregisterControlClasses() {
  for (ControlClass& control : s_classes) {
    // Zero is tested first, so the count can't go negative. A count of 2 drops to 1 and the class
    // stays; 1 drops to 0 and it goes.
    if (control.registrations == 0 || --control.registrations > 0)
      continue;
    UnregisterClassW(control.name, control.module);
    control.atom = 0;
  }
}
