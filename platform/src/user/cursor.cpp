// The cursor. The device's screen has a stylus and no pointer, so the
// cursor is a state that programs set (the wait cursor while they work) and
// read back; it is not drawn. Any thread may set it.

#include "user/ControlSupport.h"

#include <atomic>

namespace {

std::atomic<HCURSOR> g_cursor{nullptr};
std::atomic<int> g_showCount{0};

// The system's cursors are shared icons of the system's own set, so their
// handles are valid icons too.
HCURSOR SystemCursor(LPCWSTR name) {
  if (name == IDC_ARROW)
    return LoadIconW(nullptr, IDI_APPLICATION);
  if (name == IDC_WAIT)
    return LoadIconW(nullptr, IDI_ASTERISK);
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------ LoadCursorW
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
  HCURSOR cursor = module ? nullptr : SystemCursor(name);
  if (!cursor)
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return cursor;
}

// ------------------------------------------------------------ SetCursor
HCURSOR SetCursor(HCURSOR cursor) {
  return g_cursor.exchange(cursor);
}

// ------------------------------------------------------------ GetCursor
HCURSOR GetCursor() {
  return g_cursor.load();
}

// ------------------------------------------------------------ ShowCursor
int ShowCursor(BOOL show) {
  return show ? ++g_showCount : --g_showCount;
}
