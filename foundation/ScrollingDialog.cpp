/*
 * Adds a vertical scroll position to a dialog whose rows the derived class places. Layout measures
 * the rows with PlaceControls, fits the bar to their height and then places them. Bar messages and
 * Reveal both end in ScrollTo, which limits the position and places the rows again. m_scroll is
 * the master value and the bar follows it, so both must change together.
 */
#include "foundation/ScrollingDialog.h"

#include "foundation/LayoutScale.h"

namespace {

// One line of the scroll bar's arrows: a list's height.
constexpr int kLineUnits = 25;

RECT ControlRect(HWND dialog, int id) {
  RECT rect = {};
  // The result is in client coordinates, with the current scroll shift already in it. A missing
  // control gives an all-zero rectangle.
  if (HWND control = GetDlgItem(dialog, id)) {
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

}  // namespace

LRESULT ScrollingDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Up-down controls report their steps as scrolls too: only the dialog's
  // own bar (no control) scrolls.
  if (message == WM_VSCROLL && lParam == 0) {
    OnScroll(wParam);
    return 0;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

void ScrollingDialog::Layout() {
  Dialog::Layout();
  RECT client;
  GetClientRect(m_hwnd, &client);
  // Kept from before the range is set, because a bar that appears or goes changes the client
  // width.
  const int width = client.right;
  FitScrollRange(PlaceControls(client.right, m_scroll, false), client.bottom);
  GetClientRect(m_hwnd, &client);  // narrower when the bar appeared
  // Texts that wrap at the narrower width make the rows higher.
  if (client.right != width)
    FitScrollRange(PlaceControls(client.right, m_scroll, false), client.bottom);
  PlaceControls(client.right, m_scroll, true);
}

void ScrollingDialog::FitScrollRange(int height, int page) {
  // Rows 500 high in a page of 320 allow positions up to 180; rows that fit give a negative value,
  // which becomes 0.
  const int last = height - page;
  if (m_scroll > last)
    m_scroll = last > 0 ? last : 0;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The range includes its last value, hence the 1 less; ScrollTo adds it back.
  info.nMax = height - 1;
  info.nPage = static_cast<UINT>(page);
  info.nPos = m_scroll;
  SetScrollInfo(m_hwnd, SB_VERT, &info, TRUE);
}

void ScrollingDialog::ScrollTo(int position) {
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  GetScrollInfo(m_hwnd, SB_VERT, &info);
  const int last = info.nMax + 1 - static_cast<int>(info.nPage);
  if (position > last)
    position = last;
  if (position < 0)
    position = 0;
  if (position == m_scroll)
    return;
  m_scroll = position;
  SetScrollPos(m_hwnd, SB_VERT, m_scroll, TRUE);
  RECT client;
  GetClientRect(m_hwnd, &client);
  PlaceControls(client.right, m_scroll, true);
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

void ScrollingDialog::OnScroll(WPARAM wParam) {
  ScrollTo(ScrollBarTarget(m_hwnd, wParam, m_scroll, LayoutScale::ScaleY(kLineUnits)));
}

void ScrollingDialog::Reveal(int firstId, int lastId) {
  const RECT first = ControlRect(m_hwnd, firstId);
  const RECT last = ControlRect(m_hwnd, lastId);
  RECT client;
  GetClientRect(m_hwnd, &client);
  // A top of -30 at position 100 scrolls to 70; a bottom 30 below the page scrolls on by 30. The
  // top is tested first, so it wins when the controls are higher than the page.
  if (first.top < 0)
    ScrollTo(m_scroll + first.top);
  else if (last.bottom > client.bottom)
    ScrollTo(m_scroll + last.bottom - client.bottom);
}
