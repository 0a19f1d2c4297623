/*
 * Turns stylus messages into selection changes and notices to the parent. A press selects the item
 * under it and waits for the shell's verdict on tap-and-hold; a move beyond the slop then starts a
 * range drag, and a lift without one counts as a tap. m_tracking marks a press that can still
 * become a tap, m_dragging a range drag, and m_passThrough a press whose later messages go to the
 * base class alone. Moves and the lift rely on the anchor item and tap point stored by the press.
 */
#include "foundation/ListViewEx.h"

#include "foundation/ListViewHelpers.h"

#include <aygshell.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kTapSlop = 3;  // pixels the stylus may move and still tap

// The casts to short keep the sign: 0xFFFF is -1, a point just left of or above the client area,
// not 65535.
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

int ListViewEx::ItemAt(POINT point) const {
  LVHITTESTINFO hit = {};
  hit.pt = point;
  int item = static_cast<int>(SendMessageW(m_hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return (hit.flags & LVHT_ONITEM) ? item : -1;
}

bool ListViewEx::IsEditingLabel() const {
  return SendMessageW(m_hwnd, LVM_GETEDITCONTROL, 0, 0) != 0;
}

// Item -2 lets NotifyListParent look up the item under m_tapPoint, so the notice names what was
// pressed, not where the stylus is now.
LRESULT ListViewEx::Notify(UINT code) {
  return NotifyListParent(m_hwnd, code, m_tapPoint, -2, 0, 0, 0);
}

LRESULT ListViewEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      SendMessageW(GetParent(m_hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(m_hwnd)),
                   reinterpret_cast<LPARAM>(m_hwnd));
      break;
    case WM_KEYDOWN: {
      // The list acts on the key first, so the parent sees the selection as the key left it.
      LRESULT result = Window::WindowProc(message, wParam, lParam);
      SendMessageW(GetParent(m_hwnd), WM_KEYDOWN, wParam, lParam);
      return result;
    }
    case WM_LBUTTONDOWN: return StylusDown(message, wParam, lParam);
    case WM_LBUTTONUP: return StylusUp(message, wParam, lParam);
    case WM_LBUTTONDBLCLK: return DoubleTap(message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (!m_passThrough)
        StylusMove(lParam);
      break;
    default: break;
  }
  return Window::WindowProc(message, wParam, lParam);
}

LRESULT ListViewEx::StylusDown(UINT message, WPARAM wParam, LPARAM lParam) {
  // Cleared before the early returns below, so that the lift of a press left to the base class
  // goes there too.
  m_tracking = 0;
  m_passThrough = IsEditingLabel() ? 1 : 0;
  if (m_passThrough)
    return Window::WindowProc(message, wParam, lParam);
  m_dragging = 0;
  m_tapPoint = PointOf(lParam);
  if (GetKeyState(VK_LMENU) & 0x8000)
    return Window::WindowProc(message, wParam, lParam);
  m_anchorItem = ItemAt(m_tapPoint);
  m_anchorWasSelected = 0;
  LRESULT result = 0;
  if (m_anchorItem == -1) {
    DeselectOthers(m_hwnd, -1);
  } else {
    // Read before the item is selected below; StylusUp needs the earlier state to toggle it.
    m_anchorWasSelected =
        (SendMessageW(m_hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(m_anchorItem), LVIS_SELECTED) & LVIS_SELECTED)
            ? 1
            : 0;
    // A press on an item already selected keeps the others until the lift, so a tap-and-hold can
    // still apply to the whole selection.
    if (!(m_behaviour & kTapToggles) && !m_anchorWasSelected)
      DeselectOthers(m_hwnd, m_anchorItem);
    SetFocus(m_hwnd);
    LVITEMW state = {};
    state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    state.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(m_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(m_anchorItem), reinterpret_cast<LPARAM>(&state));
    result = 1;
  }
  m_tracking = 1;
  SHRGINFO gesture = {};
  gesture.cbSize = sizeof gesture;
  gesture.hwndClient = m_hwnd;
  gesture.ptDown = m_tapPoint;
  gesture.dwFlags = SHRG_RETURNCMD;
  if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
    // Set before the parent is told, so that later moves start no drag and the lift is no tap.
    m_passThrough = 1;
    m_tracking = 0;
    Notify(kListTapAndHold);
    return 1;
  }
  return result;
}

LRESULT ListViewEx::StylusUp(UINT message, WPARAM wParam, LPARAM lParam) {
  // A drag has cleared m_tracking, so its end sends no tap notice.
  if (m_passThrough || !m_tracking)
    return Window::WindowProc(message, wParam, lParam);
  m_tracking = 0;
  m_dragging = 0;
  // The press has already selected the item, so only one that was selected before needs a change
  // here: it is deselected.
  if (m_behaviour & kTapToggles) {
    if (m_anchorItem == -1)
      DeselectOthers(m_hwnd, -1);
    else
      SetListSelection(m_hwnd, m_anchorItem, m_anchorItem, m_anchorWasSelected ? 0 : LVIS_SELECTED);
    return Window::WindowProc(message, wParam, lParam);
  }
  DeselectOthers(m_hwnd, m_anchorItem);
  Notify((m_behaviour & kActivateOnTap) ? kListActivate : kListTap);
  return 1;
}

// The second press arrives as this message instead of WM_LBUTTONDOWN, so the anchor and tap point
// are still those of the first.
LRESULT ListViewEx::DoubleTap(UINT message, WPARAM wParam, LPARAM lParam) {
  m_tracking = 0;
  m_passThrough = IsEditingLabel() ? 1 : 0;
  if (m_passThrough || (m_behaviour & kTapToggles))
    return Window::WindowProc(message, wParam, lParam);
  DeselectOthers(m_hwnd, m_anchorItem);
  if (!(m_behaviour & kActivateOnTap))
    return Window::WindowProc(message, wParam, lParam);
  Notify(kListTap);
  return 1;
}

void ListViewEx::StylusMove(LPARAM lParam) {
  POINT point = PointOf(lParam);
  if (!m_dragging && m_tracking) {
    // The slop holds for each axis: from (50,50), (53,47) is still a tap, while (54,50) ends it.
    if (std::abs(point.x - m_tapPoint.x) <= kTapSlop && std::abs(point.y - m_tapPoint.y) <= kTapSlop)
      return;
    m_tracking = 0;
    if (!(GetWindowLongW(m_hwnd, GWL_STYLE) & LVS_SINGLESEL)) {
      if (m_anchorItem == -1)
        m_anchorItem = ItemAt(m_tapPoint);
      m_dragging = 1;
      // The span starts as the anchor alone, which the press has selected.
      m_lastDragItem = m_anchorItem;
    }
  }
  if (m_dragging && m_anchorItem != -1) {
    int item = ItemAt(point);
    if (item != -1 && item != m_lastDragItem)
      DragTo(item);
  }
}

// Brings the selection from the span anchor..lastDragItem to anchor..item:
// what left the span is deselected, what joined it selected, the rest kept.
void ListViewEx::DragTo(int item) {
  // With anchor 3, last item 6 and new item 1, the span goes from 3..6 to 1..3: 4..6 are
  // deselected, 1..2 selected and 3 is left alone. The other two calls get first > last, or -1 at
  // the top of the list, which SetListSelection ignores.
  int oldFirst = std::min(m_anchorItem, m_lastDragItem);
  int oldLast = std::max(m_anchorItem, m_lastDragItem);
  int newFirst = std::min(m_anchorItem, item);
  int newLast = std::max(m_anchorItem, item);
  // Left the span: the parts of the old one outside the new one.
  SetListSelection(m_hwnd, oldFirst, std::min(oldLast, newFirst - 1), 0);
  SetListSelection(m_hwnd, std::max(oldFirst, newLast + 1), oldLast, 0);
  // Joined it: the parts of the new one outside the old one.
  SetListSelection(m_hwnd, newFirst, std::min(newLast, oldFirst - 1), LVIS_SELECTED);
  SetListSelection(m_hwnd, std::max(newFirst, oldLast + 1), newLast, LVIS_SELECTED);
  m_lastDragItem = item;
}
