// The default window procedure.

#include "gdi/WindowFrame.h"
#include "user/ControlSupport.h"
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

// WM_SETICON answers the icon it replaces; any kind but ICON_SMALL is the
// big one.
LRESULT ExchangeIcon(HWND window, WPARAM kind, HICON icon, bool set) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found)
    return 0;
  HICON& slot = found->icons[kind == ICON_SMALL ? ICON_SMALL : ICON_BIG];
  HICON previous = slot;
  if (set)
    slot = icon;
  return reinterpret_cast<LRESULT>(previous);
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

// The class's background brush; a system colour index + 1 stands for that
// colour's brush, as in the class record.
HBRUSH BackgroundBrushOf(HWND window) {
  HBRUSH brush;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found)
      return nullptr;
    brush = found->windowClass->info.hbrBackground;
  }
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= COLOR_GRADIENTINACTIVECAPTION + 1)
    return GetSysColorBrush(static_cast<int>(value - 1));
  return brush;
}

LRESULT EraseBackground(HWND window, HDC dc) {
  HBRUSH brush = BackgroundBrushOf(window);
  if (!brush)
    return 0;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, brush);  // the DC's clip keeps it to the update area
  return 1;
}

LRESULT PaintNothing(HWND window) {
  PAINTSTRUCT paint;
  if (BeginPaint(window, &paint))
    EndPaint(window, &paint);
  return 0;
}

// Colours of a control that its parent leaves to the default: text and
// background of the kind of control, and the brush to fill it with.
LRESULT ControlColors(UINT message, HDC dc) {
  int text = COLOR_WINDOWTEXT;
  int background = COLOR_WINDOW;
  switch (message) {
    case WM_CTLCOLORSTATIC:
      text = COLOR_STATICTEXT;
      background = COLOR_STATIC;
      break;
    case WM_CTLCOLORBTN:
      text = COLOR_BTNTEXT;
      background = COLOR_BTNFACE;
      break;
    case WM_CTLCOLORSCROLLBAR:
      background = COLOR_SCROLLBAR;
      break;
    default:  // edit, list box, dialog, message box
      break;
  }
  SetTextColor(dc, GetSysColor(text));
  SetBkColor(dc, GetSysColor(background));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

// A child asks its parent first, so a parent can keep a click from
// activating.
LRESULT MouseActivate(HWND window, WPARAM wParam, LPARAM lParam) {
  if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
    if (LRESULT parentAnswer = SendMessageW(GetParent(window), WM_MOUSEACTIVATE, wParam, lParam))
      return parentAnswer;
  }
  return MA_ACTIVATE;
}

}  // namespace

// ---- DefWindowProcW ----
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT: {
      const LRESULT set = SetText(window, reinterpret_cast<LPCWSTR>(lParam));
      if ((GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
        gdi::DrawWindowFrame(window);
      return set;
    }
    case WM_GETTEXT:
      return GetText(window, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return TextLength(window);
    case WM_SETICON:
      return ExchangeIcon(window, wParam, reinterpret_cast<HICON>(lParam), true);
    case WM_GETICON:
      return ExchangeIcon(window, wParam, nullptr, false);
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
      return MouseActivate(window, wParam, lParam);
    case WM_CANCELMODE: {
      // The holder of the stylus, this window or one inside it, lets go
      // (WM_CAPTURECHANGED tells it).
      const HWND holder = GetCapture();
      if (holder && (holder == window || IsChild(window, holder)))
        ReleaseCapture();
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        TrackScrollBarPress(window, wParam, PointOf(lParam));
      return 0;
    case WM_PAINT:
      return PaintNothing(window);
    case WM_ERASEBKGND:
      return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return ControlColors(message, reinterpret_cast<HDC>(wParam));
    default:
      return 0;
  }
}
