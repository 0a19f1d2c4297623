// Scroll bars of windows: their range, page and position kept in the
// window, shown and hidden with WS_VSCROLL / WS_HSCROLL as the range asks,
// drawn by the frame, and driven by the stylus from DefWindowProcW.

#include "gdi/WindowFrame.h"
#include "user/ControlSupport.h"
#include "user/ScrollBarLayout.h"
#include "user/VisibleRegion.h"
#include "user/user_private.h"

#include <algorithm>

namespace platform::user {

namespace {

constexpr DWORD kFirstRepeatMs = 400;
constexpr DWORD kRepeatMs = 100;

// The other functions use bar as an index into the two-element scrollBars array, so the public
// calls must pass this test before they reach ReadBar or the stored state. SB_CTL and SB_BOTH fail
// it.
bool IsWindowBar(int bar) {
  return bar == SB_HORZ || bar == SB_VERT;
}

DWORD StyleBitOf(int bar) {
  return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

// Whether the range leaves anything to scroll.
bool NeedsBar(const ScrollBarState& state) {
  return HighestScrollPosition(state) > state.min;
}

// Repairs a state in dependency order: max is raised to min, page is cut to the size of the range,
// and pos is clamped last, against the corrected values. With min 0, max 99 and page 200, the
// range is 100 and page becomes 100.
void Normalize(ScrollBarState* state) {
  state->max = std::max(state->max, state->min);
  // Widened before subtracting, because the full int range holds 4294967296 positions, which
  // overflows 32 bits.
  const long long range = static_cast<long long>(state->max) - state->min + 1;
  state->page = static_cast<UINT>(std::min<long long>(state->page, range));
  state->pos = std::clamp(state->pos, state->min, HighestScrollPosition(*state));
}

// A client rectangle starts at (0,0), so its right and bottom are the width and height.
SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

// Leaves out trackPos and dragging, which belong to a running drag and are not set through
// SetScrollInfo.
bool SameBar(const ScrollBarState& a, const ScrollBarState& b) {
  return a.min == b.min && a.max == b.max && a.page == b.page && a.pos == b.pos;
}

// Turns the bar's style bit on or off; a window whose client area changed
// with it gets WM_SIZE, and its frame is drawn again. False when the bar
// already was as asked.
bool ShowBar(HWND window, int bar, bool show) {
  // Measured before the style bit changes, so that the comparison after SetWindowPos shows whether
  // the bar took or gave back client space.
  const SIZE before = ClientSize(window);
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found)
      return false;
    const DWORD bit = StyleBitOf(bar);
    if (((found->style & bit) != 0) == show)
      return false;
    found->style = show ? (found->style | bit) : (found->style & ~bit);
  }
  // Runs after the lock is released, since the frame change and the WM_SIZE below can enter window
  // procedures, and the user lock must not be held across those.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const SIZE after = ClientSize(window);
  if (after.cx != before.cx || after.cy != before.cy)
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.cx, after.cy));
  return true;
}

// Copies the bar's state out under the lock, so callers work on a snapshot that later messages do
// not change. The caller checks bar first; a missing window gives false without setting the last
// error.
bool ReadBar(HWND window, int bar, ScrollBarState* state) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found)
    return false;
  *state = found->scrollBars[bar];
  return true;
}

// ---- The stylus on a bar ----

struct Track {
  // One press from stylus down to stylus up. The part, the press point and the start position stay
  // fixed for the whole press; later points are compared with them.
  HWND window;
  int bar;
  UINT message;  // WM_VSCROLL or WM_HSCROLL
  ScrollPart part;
  POINT pressed;  // screen coordinates
  int startPosition;
};

// Computes the bar's layout in window coordinates and hands back the window's screen origin, so
// that callers can convert screen points. Returns false, leaving both outputs untouched, when the
// window is gone or has no band for this bar.
bool LayoutOf(HWND window, int bar, ScrollBarLayout* layout, POINT* windowOrigin) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  RECT band;
  if (!found || !ScrollBandLocked(*found, bar, &band))
    return false;
  ScrollBarState state = found->scrollBars[bar];
  state.dragging = false;  // parts are found where the bar stands, not where it is dragged
  *layout = ScrollBarLayout(band, bar == SB_VERT, state);
  RECT whole = WindowScreenRectLocked(*found);
  *windowOrigin = POINT{whole.left, whole.top};
  return true;
}

ScrollPart PartAtScreenPoint(HWND window, int bar, POINT point) {
  // A placeholder that LayoutOf overwrites on success.
  ScrollBarLayout layout(RECT{}, true, ScrollBarState{});
  POINT origin;
  if (!LayoutOf(window, bar, &layout, &origin))
    return ScrollPart::None;
  // Screen to window coordinates: a press at (110,60) on a window whose corner is at (100,50) is
  // looked up at (10,10).
  return layout.PartAt(POINT{point.x - origin.x, point.y - origin.y});
}

// The vertical codes serve both directions, because SB_LINEUP and SB_LINELEFT share a value, as do
// the other pairs. Thumb and None fall to the default; callers send the thumb's codes themselves.
WORD CodeOf(ScrollPart part) {
  switch (part) {
    case ScrollPart::LessArrow: return SB_LINEUP;
    case ScrollPart::MoreArrow: return SB_LINEDOWN;
    case ScrollPart::LessPage: return SB_PAGEUP;
    case ScrollPart::MorePage: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

// The position travels in 16 bits, so 70000 arrives as 4464. During a drag the full value is
// available through GetScrollInfo with SIF_TRACKPOS.
void SendScroll(const Track& track, WORD code, int position) {
  SendMessageW(track.window, track.message, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

// Stores the drag position apart from pos, which stays as the window's program set it. The frame
// is drawn after the inner block has released the lock.
void SetTrackPosition(HWND window, int bar, int position, bool dragging) {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found)
      return;
    found->scrollBars[bar].trackPos = position;
    found->scrollBars[bar].dragging = dragging;
  }
  gdi::DrawWindowFrame(window);
}

void DragThumb(const Track& track, POINT screenPoint) {
  ScrollBarLayout layout(RECT{}, true, ScrollBarState{});
  POINT origin;
  if (!LayoutOf(track.window, track.bar, &layout, &origin))
    return;
  // The distance is measured from the original press, not from the last move, so rounding does not
  // add up over a long drag and returning the stylus to the press point returns the thumb as well.
  const int delta = track.bar == SB_VERT ? screenPoint.y - track.pressed.y : screenPoint.x - track.pressed.x;
  const int position = layout.PositionAfterDrag(track.startPosition, delta);
  // Stored before the message goes out, so a handler of SB_THUMBTRACK that asks for SIF_TRACKPOS
  // gets this position.
  SetTrackPosition(track.window, track.bar, position, true);
  SendScroll(track, SB_THUMBTRACK, position);
}

POINT ScreenPointOf(HWND window, LPARAM lParam) {
  POINT point = PointOf(lParam);
  ClientToScreen(window, &point);
  return point;
}

// Runs until the stylus is lifted: arrows and the track repeat while held
// on the part they started on, the thumb follows the stylus.
void RunTrack(Track* track) {
  SetCapture(track->window);
  POINT current = track->pressed;
  // The first repeat comes 400 ms after the press and later ones about 100 ms apart. The press
  // itself was already answered by TrackScrollBarPress.
  DWORD nextRepeat = GetTickCount() + kFirstRepeatMs;
  for (;;) {
    MSG msg;
    bool released = false;
    // Takes mouse messages for the whole thread and does not dispatch them, so no other window
    // reacts to the stylus during the press. Stopping at WM_LBUTTONUP leaves later mouse messages
    // in the queue.
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      if (msg.message == WM_LBUTTONUP) {
        released = true;
        break;
      }
      if (msg.message == WM_MOUSEMOVE && msg.hwnd == track->window) {
        current = ScreenPointOf(track->window, msg.lParam);
        if (track->part == ScrollPart::Thumb)
          DragThumb(*track, current);
      }
    }
    // A scroll handler may destroy the window or move the capture elsewhere; either one ends the
    // press just as lifting the stylus does.
    if (released || GetCapture() != track->window || !IsWindow(track->window))
      break;
    // The signed difference survives the tick counter's wrap: with nextRepeat at 0x10 and the
    // counter at 0xFFFFFFF0, it is -32, so the repeat is not yet due.
    if (track->part != ScrollPart::Thumb && static_cast<int>(GetTickCount() - nextRepeat) >= 0) {
      // Sliding off the starting part pauses the repeats without ending the press; sliding back
      // resumes them. This also stops page scrolling once the thumb has reached the stylus.
      if (PartAtScreenPoint(track->window, track->bar, current) == track->part)
        SendScroll(*track, CodeOf(track->part), 0);
      // Counted from after the handler returns, so a slow handler does not build up a backlog of
      // repeats.
      nextRepeat = GetTickCount() + kRepeatMs;
    }
    // The thumb has nothing timed to do and sleeps until input arrives. QS_SENDMESSAGE also wakes
    // the wait, so that messages sent from other threads are handled during a long hold.
    DWORD wait = track->part == ScrollPart::Thumb ? INFINITE : kRepeatMs;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_MOUSE | QS_SENDMESSAGE);
  }
  if (GetCapture() == track->window)
    ReleaseCapture();
}

}  // namespace

void TrackScrollBarPress(HWND window, WPARAM hitCode, POINT screenPoint) {
  const int bar = hitCode == HTVSCROLL ? SB_VERT : SB_HORZ;
  Track track{window, bar, bar == SB_VERT ? static_cast<UINT>(WM_VSCROLL) : static_cast<UINT>(WM_HSCROLL),
              PartAtScreenPoint(window, bar, screenPoint), screenPoint, 0};
  if (track.part == ScrollPart::None)
    return;
  ScrollBarState state;
  if (!ReadBar(window, bar, &state))
    return;
  // Read before the first message, whose handler may already change the position.
  track.startPosition = state.pos;
  if (track.part == ScrollPart::Thumb)
    SetTrackPosition(window, bar, state.pos, true);
  else
    SendScroll(track, CodeOf(track.part), 0);
  RunTrack(&track);
  // The handlers run during the press may have destroyed the window; then no closing messages are
  // sent.
  if (!IsWindow(window))
    return;
  if (track.part == ScrollPart::Thumb) {
    // The final position goes out while the bar still counts as dragged. Clearing dragging
    // afterwards lets the program store the new pos before the frame is drawn at rest.
    ScrollBarState after;
    if (ReadBar(window, bar, &after))
      SendScroll(track, SB_THUMBPOSITION, after.trackPos);
    SetTrackPosition(window, bar, after.trackPos, false);
  }
  SendScroll(track, SB_ENDSCROLL, 0);
}

}  // namespace platform::user

using namespace platform::user;

// ------------------------------------------------------------ SetScrollInfo
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info || !IsWindowBar(bar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ScrollBarState state;
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    ScrollBarState& stored = found->scrollBars[bar];
    const ScrollBarState before = stored;
    if (info->fMask & SIF_RANGE) {
      stored.min = info->nMin;
      stored.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
      stored.page = info->nPage;
    if (info->fMask & SIF_POS)
      stored.pos = info->nPos;
    Normalize(&stored);
    // Copied so that the visibility decision, the drawing and the return value need no lock.
    state = stored;
    changed = !SameBar(before, stored);
  }
  const bool keep = (info->fMask & SIF_DISABLENOSCROLL) != 0;
  // A change of position alone neither shows nor hides the bar. SIF_DISABLENOSCROLL keeps it shown
  // even when nothing can be scrolled. ShowBar takes the lock itself, so it has to be called after
  // the block above.
  if ((info->fMask & (SIF_RANGE | SIF_PAGE)) && ShowBar(window, bar, keep || NeedsBar(state)))
    changed = true;
  // A bar set as it stood looks as it did: the frame is not drawn again for
  // it (lists set both bars on every scroll step).
  if (redraw && changed)
    gdi::DrawWindowFrame(window);
  return state.pos;
}

// ------------------------------------------------------------ GetScrollInfo
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  ScrollBarState state;
  if (!info || !IsWindowBar(bar) || !ReadBar(window, bar, &state)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->fMask & SIF_RANGE) {
    info->nMin = state.min;
    info->nMax = state.max;
  }
  if (info->fMask & SIF_PAGE)
    info->nPage = state.page;
  if (info->fMask & SIF_POS)
    info->nPos = state.pos;
  if (info->fMask & SIF_TRACKPOS)
    info->nTrackPos = state.trackPos;
  return TRUE;
}

// ------------------------------------------------------------ SetScrollPos
int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  ScrollBarState state;
  if (!IsWindowBar(bar) || !ReadBar(window, bar, &state)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Goes through SetScrollInfo for clamping and drawing, while state still holds the position from
  // before, which is the return value.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return state.pos;
}

// ------------------------------------------------------------ GetScrollPos
int GetScrollPos(HWND window, int bar) {
  ScrollBarState state;
  if (!IsWindowBar(bar) || !ReadBar(window, bar, &state)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return state.pos;
}

// ------------------------------------------------------------ SetScrollRange
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  if (!IsWindowBar(bar) || !IsWindow(window)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // SIF_RANGE leaves page and pos out of the request, but SetScrollInfo still fits them to the new
  // range: a pos of 80 drops when the maximum becomes 50.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return TRUE;
}

// ------------------------------------------------------------ GetScrollRange
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  ScrollBarState state;
  if (!minimum || !maximum || !IsWindowBar(bar) || !ReadBar(window, bar, &state)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *minimum = state.min;
  *maximum = state.max;
  return TRUE;
}

// ------------------------------------------------------------ ShowScrollBar
BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  // The comparisons admit SB_HORZ to SB_BOTH, and SB_CTL lies between them, so it is excluded by
  // name.
  if (!IsWindow(window) || bar < SB_HORZ || bar > SB_BOTH || bar == SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar == SB_VERT || bar == SB_BOTH)
    ShowBar(window, SB_VERT, show != FALSE);
  if (bar == SB_HORZ || bar == SB_BOTH)
    ShowBar(window, SB_HORZ, show != FALSE);
  return TRUE;
}
