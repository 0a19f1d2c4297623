// Which device key a key of the desktop's keyboard stands for. The table is
// the one the README shows: F1/F2 the soft keys, Esc Back, Enter the action
// key, the arrows, digits and letters, F8 '*' and F9 '#', F3/F4 talk and end,
// F6/F7 and Page Up/Down the volume, F10 record, Ctrl+F1...F12 and
// Ctrl+Shift+F1...F3 the application buttons 1-15, and the modifier keys.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::display {

// The device key of a host key code with the host's modifiers (kHost*), or
// 0 when the key means nothing on the device.
UINT DeviceKeyOf(int hostKeyCode, uint16_t modifiers);

// How a character the host typed reaches the device: as a key press ('*'
// and '#' have keys), as nothing (the key itself already typed it: letters,
// digits, space), or as text (everything else).
enum class TypedAs { Key, AlreadyTyped, Text };
TypedAs HowTyped(char32_t character, UINT* key);

}  // namespace platform::display
