// Tap-and-hold: the stylus stays down, near where it went down, for the
// hold time. Nothing is drawn while it waits.

#include <aygshell.h>

#include <cstdlib>

namespace {

constexpr DWORD kHoldMs = 500;
constexpr DWORD kLongHoldMs = 1000;

DWORD NowMs() {
  return GetTickCount();
}

// Whether a stylus message ends the wait: a release, another button, or a
// move farther than the tolerance from the point of the stylus-down.
bool EndsGesture(const MSG& msg, HWND client, POINT down) {
  if (msg.message != WM_MOUSEMOVE)
    return true;
  POINT point{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
  if (msg.hwnd && msg.hwnd != client)
    MapWindowPoints(msg.hwnd, client, &point, 1);
  int tolerance = GetSystemMetrics(SM_CXDOUBLECLK);
  return std::abs(point.x - down.x) > tolerance || std::abs(point.y - down.y) > tolerance;
}

void NotifyParent(const SHRGINFO& info) {
  HWND parent = GetParent(info.hwndClient);
  if (!parent)
    return;
  NMRGINFO notice = {};
  notice.hdr.hwndFrom = info.hwndClient;
  notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(info.hwndClient));
  notice.hdr.code = static_cast<UINT>(GN_CONTEXTMENU);
  notice.ptAction = info.ptDown;
  ClientToScreen(info.hwndClient, &notice.ptAction);
  SendMessageW(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

}  // namespace

// ------------------------------------------------------------ SHRecognizeGesture
DWORD SHRecognizeGesture(SHRGINFO* info) {
  if (!info || info->cbSize < sizeof(SHRGINFO) || !IsWindow(info->hwndClient)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD hold = (info->dwFlags & SHRG_LONGDELAY) ? kLongHoldMs : kHoldMs;
  DWORD start = NowMs();
  for (;;) {
    MSG msg;
    // Moves within the tolerance are used up; anything else stays queued
    // for the caller.
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
      if (EndsGesture(msg, info->hwndClient, info->ptDown))
        return 0;
      PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
    }
    DWORD waited = NowMs() - start;
    if (waited >= hold)
      break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, hold - waited, QS_MOUSE | QS_SENDMESSAGE);
  }
  if (info->dwFlags & SHRG_NOTIFYPARENT)
    NotifyParent(*info);
  return GN_CONTEXTMENU;
}
