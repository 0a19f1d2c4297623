// Update areas and WM_PAINT. Each window's update area is one rectangle
// (the union of what was invalidated) in client coordinates. WM_PAINT is not
// posted: a thread's queue makes it when nothing posted or typed is waiting
// and one of the thread's shown windows has a non-empty update area (parents
// before their children); BeginPaint and ValidateRect empty the area, so
// the message stops.
//
// When windows are shown, hidden, moved, resized or restacked, the screen
// area that changed is exposed: every window showing there gets that part
// added to its update area and its frame drawn again, and what no window
// covers shows the desktop colour.
#pragma once

#include "user/user_private.h"

namespace platform::user {

// ---- With State().lock held ----
// Adds rect (client coordinates, cut to the client area) to the update
// area. Returns true when the area was empty before: its thread must be
// woken (WakeForPaint, after the lock is released).
bool AddUpdateLocked(Window& window, const RECT& rect, bool erase);
// Empties the update area and tells what it held.
void TakeUpdateLocked(Window& window, RECT* rect, bool* erase);

// ---- With WaitCore::Mutex() held (they take the user lock) ----
// The first window of the thread that needs painting and that the message
// filter takes (a window and its descendants, or null for all), or null.
HWND NextWindowToPaint(DWORD threadId, HWND filter);

// ---- Without locks ----
// Wakes the thread whose window needs painting (only its own queue paints
// it), or every waiting thread for 0 when windows of several threads do.
void WakeForPaint(DWORD threadId);
// The screen changed in area (screen coordinates).
void ExposeScreenArea(const RECT& area);
// The window's place on the screen, whole, or empty when it is not shown.
RECT ShownScreenRect(HWND window);

}  // namespace platform::user
