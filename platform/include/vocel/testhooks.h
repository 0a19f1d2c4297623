// Hooks through which tests drive parts of the layer that would otherwise
// wait for a user. The layer's own interface, not the platform's: the
// system never calls it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace device {

// One message box as the program asked for it.
struct MessageBoxRecord {
  HWND owner;
  std::u16string caption;
  std::u16string text;
  UINT type;
  DWORD threadId;
};

// Answers a box instead of the user; returns the button id (IDOK, IDYES, ...).
typedef int (*MessageBoxAnswer)(const MessageBoxRecord& box, void* context);

// With no hook set, every box is answered with its default button.
void SetMessageBoxAnswer(MessageBoxAnswer answer, void* context);

// Every box shown since the last ClearMessageBoxes, oldest first.
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();

// How many times MessageBeep was called since the process started.
unsigned BeepCount();

}  // namespace device
