// idler: waits until the device-wide manual-reset event "Idler quit" is set,
// in its message loop (command line "idle": it goes idle at once) or
// outside it (any other command line: it never goes idle), then ends with 0.

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, u"Idler quit");
  if (!quit)
    return 1;
  if (wcscmp(commandLine, u"idle") == 0)
    MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT);
  else
    WaitForSingleObject(quit, INFINITE);
  CloseHandle(quit);
  return 0;
}
