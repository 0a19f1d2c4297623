// What the stand-in program (tests/service/helpers/fakevocel) was started
// with: one UTF-16 line per start in "\starts.txt".
#pragma once

#include "support/TestDevice.h"

#include <windows.h>

#include <string>
#include <vector>

namespace service_tests {

// Far longer than a start takes on any machine; the test fails, not hangs.
constexpr DWORD kStartsWithinMs = 20000;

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
