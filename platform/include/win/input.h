// Input state: keys held down and hot keys.
#pragma once

#include "win/types.h"

// The state of a key: the high bit set while it is down.
SHORT GetKeyState(int virtualKey);
// WM_HOTKEY goes to window for the key with those modifiers (MOD_KEYUP:
// also when it is released).
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);
