// The stylus and the keys inside the layer: how queued input events find
// their window, the key state that follows them, and the input queues'
// entry for injected events (see vocel/input.h for who injects).
//
// Events wait in the input queue of the thread that owned their target
// when they were injected, and are routed again when a thread takes them:
// keys to the focus window of that moment, the stylus to the capturing
// window or the window under its point.
#pragma once

#include "user/MessageQueue.h"

namespace platform::user {

// ---- With WaitCore::Mutex() held (they take the user lock) ----
// Where an event goes now: the message as its window receives it and that
// window's thread. False when it goes nowhere (no window there, a disabled
// window, a window that is gone).
bool RouteInputLocked(const InputEvent& event, MSG* msg, DWORD* threadId);
// A thread took the message made from event: the key state follows it and
// a stylus press is remembered for double taps.
void InputTakenLocked(const InputEvent& event, const MSG& msg);
// An event that reaches no window still leaves its key in its new state.
void InputDroppedLocked(const InputEvent& event);

// ---- Without locks ----
// A message box the user answers takes all input while it is up: keys go
// to it (the hot keys of the windows behind it arrive there as plain keys)
// and taps elsewhere are lost, so nothing behind the box acts.
void HoldInputFor(HWND box);
void ReleaseInputFrom(HWND box);
// Queues an event for the thread of the window it would reach now (always:
// never refused for a full queue). An event that no window would take
// leaves only its key state.
enum class Queued { Yes, Nowhere, Full };
Queued QueueInput(const InputEvent& event, bool always);
// Where the stylus last touched the screen.
POINT CursorPoint();
void SetCursorPoint(POINT point);
// The keys as they are now (before any thread took their messages).
void NoteLiveKey(const InputEvent& event);
bool IsKeyDownNow(BYTE key);
// The thread took a press of the stylus: the window's top-level window
// comes forward and becomes active unless it declines (WM_MOUSEACTIVATE). False when the
// press is to be dropped (MA_ACTIVATEANDEAT, MA_NOACTIVATEANDEAT).
bool ActivateForPress(const MSG& msg);

// Hot keys (hotkey.cpp): the window and id registered for a key with the
// current modifiers, or false. keyUp asks for the release of a key
// registered with MOD_KEYUP.
struct HotKeyMatch {
  HWND window;
  int id;
  UINT modifiers;
};
bool FindHotKey(UINT key, UINT modifiers, bool keyUp, HotKeyMatch* match);

}  // namespace platform::user
