// The stand-in program (tests/service/helpers/fakevocel) installed in the
// device's program folder, and what it was started with: one UTF-16 line per
// start in "\starts.txt".
#pragma once

#include "platform/module/StagedHelper.h"
#include "support/TestDevice.h"

#include <windows.h>

#include <string>
#include <vector>

namespace service_tests {

// Far longer than a start takes on any machine; the test fails, not hangs.
constexpr DWORD kStartsWithinMs = 20000;

// "\Program Files\Vocel\Vocel.exe" and the installation key naming its
// folder, as the device's installer writes it (staging writes it only when
// the build made the real program).
inline bool InstallStandInProgram() {
  if (!module_tests::StageHelper("fakevocel", "\\Program Files\\Vocel", "Vocel.exe"))
    return false;
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Tarvo Vocello", 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const char16_t folder[] = u"\\Program Files\\Vocel";
  const LONG error = RegSetValueExW(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
  RegCloseKey(key);
  return error == ERROR_SUCCESS;
}

inline std::vector<std::u16string> ProgramStarts() {
  std::string bytes = testing_support::ReadHostFile(testing_support::HostPath("\\starts.txt"));
  std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
  std::vector<std::u16string> lines;
  for (size_t start = 0, end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The command lines once there are count of them, fewer when they did not
// come in time. started: the stand-in's auto-reset event "FakeVocel started".
inline std::vector<std::u16string> WaitForProgramStarts(HANDLE started, size_t count) {
  for (;;) {
    std::vector<std::u16string> starts = ProgramStarts();
    if (starts.size() >= count || WaitForSingleObject(started, kStartsWithinMs) == WAIT_TIMEOUT)
      return starts;
  }
}

}  // namespace service_tests
