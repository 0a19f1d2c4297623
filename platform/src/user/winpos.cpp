// Window placement: rectangles, coordinates, SetWindowPos and ShowWindow.

#include "user/Painting.h"
#include "user/user_private.h"

#include <algorithm>

namespace platform::user {

namespace {

// Widths of the frame parts a style adds around the client area.
RECT FrameInsets(DWORD style, DWORD exStyle) {
  // Insets add up: one border kind at most, then the extended edges, then the scroll bars, so each
  // later test builds on what the earlier ones left.
  RECT insets{0, 0, 0, 0};
  auto grow = [&insets](int by) {
    insets.left += by;
    insets.top += by;
    insets.right += by;
    insets.bottom += by;
  };
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must match and this test has to
  // come before the two single-bit ones.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    grow(GetSystemMetrics(SM_CXBORDER));
    insets.top += GetSystemMetrics(SM_CYCAPTION);
  } else if (style & WS_BORDER) {
    grow(GetSystemMetrics(SM_CXBORDER));
  } else if (style & WS_DLGFRAME) {
    grow(GetSystemMetrics(SM_CXDLGFRAME));
  }
  if (exStyle & WS_EX_DLGMODALFRAME)
    grow(GetSystemMetrics(SM_CXDLGFRAME));
  if (exStyle & WS_EX_CLIENTEDGE)
    grow(GetSystemMetrics(SM_CXEDGE));
  // Scroll bars count as frame, so they shrink the client area on the right and bottom only.
  if (style & WS_VSCROLL)
    insets.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL)
    insets.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return insets;
}

// Top-left of a window in screen coordinates (lock held).
POINT WindowOriginLocked(const Window& window) {
  // A child's rect is relative to its parent's client area, a top-level window's to the screen.
  // The recursion through ClientOriginLocked climbs until a window has no parent. With a parent
  // client origin of (105, 125), a child at (10, 10) starts at (115, 135).
  POINT origin{window.rect.left, window.rect.top};
  if (window.parent) {
    if (Window* parent = FindLocked(window.parent)) {
      POINT parentClient = ClientOriginLocked(*parent);
      origin.x += parentClient.x;
      origin.y += parentClient.y;
    }
  }
  return origin;
}

}  // namespace

// The result is relative to the window's own top-left corner, not to the screen or the parent.
RECT ClientAreaLocked(const Window& window) {
  RECT insets = FrameInsets(window.style, window.exStyle);
  int width = window.rect.right - window.rect.left;
  int height = window.rect.bottom - window.rect.top;
  // The far edges never fall short of the near ones, so a window smaller than its frame has an
  // empty client area instead of a negative one: width 10 with insets 4 and 17 gives max(4, -7) =
  // 4, a client width of 0.
  RECT client{insets.left, insets.top, std::max<LONG>(insets.left, width - insets.right),
              std::max<LONG>(insets.top, height - insets.bottom)};
  return client;
}

POINT ClientOriginLocked(const Window& window) {
  POINT origin = WindowOriginLocked(window);
  RECT client = ClientAreaLocked(window);
  return POINT{origin.x + client.left, origin.y + client.top};
}

}  // namespace platform::user

using namespace platform::user;

namespace {

// Snapshot of a window's geometry, copied under the lock so that callers can compute with it after
// the lock is released.
struct Placement {
  // In the parent's client coordinates for a child, in screen coordinates for a top-level window.
  RECT rect;
  RECT client;     // in window coordinates
  POINT clientOrigin;  // in screen coordinates
};

// Takes the state lock itself, and std::mutex is not recursive, so it must not be called with the
// lock held. On failure the placement stays unfilled and must not be read.
bool ReadPlacement(HWND window, Placement* placement) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found)
    return false;
  placement->rect = found->rect;
  placement->client = ClientAreaLocked(*found);
  placement->clientOrigin = ClientOriginLocked(*found);
  return true;
}

// Follows the owner chain, so indirect ownership counts too: a popup owned by a dialog that the
// main window owns belongs to the main window. The depth limit ends the walk if owners form a
// loop.
bool IsOwnedByLocked(HWND window, HWND owner) {
  int depth = 0;
  for (Window* each = FindLocked(window); each && each->owner && depth < 64; each = FindLocked(each->owner), ++depth) {
    if (each->owner == owner)
      return true;
  }
  return false;
}

// Owned windows are always above their owner: when the owner moves, those
// it went above come back in front of it, keeping their own order.
void KeepOwnedAboveLocked(std::vector<HWND>* topLevel, HWND owner) {
  // The front of the list is the top of the stack, so only entries after the owner can be wrongly
  // placed. With D1 and D2 owned by O, [A, O, D1, X, D2] becomes [A, D1, D2, O, X]. An owner not
  // in the list leaves it unchanged.
  auto at = std::find(topLevel->begin(), topLevel->end(), owner);
  std::vector<HWND> below;
  for (auto each = at; each != topLevel->end(); ++each) {
    if (IsOwnedByLocked(*each, owner))
      below.push_back(*each);
  }
  if (below.empty())
    return;
  for (HWND each : below)
    topLevel->erase(std::remove(topLevel->begin(), topLevel->end(), each), topLevel->end());
  // Erasing invalidated the earlier iterator, so the owner is looked up again.
  topLevel->insert(std::find(topLevel->begin(), topLevel->end(), owner), below.begin(), below.end());
}

// Returns whether the window's place among its siblings changed.
bool MoveInZOrderLocked(Window& window, HWND insertAfter) {
  std::vector<HWND>* siblings = &State().topLevel;
  if (window.parent) {
    Window* parent = FindLocked(window.parent);
    if (!parent)
      return false;
    siblings = &parent->children;
  }
  // The window is taken out and put back even if it ends where it was, so only a comparison with
  // this copy tells whether the order changed.
  const std::vector<HWND> before = *siblings;
  siblings->erase(std::remove(siblings->begin(), siblings->end(), window.handle), siblings->end());
  if (insertAfter == HWND_TOPMOST)
    window.exStyle |= WS_EX_TOPMOST;
  else if (insertAfter == HWND_NOTOPMOST)
    window.exStyle &= ~WS_EX_TOPMOST;
  // Searched after the removal, so the iterator fits the shortened list. Moving C after A turns
  // [A, B, C] into [A, C, B]. A value that matches no sibling, such as HWND_TOP, puts the window
  // at the front.
  auto after = std::find(siblings->begin(), siblings->end(), insertAfter);
  if (insertAfter == HWND_BOTTOM)
    siblings->push_back(window.handle);
  else if (after != siblings->end())
    siblings->insert(after + 1, window.handle);
  else
    siblings->insert(siblings->begin(), window.handle);
  // Only the top-level list is reordered by ownership; children keep the plain order.
  if (!window.parent)
    KeepOwnedAboveLocked(siblings, window.handle);
  return *siblings != before;
}

// Applies a position record; returns the flags for WM_WINDOWPOSCHANGED with
// SWP_NOCLIENTSIZE / SWP_NOCLIENTMOVE added where nothing changed.
UINT ApplyPosition(const WINDOWPOS& position, bool* becameVisible, bool* restacked) {
  // The lock covers the whole change, so other threads that take it see either the old or the new
  // placement. No message is sent from here.
  UserState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  Window* found = FindLocked(position.hwnd);
  *becameVisible = false;
  *restacked = false;
  if (!found)
    return position.flags;
  // The old client geometry must be taken before the rect or style changes, as it is the basis for
  // the two comparisons at the end.
  RECT oldClient = ClientAreaLocked(*found);
  POINT oldOrigin = ClientOriginLocked(*found);
  // Shifts all four edges, so a move without a resize keeps the width and height.
  if (!(position.flags & SWP_NOMOVE))
    OffsetRect(&found->rect, position.x - found->rect.left, position.y - found->rect.top);
  if (!(position.flags & SWP_NOSIZE)) {
    // Measured from the already moved left and top edges; negative sizes become 0.
    found->rect.right = found->rect.left + std::max(0, position.cx);
    found->rect.bottom = found->rect.top + std::max(0, position.cy);
  }
  if (!(position.flags & SWP_NOZORDER))
    *restacked = MoveInZOrderLocked(*found, position.hwndInsertAfter);
  // Reports only the step from hidden to visible; showing a visible window again does not count.
  if ((position.flags & SWP_SHOWWINDOW) && !(found->style & WS_VISIBLE)) {
    found->style |= WS_VISIBLE;
    *becameVisible = true;
  }
  if (position.flags & SWP_HIDEWINDOW)
    found->style &= ~WS_VISIBLE;
  RECT newClient = ClientAreaLocked(*found);
  POINT newOrigin = ClientOriginLocked(*found);
  UINT flags = position.flags;
  // A plain move by 10 pixels keeps the client size but changes its origin, so only
  // SWP_NOCLIENTSIZE is added here.
  if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
      newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
    flags |= SWP_NOCLIENTSIZE;
  if (newOrigin.x == oldOrigin.x && newOrigin.y == oldOrigin.y)
    flags |= SWP_NOCLIENTMOVE;
  return flags;
}

// What the move uncovered and what the window now covers are drawn again
// (no pixels are carried along).
void ExposeChange(const RECT& before, const RECT& after, UINT flags, bool restacked) {
  if (flags & SWP_NOREDRAW)
    return;
  // A window that is only restacked covers the same area as before, so exposing the new rectangle
  // is enough. SWP_FRAMECHANGED forces both even when the rectangles are equal.
  const bool reshaped = !EqualRect(&before, &after) || (flags & SWP_FRAMECHANGED);
  if (reshaped)
    ExposeScreenArea(before);
  if (reshaped || restacked)
    ExposeScreenArea(after);
}

// Child windows, hidden windows and those with WS_EX_NOACTIVATE are never activated from this
// code.
bool IsActivatableTopLevel(HWND window) {
  LONG_PTR style = GetWindowLongW(window, GWL_STYLE);
  LONG_PTR exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  return !(style & WS_CHILD) && (style & WS_VISIBLE) && !(exStyle & WS_EX_NOACTIVATE);
}

}  // namespace

// ---- SetWindowPos ----
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (!FindOrFail(window))
    return FALSE;
  // The receiver of WM_WINDOWPOSCHANGING may edit this record, and ApplyPosition works from it,
  // not from the arguments.
  WINDOWPOS position{window, insertAfter, x, y, width, height, flags};
  if (!(flags & SWP_NOSENDCHANGING)) {
    // Sent without the state lock, because the window procedure may call back into functions here
    // that take it.
    SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    position.hwnd = window;  // the receiver may change the place, not the window
  }
  bool becameVisible = false;
  bool restacked = false;
  // Has to be read before ApplyPosition, which overwrites the rect and the visibility.
  const RECT before = ShownScreenRect(window);
  position.flags = ApplyPosition(position, &becameVisible, &restacked);
  ExposeChange(before, ShownScreenRect(window), flags, restacked);
  Placement placement;
  // With SWP_NOMOVE or SWP_NOSIZE the record holds ignored values, such as the zeros from
  // BringWindowToTop, so WM_WINDOWPOSCHANGED gets the actual ones. The read fails if a handler has
  // destroyed the window meanwhile.
  if (ReadPlacement(window, &placement)) {
    position.x = placement.rect.left;
    position.y = placement.rect.top;
    position.cx = placement.rect.right - placement.rect.left;
    position.cy = placement.rect.bottom - placement.rect.top;
  }
  if (flags & SWP_HIDEWINDOW)
    LeaveActivation(window);
  SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
  // Activation needs a reason, either that the window just appeared or that a stacking change was
  // asked for; moving or resizing alone does not activate.
  if (!(flags & SWP_NOACTIVATE) && IsActivatableTopLevel(window) && GetActiveWindow() != window &&
      (becameVisible || !(flags & SWP_NOZORDER)))
    SetActiveWindow(window);
  return TRUE;
}

// ---- MoveWindow ----
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER makes the null insertAfter meaningless, so the window keeps its place in the
  // stack.
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// ---- BringWindowToTop ----
BOOL BringWindowToTop(HWND window) {
  // The zeros are ignored because of the flags. Leaving out SWP_NOACTIVATE lets SetWindowPos
  // activate the window as well.
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- ShowWindow ----
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command) {
  if (!FindOrFail(window))
    return FALSE;
  bool wasVisible = (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  // There is no separate minimized state here: the minimizing commands hide the window just as
  // SW_HIDE does.
  bool hide = command == SW_HIDE || command == SW_MINIMIZE || command == SW_SHOWMINIMIZED ||
              command == SW_SHOWMINNOACTIVE;
  if (hide) {
    if (!wasVisible)
      return FALSE;
    SendMessageW(window, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return TRUE;
  }
  if (!wasVisible) {
    SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
    // SWP_NOACTIVATE leaves the activation to the check below, where the command decides about it.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
    int width = 0;
    int height = 0;
    if (command == SW_SHOWMAXIMIZED) {
      // Clearing both flags makes the position (0, 0) and the screen size take effect; otherwise
      // the window appears where it already is.
      flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
      width = GetSystemMetrics(SM_CXSCREEN);
      height = GetSystemMetrics(SM_CYSCREEN);
    }
    SetWindowPos(window, nullptr, 0, 0, width, height, flags);
  }
  // Also reached when the window was visible already, so SW_SHOW can activate it without any
  // change of placement.
  bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
  if (activates && IsActivatableTopLevel(window) && GetActiveWindow() != window)
    SetActiveWindow(window);
  return wasVisible;
}

// ---- IsWindowVisible ----
BOOL IsWindowVisible(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  if (!found)
    return FALSE;
  // A window counts as visible only if its ancestors are too, so one hidden parent on the way up
  // is enough for FALSE.
  for (; found; found = found->parent ? FindLocked(found->parent) : nullptr) {
    if (!(found->style & WS_VISIBLE))
      return FALSE;
  }
  return TRUE;
}

// ---- GetWindowRect ----
BOOL GetWindowRect(HWND window, LPRECT rect) {
  Placement placement;
  // The null test comes first, so the error code below can be chosen from rect alone.
  if (!rect || !ReadPlacement(window, &placement)) {
    SetLastError(rect ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int width = placement.rect.right - placement.rect.left;
  int height = placement.rect.bottom - placement.rect.top;
  // Undoes the addition in ClientOriginLocked, which yields screen coordinates for a child as
  // well: client origin 115 minus client left 5 gives 110.
  rect->left = placement.clientOrigin.x - placement.client.left;
  rect->top = placement.clientOrigin.y - placement.client.top;
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
  return TRUE;
}

// ---- GetClientRect ----
BOOL GetClientRect(HWND window, LPRECT rect) {
  Placement placement;
  if (!rect || !ReadPlacement(window, &placement)) {
    SetLastError(rect ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = RECT{0, 0, placement.client.right - placement.client.left, placement.client.bottom - placement.client.top};
  return TRUE;
}

// ---- ClientToScreen ----
BOOL ClientToScreen(HWND window, LPPOINT point) {
  // On failure the point stays unchanged.
  Placement placement;
  if (!point || !ReadPlacement(window, &placement))
    return FALSE;
  point->x += placement.clientOrigin.x;
  point->y += placement.clientOrigin.y;
  return TRUE;
}

// ---- ScreenToClient ----
BOOL ScreenToClient(HWND window, LPPOINT point) {
  Placement placement;
  if (!point || !ReadPlacement(window, &placement))
    return FALSE;
  point->x -= placement.clientOrigin.x;
  point->y -= placement.clientOrigin.y;
  return TRUE;
}

// ---- MapWindowPoints ----
// A null window stands for the screen. The result packs the horizontal
// offset in the low word and the vertical one in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  // Both origins are resolved before any point is touched, so an invalid window leaves the array
  // as it was.
  Placement placement;
  POINT fromOrigin{0, 0};
  POINT toOrigin{0, 0};
  if (from) {
    if (!ReadPlacement(from, &placement)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    fromOrigin = placement.clientOrigin;
  }
  if (to) {
    if (!ReadPlacement(to, &placement)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    toOrigin = placement.clientOrigin;
  }
  // From an origin of (100, 50) to one of (30, 20) the offset is (70, 30), so the point (5, 5)
  // becomes (75, 35).
  int dx = fromOrigin.x - toOrigin.x;
  int dy = fromOrigin.y - toOrigin.y;
  for (UINT index = 0; points && index < count; ++index) {
    points[index].x += dx;
    points[index].y += dy;
  }
  // Each offset is cut to 16 bits, so callers must read the words as signed: -10 arrives as
  // 0xFFF6. A result of 0 is also valid for equal origins; only a failure sets the last error.
  return MAKELONG(dx, dy);
}

// ---- AdjustWindowRectEx ----
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect)
    return FALSE;
  // Shares FrameInsets with ClientAreaLocked, so both agree on the frame. With insets 5, 25, 5, 5
  // and no menu, a client of 200 by 100 at (0, 0) becomes (-5, -25, 205, 105).
  RECT insets = platform::user::FrameInsets(style, exStyle);
  rect->left -= insets.left;
  rect->top -= insets.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}
