/*
 * Gives the editor's pages their shared error display and their scrolling column of rows. An error
 * reaches the page as a message, posted by the page itself or sent from outside, and is shown only
 * if the derived page claims it. Scrolling changes m_scrollTop and then calls the virtual Layout,
 * which is expected to come back to PlaceRows, where the offset is brought into range and the
 * controls are moved.
 */
#include "scheduler/EventPage.h"

#include "foundation/LayoutScale.h"
#include "resources/resource.h"

namespace {

constexpr int kMargin = 7;
// One step of the scroll bar's arrows: a row of the pages.
constexpr int kScrollLine = 25;

}  // namespace

EventPage::EventPage(UINT resId, HWND parent, ScheduleEventList* list, ScheduleEvent* event, BOOL isNew,
                     DWORD errorId)
    : Dialog(resId, parent), m_list(list), m_event(event), m_isNew(isNew ? 1 : 0), m_errorId(errorId) {}

void EventPage::InitPage(const int* boldLabels, UINT menuBarId) {
  // The list must end with a 0 id; there is no count.
  for (; *boldLabels; ++boldLabels) SetItemBold(*boldLabels);
  InitFullScreen(menuBarId);
}

void EventPage::ShowPendingError() {
  // Posted, not called, so that the message box waits until OnInitDialog has returned and messages
  // are being dispatched.
  if (m_errorId != 0 && OwnsError(m_errorId)) PostMessageW(m_hwnd, kShowEventError, m_errorId, 0);
}

BOOL EventPage::ShowError(DWORD errorId) {
  if (!OwnsError(errorId)) return FALSE;
  ShowMessageBox(m_hwnd, MB_ICONHAND, IDS_SCHEDULER, errorId);
  FocusFor(errorId);
  return TRUE;
}

LRESULT EventPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) {
    Scroll(wParam);
    return TRUE;
  }
  if (message == kShowEventError) {
    // A dialog procedure's return value only says that the message was handled. The sender's
    // answer has to be stored in DWL_MSGRESULT, with TRUE returned after it.
    SetWindowLongW(m_hwnd, DWL_MSGRESULT, ShowError(static_cast<DWORD>(wParam)));
    return TRUE;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

void EventPage::PlaceRows(const Row* rows, int count, int narrowItem, int rightSpare) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kMargin);
  // A hidden control takes no room.
  auto shown = [this](const Row& row) {
    // The style bit is read because IsWindowVisible would also report FALSE while the dialog
    // itself is still hidden, as during OnInitDialog.
    return (GetWindowLongW(GetDlgItem(m_hwnd, row.itemId), GWL_STYLE) & WS_VISIBLE) != 0;
  };
  int contentHeight = 2 * margin;
  for (int i = 0; i < count; ++i)
    if (shown(rows[i])) contentHeight += LayoutScale::ScaleY(rows[i].height + rows[i].gapAfter);
  const int pageHeight = client.bottom - client.top;
  const int maxTop = contentHeight > pageHeight ? contentHeight - pageHeight : 0;
  // Clamped on every pass, since hiding rows or enlarging the page can leave the old offset beyond
  // the new end.
  m_scrollTop = m_scrollTop < 0 ? 0 : (m_scrollTop > maxTop ? maxTop : m_scrollTop);
  SCROLLINFO scroll = {};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // nMax is inclusive. For content of 400 pixels on a page of 300, nMax is 399 and the furthest
  // position is 399 - 300 + 1 = 100, which equals maxTop. When everything fits, the zero range
  // removes the bar.
  scroll.nMax = maxTop > 0 ? contentHeight - 1 : 0;
  scroll.nPage = maxTop > 0 ? static_cast<UINT>(pageHeight) : 0;
  scroll.nPos = m_scrollTop;
  SetScrollInfo(m_hwnd, SB_VERT, &scroll, TRUE);
  // The bar may have taken some of the width.
  GetClientRect(m_hwnd, &client);
  const int width = client.right - client.left - 2 * margin;
  // Negative once scrolled past the margin, which moves the first rows above the client area.
  int top = margin - m_scrollTop;
  for (int i = 0; i < count; ++i) {
    if (!shown(rows[i])) continue;
    const int height = LayoutScale::ScaleY(rows[i].height);
    const int rowWidth = rows[i].itemId == narrowItem ? width - rightSpare : width;
    MoveWindow(GetDlgItem(m_hwnd, rows[i].itemId), margin, top, rowWidth, height, TRUE);
    top += height + LayoutScale::ScaleY(rows[i].gapAfter);
  }
}

void EventPage::Scroll(WPARAM request) {
  SCROLLINFO scroll = {};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  if (!GetScrollInfo(m_hwnd, SB_VERT, &scroll)) return;
  const int line = LayoutScale::ScaleY(kScrollLine);
  switch (LOWORD(request)) {
    case SB_LINEUP:
      m_scrollTop -= line;
      break;
    case SB_LINEDOWN:
      m_scrollTop += line;
      break;
    case SB_PAGEUP:
      m_scrollTop -= static_cast<int>(scroll.nPage);
      break;
    case SB_PAGEDOWN:
      m_scrollTop += static_cast<int>(scroll.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The 32-bit track position from GetScrollInfo is used because the message itself carries
      // only 16 bits of it.
      m_scrollTop = scroll.nTrackPos;
      break;
    default:
      return;
  }
  // The new offset may be out of range here; PlaceRows corrects it.
  Layout();
  InvalidateRect(m_hwnd, nullptr, TRUE);
}
