// The window of class AppID that makes this process the running instance:
// it receives the command lines of later starts (WM_COPYDATA) and ends the
// program on WM_CLOSE. It stays invisible; it stands where the skinned main
// window will be created, and carries the same two duties until then.
#pragma once

#include <windows.h>

class StartupWindow {
 public:
  // Registers the class appId and creates the window; null on failure.
  static HWND Create(HINSTANCE instance, const WCHAR* appId, const WCHAR* title);
  // Unregisters the class (after the window was destroyed).
  static void Unregister(HINSTANCE instance, const WCHAR* appId);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
