// Input as the device's user gives it: the stylus on the screen and the
// device's keys. The layer's own interface, not the platform's: the
// screen's window (SDL), the device tool (through the process's window
// socket) and tests call it; the system never does.
//
// Every call may come from any thread. Events queue for the program's
// window thread in order and are routed when it takes them.
#pragma once

#include <windows.h>

#include <string>

namespace device {

enum class Stylus {
  Down,  // refused off the screen or when the stylus is already down
  Move,  // only while down; points off the screen are moved onto its edge
  Up,    // only while down; never refused for a full queue
};

// Screen coordinates. False when refused (see above) or when the input
// queue is full (a flood).
bool InjectStylus(Stylus action, int x, int y);

// A device key (virtual-key code 1-254) goes down or up. A release is
// never refused for a full queue; a release of a key that is not down is
// ignored. False for an unknown code or a full queue.
bool InjectKey(UINT key, bool down);

// Characters as the device's input panel types them: one WM_CHAR each to
// the focus window. False when the queue cannot take them all.
bool InjectText(const std::u16string& text);

// The device tool's names of the keys ("soft1", "back", "action", "up",
// "0", "star", "app3", "volup", ...), compared without case, or a number
// ("0x26", "38"). 0 for an unknown name.
UINT KeyByName(const std::string& name);

}  // namespace device
