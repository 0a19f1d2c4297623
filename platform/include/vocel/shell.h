// The device's shell: the device process vshell, which starts programs for
// the hardware buttons that no running program took (the key table under
// HKEY_LOCAL_MACHINE "Software\Microsoft\Shell\Keys", reloaded when a
// WM_SETTINGCHANGE with SPI_APPBUTTONCHANGE is broadcast) and runs the
// start-up folder's shortcuts when the device boots. Also the device's boot
// step and its buttons. The layer's own interface, not the platform's.
#pragma once

#include <windows.h>

#include <string>

namespace device {

// The shell's hidden window, which takes the button presses and start-up
// requests of other processes.
extern const char16_t kShellWindowClass[];

bool StartShell();
bool ShellRunning();

// Boots the device: switches it on, starts the notification service, the
// service manager with every registered service, and the shell, which runs
// the shortcuts of the start-up folder. *report tells what was started.
// False when a part could not be started.
bool BootDevice(std::string* report);

enum class ButtonOutcome {
  Program,  // a running program holds the button: it got the press
  Shell,    // the shell started the command mapped to the button
  Nothing,  // nobody holds the button and no command is mapped to it
  Failed,   // the press could not be delivered
};

// Presses a hardware button (an application button 0xC1-0xCF) as the
// device's keypad would: the program whose window grabbed it as a hot key
// gets the press (held for holdMs with the keypad's auto-repeat, then
// released); else the shell starts its mapped command. *process: the
// program's process id.
ButtonOutcome PressButton(UINT key, DWORD holdMs, DWORD* process);

// The shell itself: the body of vshell.
int RunShell(int readyFd);

}  // namespace device
