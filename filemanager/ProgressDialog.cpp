// The progress window.

#include "filemanager/ProgressMsg.h"

// FIXME: the window comes with the dialog framework; until then operations
// run without one.
HWND CreateProgressWindow(const ProgressParams*) {
  return nullptr;
}

HWND CreateProgressWindowWithFileBar(const ProgressParams*) {
  return nullptr;
}
