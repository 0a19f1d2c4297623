// The stylus and the keys: key state, hot keys, synthesised key events and
// the window under a point. Stylus presses arrive as WM_LBUTTONDOWN /
// WM_MOUSEMOVE / WM_LBUTTONUP in client coordinates (presses on a window's
// frame as the WM_NC* forms in screen coordinates), keys as WM_KEYDOWN /
// WM_KEYUP to the focus window, registered hot keys as WM_HOTKEY.
#pragma once

#include "win/types.h"

#ifndef ERROR_HOTKEY_ALREADY_REGISTERED
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409L
#endif
#ifndef ERROR_HOTKEY_NOT_REGISTERED
#define ERROR_HOTKEY_NOT_REGISTERED 1419L
#endif

// Presses on a window's frame.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define HTCLIENT 1
#define HTCAPTION 2
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTBORDER 18

// wParam of the stylus messages.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// Answers to WM_MOUSEACTIVATE.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// keybd_event flags.
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004

// Keys of the handhelds beyond the desktop's.
#define VK_TSTAR VK_F8
#define VK_TPOUND VK_F9
#define VK_OFF 0xDF

// High bit: the key is down; low bit (GetKeyState): toggled by each press.
// GetKeyState follows the key messages the thread has taken, GetAsyncKeyState
// the keys as they are now.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
VOID keybd_event(BYTE key, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);

// The key with exactly these modifiers (MOD_ALT, MOD_CONTROL, MOD_SHIFT,
// MOD_WIN; the application buttons 0xC1-0xCF always carry MOD_WIN alone)
// sends WM_HOTKEY (wParam id, lParam MAKELPARAM(modifiers, key)) to the
// window instead of WM_KEYDOWN. With MOD_KEYUP its release sends WM_HOTKEY
// too, with MOD_KEYUP in the modifiers; without it the release arrives as
// WM_KEYUP at the focus window. The window must belong to the calling
// thread; a hot key dies with its window.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT key);
BOOL UnregisterHotKey(HWND window, int id);

BOOL GetCursorPos(LPPOINT point);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
UINT GetDoubleClickTime();
