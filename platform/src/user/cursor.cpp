// The device's one cursor. The screen shows no pointer, so a cursor is only
// a name: LoadCursorW answers a fixed handle per system cursor, SetCursor
// records which one is current (the wait cursor while a source opens).

#include <windows.h>

#include <atomic>

namespace {

// Handles of the system cursors: their resource numbers, which no pointer
// can take.
HCURSOR SystemCursor(LPCWSTR name) { return reinterpret_cast<HCURSOR>(const_cast<LPWSTR>(name)); }

std::atomic<HCURSOR> s_current{SystemCursor(IDC_ARROW)};
std::atomic<int> s_showCount{0};

}  // namespace

// ------------------------------------------------------------ LoadCursorW
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
  if (module != nullptr || (name != IDC_ARROW && name != IDC_WAIT)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return SystemCursor(name);
}

// ------------------------------------------------------------ SetCursor
HCURSOR SetCursor(HCURSOR cursor) { return s_current.exchange(cursor); }

// ------------------------------------------------------------ GetCursor
HCURSOR GetCursor() { return s_current.load(); }

// ------------------------------------------------------------ ShowCursor
// Only counted: there is no pointer to show or hide.
int ShowCursor(BOOL show) { return show ? ++s_showCount : --s_showCount; }
