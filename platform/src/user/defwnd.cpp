// The default window procedure.

#include "user/user_private.h"

#include <algorithm>

using namespace platform::user;

namespace {

LRESULT SetText(HWND window, LPCWSTR text) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found)
    return FALSE;
  found->text = ToName(text);
  return TRUE;
}

// wParam is the buffer's size in characters, NUL included; the result is
// the number of characters copied without the NUL.
LRESULT GetText(HWND window, WPARAM bufferSize, LPWSTR buffer) {
  if (!buffer || bufferSize == 0)
    return 0;
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found)
    return 0;
  size_t count = std::min<size_t>(found->text.size(), bufferSize - 1);
  std::copy(found->text.begin(), found->text.begin() + count, buffer);
  buffer[count] = 0;
  return static_cast<LRESULT>(count);
}

LRESULT TextLength(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  return found ? static_cast<LRESULT>(found->text.size()) : 0;
}

// WM_WINDOWPOSCHANGED becomes WM_MOVE and WM_SIZE when the client area moved
// or changed its size.
void ReportPlacement(HWND window, const WINDOWPOS* position) {
  if (!position)
    return;
  if (!(position->flags & SWP_NOCLIENTMOVE)) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)
      ScreenToClient(GetParent(window), &origin);
    SendMessageW(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  }
  if (!(position->flags & SWP_NOCLIENTSIZE)) {
    RECT client;
    GetClientRect(window, &client);
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  }
}

}  // namespace

// ---- DefWindowProcW ----
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      return SetText(window, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetText(window, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return TextLength(window);
    case WM_WINDOWPOSCHANGED:
      ReportPlacement(window, reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
        SetFocus(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE)
        SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    default:
      return 0;
  }
}
