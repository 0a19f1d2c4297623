// Focus, activation, the foreground window, mouse capture and enabling.
// These are process-wide: the system runs its whole interface on one thread.

#include "gdi/WindowFrame.h"
#include "ipc/RemoteWindows.h"
#include "kernel/KernelObject.h"
#include "user/user_private.h"

using namespace platform::user;

namespace {

HWND Exchange(HWND UserState::*slot, HWND value) {
  std::lock_guard<std::mutex> guard(State().lock);
  HWND previous = State().*slot;
  State().*slot = value;
  return previous;
}

HWND Read(HWND UserState::*slot) {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().*slot;
}

bool IsLiveWindow(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  return found && found->state != WindowState::Destroying;
}

HWND TopLevelOf(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  return TopLevelOfLocked(window);
}

bool IsWithin(HWND ancestor, HWND window) {
  if (!window)
    return false;
  std::lock_guard<std::mutex> guard(State().lock);
  return window == ancestor || IsDescendantLocked(ancestor, window);
}

bool IsOwnedBy(HWND window, HWND owner) {
  std::lock_guard<std::mutex> guard(State().lock);
  for (Window* each = FindLocked(window); each && each->owner; each = FindLocked(each->owner)) {
    if (each->owner == owner)
      return true;
  }
  return false;
}

bool CanTakeActivation(const Window& window, HWND leaving) {
  return window.handle != leaving && window.state == WindowState::Alive && (window.style & WS_VISIBLE) &&
         !(window.style & WS_DISABLED) && !(window.exStyle & WS_EX_NOACTIVATE);
}

// Who becomes active when a window leaves: its owner, else the topmost
// other window of the same thread that can be active.
HWND SuccessorOf(HWND leaving) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* window = FindLocked(leaving);
  if (!window)
    return nullptr;
  if (Window* owner = FindLocked(window->owner); owner && CanTakeActivation(*owner, leaving))
    return owner->handle;
  for (HWND each : State().topLevel) {
    Window* candidate = FindLocked(each);
    if (candidate && candidate->threadId == window->threadId && CanTakeActivation(*candidate, leaving))
      return each;
  }
  return nullptr;
}

void NoteActivation(HWND window) {
  if (!window)
    return;
  std::lock_guard<std::mutex> guard(State().lock);
  State().lastActivationMs = platform::MonotonicMs();
}

// Within the foreground program the active window is the foreground one: a
// dialog that a foreground window opens takes the foreground with it.
void FollowActivation(HWND window) {
  if (!window)
    return;
  std::lock_guard<std::mutex> guard(State().lock);
  Window* foreground = FindLocked(State().foreground);
  Window* active = FindLocked(window);
  if (foreground && active && foreground->threadId == active->threadId)
    State().foreground = window;
}

}  // namespace

namespace platform::user {

void LeaveActivation(HWND window) {
  HWND active = Read(&UserState::active);
  if (active && active == window) {
    HWND successor = SuccessorOf(window);
    SetActiveWindow(successor);
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().foreground == window)
      State().foreground = successor;
  }
  HWND focus = Read(&UserState::focus);
  if (IsWithin(window, focus)) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().focus == focus)
      State().focus = nullptr;  // the window is going away: no message to it
  }
}

void ReleaseCaptureWithin(HWND window) {
  if (IsWithin(window, Read(&UserState::capture)))
    ReleaseCapture();
}

}  // namespace platform::user

// ---- SetActiveWindow ----
HWND SetActiveWindow(HWND window) {
  if (window) {
    if (!FindOrFail(window))
      return nullptr;
    window = TopLevelOf(window);
  }
  HWND previous = Read(&UserState::active);
  if (previous == window)
    return previous;
  HWND focus = Read(&UserState::focus);
  Exchange(&UserState::active, window);
  NoteActivation(window);
  FollowActivation(window);
  // Caption bars show which window is active.
  gdi::DrawWindowFrame(previous);
  gdi::DrawWindowFrame(window);
  if (previous && IsWindow(previous))
    SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  if (focus && previous && IsWithin(previous, focus) && Read(&UserState::focus) == focus) {
    Exchange(&UserState::focus, nullptr);
    if (IsWindow(focus))
      SendMessageW(focus, WM_KILLFOCUS, 0, 0);
  }
  if (window && Read(&UserState::active) == window)
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  return previous;
}

// ---- GetActiveWindow ----
HWND GetActiveWindow() {
  return Read(&UserState::active);
}

// ---- SetFocus ----
HWND SetFocus(HWND window) {
  if (window && !FindOrFail(window))
    return nullptr;
  if (window) {
    HWND top = TopLevelOf(window);
    if (GetActiveWindow() != top)
      SetActiveWindow(top);
  }
  HWND previous = Read(&UserState::focus);
  if (previous == window)
    return previous;
  Exchange(&UserState::focus, window);
  if (previous && IsWindow(previous))
    SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window && Read(&UserState::focus) == window)
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

// ---- GetFocus ----
HWND GetFocus() {
  return Read(&UserState::focus);
}

// ---- GetLastActivePopup ----
// The topmost visible and enabled window owned, directly or not, by the
// window; the window itself when it owns none.
HWND GetLastActivePopup(HWND window) {
  std::vector<HWND> topLevel;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!FindLocked(window))
      return nullptr;
    topLevel = State().topLevel;
  }
  for (HWND each : topLevel) {
    if (each != window && IsOwnedBy(each, window) && IsWindowVisible(each) && IsWindowEnabled(each))
      return each;
  }
  return window;
}

// ---- SetForegroundWindow ----
// Bit 0 of the handle asks for the window's topmost owned window (an open
// dialog, say) in its place.
BOOL SetForegroundWindow(HWND window) {
  bool popup = (reinterpret_cast<uintptr_t>(window) & 1) != 0;
  HWND target = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) & ~static_cast<uintptr_t>(1));
  if (IsRemoteHandle(target))
    return platform::ipc::ForegroundRemote(window);
  if (!FindOrFail(target))
    return FALSE;
  if (popup)
    target = GetLastActivePopup(target);
  target = TopLevelOf(target);
  if (!IsLiveWindow(target))
    return FALSE;
  SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
  SetActiveWindow(target);
  Exchange(&UserState::foreground, target);
  return TRUE;
}

// ---- GetForegroundWindow ----
HWND GetForegroundWindow() {
  HWND foreground = Read(&UserState::foreground);
  return foreground ? foreground : GetActiveWindow();
}

// ---- EnableWindow ----
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    Window* found = FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = (found->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
      return wasDisabled;
    if (enable)
      found->style &= ~WS_DISABLED;
    else
      found->style |= WS_DISABLED;
  }
  if (!enable && IsWithin(window, GetFocus()))
    SetFocus(nullptr);
  // A window disabled while it holds the stylus (a box came up over it)
  // lets go of it: the release would never reach it.
  if (!enable)
    SendMessageW(window, WM_CANCELMODE, 0, 0);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// ---- IsWindowEnabled ----
BOOL IsWindowEnabled(HWND window) {
  std::lock_guard<std::mutex> guard(State().lock);
  Window* found = FindLocked(window);
  return found && !(found->style & WS_DISABLED);
}

// ---- SetCapture ----
HWND SetCapture(HWND window) {
  if (window && !FindOrFail(window))
    return nullptr;
  HWND previous = Exchange(&UserState::capture, window);
  if (previous && previous != window && IsWindow(previous))
    SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

// ---- ReleaseCapture ----
BOOL ReleaseCapture() {
  HWND previous = Exchange(&UserState::capture, nullptr);
  if (previous && IsWindow(previous))
    SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// ---- GetCapture ----
HWND GetCapture() {
  return Read(&UserState::capture);
}
