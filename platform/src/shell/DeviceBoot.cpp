// The device's boot step and its hardware buttons: what the keypad and the
// boot loader of a device would do, for the device tool and the tests.

#include "device/ServiceLock.h"
#include "device/ServiceStarter.h"
#include "ipc/RemoteScreen.h"
#include "shell/ShellMessages.h"
#include "user/Input.h"

#include <vocel/devicepower.h>
#include <vocel/input.h>
#include <vocel/notifyservice.h>
#include <vocel/services.h>
#include <vocel/shell.h>

#include <windows.h>

#include <string>

namespace device {

// Brings a device up in a fixed order and plays button presses into it. BootDevice switches the
// power on, starts the notification service, the other services and the shell, then has the shell
// run its start-up folder. PressButton looks for a holder of the key in this process, then in
// another one, and turns to the shell last. Both reach the shell's window through ShellWindow,
// which calls StartShell before it looks.
const char16_t kShellWindowClass[] = u"DeviceShellWindow";

namespace {

using namespace platform::shell;

// The keypad's auto-repeat: a held key repeats after this delay, then at
// this interval.
constexpr DWORD kRepeatDelayMs = 500;
constexpr DWORD kRepeatIntervalMs = 100;
// A held button is let go after this, whatever was asked.
constexpr DWORD kMaxHoldMs = 10000;

HWND ShellWindow() {
  return StartShell() ? FindWindowW(kShellWindowClass, nullptr) : nullptr;
}

// Down, the repeats of a hold, up: each through deliver(key, down).
template <typename Deliver>
bool PressAndHold(UINT key, DWORD holdMs, Deliver deliver) {
  if (!deliver(key, true))
    return false;
  const DWORD held = holdMs < kMaxHoldMs ? holdMs : kMaxHoldMs;
  if (held >= kRepeatDelayMs) {
    Sleep(kRepeatDelayMs);
    // A hold of 750 ms repeats at 500 and 600 and lets go at 700, since one more interval would
    // pass 750. A hold of exactly 500 has no repeat.
    for (DWORD elapsed = kRepeatDelayMs; elapsed + kRepeatIntervalMs <= held; elapsed += kRepeatIntervalMs) {
      deliver(key, true);
      Sleep(kRepeatIntervalMs);
    }
  } else if (held) {
    Sleep(held);
  }
  // The up goes out even when a repeat failed, so that the key is not left down.
  return deliver(key, false);
}

bool PressInOtherProcess(UINT key, DWORD holdMs, DWORD* process) {
  platform::ipc::ScreenPeer peer;
  if (!platform::ipc::FindHotKeyOwner(key, MOD_WIN, &peer))
    return false;
  *process = peer.process;
  return PressAndHold(key, holdMs, [&](UINT pressed, bool down) {
    DWORD error = 0;
    const auto action = down ? platform::ipc::WireInput::KeyDown : platform::ipc::WireInput::KeyUp;
    return platform::ipc::SendInput(peer, platform::ipc::MakeInputRequest(action, pressed, 0, 0), {}, &error) &&
           error == 0;
  });
}

bool HeldHere(UINT key) {
  platform::user::HotKeyMatch match;
  // A hot key whose window is gone does not count as held, so the press goes on to the next taker.
  return platform::user::FindHotKey(key, MOD_WIN, false, &match) && IsWindow(match.window);
}

}  // namespace

bool StartShell() {
  return platform::StartDeviceProgram(kShellProgram, kShellLock);
}

bool ShellRunning() {
  return platform::ServiceLock::IsHeld(kShellLock);
}

bool BootDevice(std::string* report) {
  report->clear();
  // A failed step here clears the result but lets the later ones run; only a missing shell ends
  // the boot early.
  bool booted = SwitchPower(PowerState::On);
  if (!StartNotificationService()) {
    report->append("the notification service did not start\n");
    booted = false;
  }
  const int services = BootServices();
  if (services < 0) {
    report->append("the service manager did not start\n");
    booted = false;
  } else {
    report->append("services running: " + std::to_string(services) + "\n");
  }
  HWND shell = ShellWindow();
  if (!shell) {
    report->append("the shell did not start\n");
    return false;
  }
  // Sent, not posted: the call returns once the shell has gone through the folder, and the reply
  // is its count of programs started.
  const LRESULT started = SendMessageW(shell, kShellRunStartup, 0, 0);
  report->append("start-up programs started: " + std::to_string(started) + "\n");
  return booted;
}

ButtonOutcome PressButton(UINT key, DWORD holdMs, DWORD* process) {
  *process = 0;
  if (HeldHere(key)) {
    *process = GetCurrentProcessId();
    return PressAndHold(key, holdMs, [](UINT pressed, bool down) { return InjectKey(pressed, down); })
               ? ButtonOutcome::Program
               : ButtonOutcome::Failed;
  }
  if (PressInOtherProcess(key, holdMs, process))
    return ButtonOutcome::Program;
  // An owner was found but the press failed: the shell must not act on it as well.
  if (*process)
    return ButtonOutcome::Failed;
  HWND shell = ShellWindow();
  if (!shell)
    return ButtonOutcome::Failed;
  // The shell answers 0 both for a key without a command and for a command that did not start.
  return SendMessageW(shell, kShellButtonPressed, key, 0) ? ButtonOutcome::Shell : ButtonOutcome::Nothing;
}

}  // namespace device
