// The messages through which other processes of the device reach the
// shell's hidden window (class device::kShellWindowClass). They carry no
// pointers, so they cross processes.
#pragma once

#include <windows.h>

namespace platform::shell {

// wParam: the key code of a hardware button that no program holds. The
// shell starts the key's command: result 1, or 0 when none is mapped or it
// cannot be started.
constexpr UINT kShellButtonPressed = WM_APP + 0x10;
// The device booted: the shell runs the start-up folder's shortcuts.
// Result: how many programs it started.
constexpr UINT kShellRunStartup = WM_APP + 0x11;

constexpr char kShellLock[] = "shell";
constexpr char kShellProgram[] = "vshell";

}  // namespace platform::shell
