// The shell area's private interface: the soft-key bars of the process and
// the keys the shell takes for them.
#pragma once

#include <windows.h>

namespace platform::shell {

// The bar the soft keys and Back go to: the one of the active window (or
// of the window it belongs to), else the newest shown bar; null when none.
HWND ActiveMenuBar();

// Bars come and go, or change the keys they override: the shell takes the
// soft keys while any bar exists, and Back while any bar overrides it.
void KeysChanged();
// Whether some bar overrides Back.
bool AnyBarOverridesBack();
bool AnyBarExists();

// The key's default action when no bar takes it: the key goes to the window
// that has the focus.
void PassKeyToFocus(UINT virtualKey, bool keyUp);

// The core library's export "UnregisterFunc1": frees a key the shell holds,
// so that the program may register it itself.
BOOL UnregisterFunc1(UINT modifiers, UINT virtualKey);

}  // namespace platform::shell
