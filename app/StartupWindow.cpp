/*
 * Registers a class named appId and creates its one window, whose procedure turns messages into
 * calls on TheApplication. Closing takes two steps: WM_CLOSE destroys the window, and the
 * WM_DESTROY that follows tells the application and then ends the message loop.
 */
#include "app/StartupWindow.h"

#include "app/Application.h"
#include "app/SingleInstance.h"

HWND StartupWindow::Create(HINSTANCE instance, const WCHAR* appId, const WCHAR* title) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = appId;
  if (!RegisterClassW(&windowClass))
    return nullptr;
  HWND window = CreateWindowExW(0, appId, title, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  // A failed Create leaves no class behind, so Unregister is due only after a successful one.
  if (!window)
    UnregisterClassW(appId, instance);
  return window;
}

void StartupWindow::Unregister(HINSTANCE instance, const WCHAR* appId) {
  UnregisterClassW(appId, instance);
}

LRESULT CALLBACK StartupWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: {
      // The data of WM_COPYDATA is valid only while the message is handled, so the command line is
      // run before returning.
      WCHAR commandLine[kMaxCommandLineChars];
      if (ReadForwardedCommandLine(reinterpret_cast<const COPYDATASTRUCT*>(lParam), commandLine,
                                   kMaxCommandLineChars))
        TheApplication.ExecuteCommandLine(commandLine);
      return TRUE;
    }
    case WM_CLOSE:
      // The settings are saved by the shutdown that follows the loop.
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      TheApplication.MainWindowClosed();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
