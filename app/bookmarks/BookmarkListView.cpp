/*
 * Erases only the area that no row covers: WindowProc takes over WM_ERASEBKGND and EraseBelowRows
 * fills from the last row's bottom edge downward.
 */
#include "app/bookmarks/BookmarkListView.h"

#include <commctrl.h>

LRESULT BookmarkListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    EraseBelowRows(reinterpret_cast<HDC>(wParam));
    return 1;
  }
  return ListViewEx::WindowProc(message, wParam, lParam);
}

// The rows paint themselves; only the space after the last one is left.
void BookmarkListView::EraseBelowRows(HDC dc) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int count = static_cast<int>(SendMessageW(m_hwnd, LVM_GETITEMCOUNT, 0, 0));
  if (count > 0) {
    RECT last = {};
    last.left = LVIR_BOUNDS;
    // In a client area 200 high whose last row ends at 68, only 68 to 200 is filled.
    if (SendMessageW(m_hwnd, LVM_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last)) && last.bottom > client.top)
      client.top = last.bottom;
  }
  if (client.top < client.bottom)
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
}
