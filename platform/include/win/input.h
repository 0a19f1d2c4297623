// Input state: keys held down and hot keys.
#pragma once

#include "win/types.h"

// wParam of the stylus messages.
#define MK_LBUTTON 0x0001

// Answers to WM_MOUSEACTIVATE.
#define MA_ACTIVATE 1
#define MA_NOACTIVATE 3

// The state of a key: the high bit set while it is down.
SHORT GetKeyState(int virtualKey);
// WM_HOTKEY goes to window for the key with those modifiers (MOD_KEYUP:
// also when it is released).
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);
