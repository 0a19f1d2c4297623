/*
 * Puts the program on the device, runs it as a process of its own and lets a test wait for it
 * within a time limit. Staging comes first, since the constructor starts the executable at the
 * staged path. The later methods work on the handles kept in m_info, so they need a start that
 * succeeded. ExitCode dispatches the thread's messages while it waits; WaitForWindow and the
 * destructor do not.
 */
#include "app/program/StagedProgram.h"

#include <gtest/gtest.h>

#include <vector>

#include <aygshell.h>

#include "foundation/RegKey.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

namespace testing_support {

const WCHAR kStagedProgram[] = u"\\Program Files\\Vocel\\Vocel.exe";
const WCHAR kStagedAppId[] = u"TarvoVocel";
const WCHAR kStagedAppKey[] = u"\\Software\\Tarvo\\Vocel";

void StageProgramWithWavPreset() {
  ASSERT_EQ(RunDeviceTool({"stage", BuildBinFolder()}).exitCode, 0);
  ASSERT_FALSE(InstallWavPlugin().empty());
  RegKey key(kStagedAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  key.SetDword(u"RecID", 2);  // the WAV preset: 22050 Hz, 16 bits, mono
  key.Flush();
}

StagedProgram::StagedProgram(const std::u16string& commandLine) {
  // CreateProcessW may write to the command line, so it gets a writable copy with its own
  // terminating zero.
  std::vector<WCHAR> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  m_started =
      CreateProcessW(kStagedProgram, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &m_info);
}

StagedProgram::~StagedProgram() {
  if (!m_started)
    return;
  // A wait of 0 ms only asks whether the process still runs.
  if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
    if (HWND window = FindWindowW(kStagedAppId, nullptr))
      PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(m_info.hProcess, kStagedPatienceMs);
  }
  CloseHandle(m_info.hThread);
  CloseHandle(m_info.hProcess);
}

bool ShowsAPicture(const WCHAR* devicePath) {
  HBITMAP picture = SHLoadImageFile(devicePath);
  if (!picture)
    return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, picture);
  BITMAP info = {};
  GetObjectW(picture, sizeof info, &info);
  const COLORREF first = GetPixel(dc, 0, 0);
  bool more = false;
  // Samples every eighth pixel and stops at the first one that differs from the corner.
  for (int y = 0; y < info.bmHeight && !more; y += 8) {
    for (int x = 0; x < info.bmWidth && !more; x += 8)
      more = GetPixel(dc, x, y) != first;
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(picture);
  return more;
}

bool ServeMessagesUntil(HANDLE handle) {
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  for (;;) {
    const DWORD now = GetTickCount();
    // The signed difference survives the tick counter's wrap: deadline 0x10 and now 0xFFFFFFF0
    // leave 32 ms.
    if (static_cast<LONG>(deadline - now) <= 0)
      return false;
    if (MsgWaitForMultipleObjects(1, &handle, FALSE, deadline - now, QS_ALLINPUT) == WAIT_OBJECT_0)
      return true;
    MSG message;
    // Empties the queue, because the wait wakes only for new messages.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
  }
}

DWORD StagedProgram::ExitCode() const {
  if (!ServeMessagesUntil(m_info.hProcess))
    return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(m_info.hProcess, &code);
  return code;
}

HWND StagedProgram::WaitForWindow() const {
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
    if (HWND window = FindWindowW(kStagedAppId, nullptr))
      return window;
    // Doubles as the pause between two looks for the window.
    if (WaitForSingleObject(m_info.hProcess, 10) == WAIT_OBJECT_0)
      return nullptr;
  }
  return nullptr;
}

}  // namespace testing_support
