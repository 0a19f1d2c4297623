// Update areas, the WM_PAINT a queue makes from them, and exposing parts of
// the screen when windows move.

#include "user/Painting.h"

#include "gdi/WindowFrame.h"
#include "kernel/KernelObject.h"
#include "user/VisibleRegion.h"

using platform::WaitCore;

namespace platform::user {

namespace {

RECT UnionOf(const RECT& a, const RECT& b) {
  if (IsEmptyRect(a))
    return b;
  if (IsEmptyRect(b))
    return a;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

RECT ClientSizeLocked(const Window& window) {
  const RECT area = ClientAreaLocked(window);
  return RECT{0, 0, area.right - area.left, area.bottom - area.top};
}

bool Matches(const Window& window, DWORD threadId, HWND filter) {
  return window.threadId == threadId && !IsEmptyRect(window.update) && IsShownLocked(window) &&
         (!filter || window.handle == filter || IsDescendantLocked(filter, window.handle));
}

// Depth first from the topmost window: a parent paints before its children.
HWND FirstToPaintLocked(const std::vector<HWND>& windows, DWORD threadId, HWND filter) {
  for (HWND each : windows) {
    const Window* window = FindLocked(each);
    if (!window || !(window->style & WS_VISIBLE))
      continue;
    if (Matches(*window, threadId, filter))
      return each;
    if (HWND child = FirstToPaintLocked(window->children, threadId, filter))
      return child;
  }
  return nullptr;
}

bool HasFrame(const Window& window) {
  const RECT client = ClientAreaLocked(window);
  return client.left > 0 || client.top > 0 || client.right < window.rect.right - window.rect.left ||
         client.bottom < window.rect.bottom - window.rect.top;
}

// Adds the part of area where the window's client area shows to its update
// area; tells whether its frame shows in area too.
void ExposeWindowLocked(Window& window, const RECT& area, bool* wake, bool* frameShows) {
  Pieces client = VisiblePiecesLocked(window, WindowPart::Client);
  IntersectPieces(&client, area);
  if (!client.empty()) {
    RECT exposed = BoundsOfPieces(client);
    const POINT origin = ClientOriginLocked(window);
    OffsetRect(&exposed, -origin.x, -origin.y);
    *wake = AddUpdateLocked(window, exposed, true) || *wake;
  }
  *frameShows = false;
  if (HasFrame(window)) {
    Pieces frame = VisiblePiecesLocked(window, WindowPart::Whole);
    IntersectPieces(&frame, area);
    SubtractFromPieces(&frame, ClientScreenRectLocked(window));
    *frameShows = !frame.empty();
  }
}

}  // namespace

bool AddUpdateLocked(Window& window, const RECT& rect, bool erase) {
  RECT added;
  const RECT client = ClientSizeLocked(window);
  if (!IntersectRect(&added, &rect, &client))
    return false;
  const bool wasEmpty = IsEmptyRect(window.update);
  window.update = UnionOf(window.update, added);
  window.updateErase = window.updateErase || erase;
  if (wasEmpty)
    State().windowsToPaint++;
  return wasEmpty;
}

void TakeUpdateLocked(Window& window, RECT* rect, bool* erase) {
  *rect = window.update;
  *erase = window.updateErase;
  if (!IsEmptyRect(window.update))
    State().windowsToPaint--;
  window.update = RECT{0, 0, 0, 0};
  window.updateErase = false;
}

HWND NextWindowToPaint(DWORD threadId, HWND filter) {
  std::lock_guard<std::mutex> guard(State().lock);
  if (State().windowsToPaint == 0)
    return nullptr;
  return FirstToPaintLocked(State().topLevel, threadId, filter);
}

// Waiters check for work with the wait core's lock held; taking it here
// before notifying means none of them can miss the new update area.
void WakeForPaint(DWORD threadId) {
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  if (threadId)
    WaitCore::NotifyThread(threadId);
  else
    WaitCore::NotifyAll();
}

void ExposeScreenArea(const RECT& area) {
  if (IsEmptyRect(area))
    return;
  std::vector<HWND> frames;
  Pieces desktop;
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    for (auto& [value, window] : State().windows) {
      bool frameShows = false;
      ExposeWindowLocked(*window, area, &wake, &frameShows);
      if (frameShows)
        frames.push_back(window->handle);
    }
    desktop = UncoveredPiecesLocked(area);
  }
  for (HWND window : frames)
    gdi::DrawWindowFrame(window);
  gdi::FillScreenPieces(desktop, GetSysColor(COLOR_DESKTOP));
  if (wake)
    WakeForPaint(0);
}

RECT ShownScreenRect(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  const Window* found = FindLocked(window);
  return found && IsShownLocked(*found) ? WindowScreenRectLocked(*found) : RECT{0, 0, 0, 0};
}

}  // namespace platform::user

using namespace platform::user;

// ---- InvalidateRect ----
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  bool wake = false;
  DWORD threadId = 0;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = window ? FindLocked(window) : nullptr;
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wake = AddUpdateLocked(*found, rect ? *rect : ClientSizeLocked(*found), erase != FALSE);
    threadId = found->threadId;
  }
  if (wake)
    WakeForPaint(threadId);
  return TRUE;
}

// ---- ValidateRect ----
// One rectangle cannot hold what remains of a partial validation; the area
// only empties when the rectangle covers all of it.
BOOL ValidateRect(HWND window, const RECT* rect) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found)
    return TRUE;
  const RECT& area = found->update;
  if (!rect || (rect->left <= area.left && rect->top <= area.top && rect->right >= area.right &&
                rect->bottom >= area.bottom)) {
    RECT taken;
    bool erase;
    TakeUpdateLocked(*found, &taken, &erase);
  }
  return TRUE;
}

// ---- GetUpdateRect ----
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  std::lock_guard<std::mutex> guard(State().lock);
  const Window* found = FindLocked(window);
  const RECT area = found ? found->update : RECT{0, 0, 0, 0};
  if (rect)
    *rect = area;
  return !IsEmptyRect(area);
}

// ---- UpdateWindow ----
// Paints the window at once when it needs it, then its children the same
// way.
BOOL UpdateWindow(HWND window) {
  std::vector<HWND> children;
  bool paint = false;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    const Window* found = FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!IsShownLocked(*found))
      return TRUE;
    paint = !IsEmptyRect(found->update);
    children = found->children;
  }
  if (paint)
    SendMessageW(window, WM_PAINT, 0, 0);
  for (HWND child : children)
    UpdateWindow(child);
  return TRUE;
}
