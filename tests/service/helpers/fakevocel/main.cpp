// fakevocel: appends its command line and a line feed (UTF-16) to
// "\starts.txt", then sets the device-wide event "FakeVocel started". When
// the DWORD HKLM\Test\FakeVocel "StayIdle" is 1 it then waits in its message
// loop, idle, until the manual-reset event "FakeVocel quit" is set, as a
// first instance of the program would keep running. Exit code 0, or 1 when
// it could not record.

#include <windows.h>

namespace {

constexpr WCHAR kStartsFile[] = u"\\starts.txt";
constexpr WCHAR kStartedEvent[] = u"FakeVocel started";
constexpr WCHAR kQuitEvent[] = u"FakeVocel quit";

bool Record(const WCHAR* commandLine) {
  HANDLE file = CreateFileW(kStartsFile, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  const WCHAR lineFeed = u'\n';
  bool done = WriteFile(file, commandLine, static_cast<DWORD>(wcslen(commandLine) * sizeof(WCHAR)), &written,
                        nullptr) &&
              WriteFile(file, &lineFeed, sizeof lineFeed, &written, nullptr);
  CloseHandle(file);
  return done;
}

bool ShouldStayIdle() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\FakeVocel", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD value = 0;
  DWORD size = sizeof value;
  LONG error = RegQueryValueExW(key, u"StayIdle", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return error == ERROR_SUCCESS && value == 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, kQuitEvent);
  bool stay = ShouldStayIdle();
  bool recorded = Record(commandLine);
  HANDLE started = CreateEventW(nullptr, FALSE, FALSE, kStartedEvent);
  SetEvent(started);
  CloseHandle(started);
  if (stay && quit)
    MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT);
  CloseHandle(quit);
  return recorded ? 0 : 1;
}
