// Installs and removes the call-watching service: its registration under
// HKLM "Services\Callward", its activation by the device's service manager
// and the start-up shortcut that activates it again at every boot. Made on
// the stack for one install or removal; UI thread.
#pragma once

#include <windows.h>

class ServiceInstaller {
 public:
  // Activates the service and writes the start-up shortcut. On failure the
  // cause is on the error stack and nothing stays written.
  BOOL Install();
  // Deregisters the running service, deletes its registration and the
  // shortcut. TRUE when a running service was deregistered.
  BOOL Remove();

  void RegisterService();
  void DeleteServiceKey();
  BOOL ActivateCallService(const WCHAR* serviceName);
  BOOL DeactivateCallService(const WCHAR* prefix);
  void CreateStarterShortcut();
  void DeleteStarterShortcut();
};

// The shortcut's exact bytes for a program at programPath: "69#" and the
// starter's path in double quotes, 8-bit, no line end. FALSE when the path
// has no folder or cannot be converted.
BOOL FormatStarterShortcut(const WCHAR* programPath, char* out, int outBytes, int* length);
