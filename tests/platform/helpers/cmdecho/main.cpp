// cmdecho: writes its command line and its module's path under
// HKLM\Test\Child ("CommandLine", "Module", REG_SZ) and ends with exit code
// 7, or 1 when the registry refused. Started with "-give-up-a-thread" it
// also gives up a running thread (TerminateThread) that writes "ThreadEnd"
// there once it ran out, 300 ms later.

#include <windows.h>

#include <iterator>
#include <string>

namespace {

LONG SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
  DWORD size = static_cast<DWORD>((std::char_traits<WCHAR>::length(text) + 1) * sizeof(WCHAR));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

constexpr WCHAR kGiveUpAThread[] = u"-give-up-a-thread";

// Tells that it runs, sleeps a while, then notes that it ran to its end.
DWORD WINAPI RunOutSlowly(void* running) {
  SetEvent(static_cast<HANDLE>(running));
  Sleep(300);
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Child", 0, nullptr, 0, 0, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    SetText(key, u"ThreadEnd", u"ran out");
    RegCloseKey(key);
  }
  return 0;
}

// A thread that TerminateThread gives up while it runs.
bool GiveUpAThread() {
  static HANDLE running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = running ? CreateThread(nullptr, 0, RunOutSlowly, running, 0, nullptr) : nullptr;
  if (!thread)
    return false;
  const BOOL givenUp = WaitForSingleObject(running, INFINITE) == WAIT_OBJECT_0 && TerminateThread(thread, 0);
  CloseHandle(thread);
  return givenUp != FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  WCHAR module[MAX_PATH];
  if (!instance || GetModuleFileNameW(nullptr, module, MAX_PATH) == 0)
    return 1;
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Child", 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 1;
  LONG error = SetText(key, u"CommandLine", commandLine);
  if (error == ERROR_SUCCESS)
    error = SetText(key, u"Module", module);
  RegCloseKey(key);
  if (std::char_traits<WCHAR>::compare(commandLine, kGiveUpAThread, std::size(kGiveUpAThread)) == 0 &&
      !GiveUpAThread())
    return 1;
  return error == ERROR_SUCCESS ? 7 : 1;
}
