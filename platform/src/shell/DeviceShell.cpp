// The device's shell: one process per device root (the one that holds
// <run>/shell.lock). Its hidden window takes the buttons no program holds,
// the boot step's request to run the start-up folder and the broadcast
// that the key table changed. Reports go to standard error
// (<run>/shell.log).

#include "device/DeviceProcessSupport.h"
#include "device/ServiceLock.h"
#include "shell/KeyTable.h"
#include "shell/ShellMessages.h"
#include "shell/Shortcut.h"
#include "text/Utf.h"

#include <vocel/device.h>
#include <vocel/deviceprocess.h>
#include <vocel/shell.h>

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform::shell {

namespace {

constexpr UINT_PTR kRootWatchTimer = 1;
// How often the shell looks whether its root is still there.
constexpr UINT kRootWatchMs = 1000;

struct ShellState {
  KeyTable keys;
  std::string root;
};

ShellState& State() {
  static ShellState* state = new ShellState;  // one shell per process, until it ends
  return *state;
}

bool StartCommand(const std::u16string& command) {
  std::u16string program;
  std::u16string arguments;
  if (!SplitCommand(command, &program, &arguments)) {
    ReportFromDeviceProcess("no program in \"" + ToUtf8(command) + "\"");
    return false;
  }
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(program.c_str(), &arguments[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                      &started)) {
    ReportFromDeviceProcess("cannot start " + ToUtf8(program) + ": error " + std::to_string(GetLastError()));
    return false;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

// The whole file when it is small enough to be a shortcut.
bool ReadShortcutFile(const std::u16string& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  bytes->assign(kMaxShortcutBytes + 1, '\0');
  DWORD got = 0;
  const bool read = ReadFile(file, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &got, nullptr);
  CloseHandle(file);
  bytes->resize(got);
  return read && got <= kMaxShortcutBytes;
}

std::vector<std::u16string> ShortcutNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + u"\\*.lnk").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

int RunStartupFolder() {
  WCHAR folder[MAX_PATH];
  if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_STARTUP, TRUE))
    return 0;
  int started = 0;
  for (const std::u16string& name : ShortcutNames(folder)) {
    const std::u16string path = std::u16string(folder) + u"\\" + name;
    std::string bytes;
    std::u16string command;
    if (!ReadShortcutFile(path, &bytes) || !ParseShortcut(bytes, &command)) {
      ReportFromDeviceProcess("not a shortcut: " + ToUtf8(path));
      continue;
    }
    if (StartCommand(command))
      ++started;
  }
  return started;
}

// A table change told before the press counts for it, though the press came
// as a sent message, which the queue serves before posted ones.
void TakePendingTableChanges(HWND window) {
  MSG message;
  while (PeekMessageW(&message, window, WM_SETTINGCHANGE, WM_SETTINGCHANGE, PM_REMOVE))
    DispatchMessageW(&message);
}

LRESULT PressButton(HWND window, WPARAM key) {
  TakePendingTableChanges(window);
  std::u16string command;
  if (!State().keys.CommandFor(static_cast<UINT>(key), &command))
    return 0;
  return StartCommand(command) ? 1 : 0;
}

LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTINGCHANGE:
      if (wParam == SPI_APPBUTTONCHANGE)
        State().keys.Load();
      return 0;
    case kShellButtonPressed:
      return PressButton(window, wParam);
    case kShellRunStartup:
      return RunStartupFolder();
    case WM_TIMER:
      // A root that is gone ends the shell at once, touching nothing: it
      // may be being removed.
      if (wParam == kRootWatchTimer && !HostPathExists(State().root))
        _exit(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND CreateShellWindow() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = ShellWindowProc;
  windowClass.lpszClassName = device::kShellWindowClass;
  if (!RegisterClassW(&windowClass))
    return nullptr;
  return CreateWindowExW(0, device::kShellWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace

}  // namespace platform::shell

namespace device {

using namespace platform::shell;

int RunShell(int readyFd) {
  platform::ServiceLock lock(kShellLock);
  if (!platform::TakeTheRoot(&lock, &readyFd))
    return 0;
  State().root = Root();
  State().keys.Load();
  HWND window = CreateShellWindow();
  if (!window || !SetTimer(window, kRootWatchTimer, kRootWatchMs, nullptr)) {
    platform::ReportFromDeviceProcess("cannot create the shell's window");
    TellStarter(&readyFd, false);
    return 1;
  }
  TellStarter(&readyFd, true);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0)
    DispatchMessageW(&message);
  return 0;
}

}  // namespace device
