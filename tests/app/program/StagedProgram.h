// The staged program (\Program Files\Vocel\Vocel.exe) started as a device
// process by a test, the way a user, a notification or the call service
// starts it.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

extern const WCHAR kStagedProgram[];  // \Program Files\Vocel\Vocel.exe
extern const WCHAR kStagedAppId[];    // the main window's class
extern const WCHAR kStagedAppKey[];   // the program's settings
constexpr DWORD kStagedPatienceMs = 20000;

// Stages the program and the WAV encoder and picks the WAV preset, so that
// the recording the program prepares at start has an encoder. Fails the
// current test when it cannot: call it through ASSERT_NO_FATAL_FAILURE.
void StageProgramWithWavPreset();

// Whether the screenshot at devicePath shows more than one colour: a
// screen not yet painted is all one colour, and would look steady too.
bool ShowsAPicture(const WCHAR* devicePath);

// Serves this thread's messages until the handle is signalled; false when
// it was not within kStagedPatienceMs.
bool ServeMessagesUntil(HANDLE handle);

// Looks at the condition every 10 ms until it holds; false when it did not
// within kStagedPatienceMs.
template <typename Condition>
bool WaitUntil(Condition condition) {
  const DWORD deadline = GetTickCount() + kStagedPatienceMs;
  while (!condition()) {
    if (static_cast<LONG>(deadline - GetTickCount()) <= 0)
      return false;
    Sleep(10);
  }
  return true;
}

class StagedProgram {
 public:
  explicit StagedProgram(const std::u16string& commandLine);
  // A program still running is asked to close and waited for.
  ~StagedProgram();
  StagedProgram(const StagedProgram&) = delete;
  StagedProgram& operator=(const StagedProgram&) = delete;

  bool Started() const { return m_started; }
  HANDLE Handle() const { return m_info.hProcess; }
  DWORD ProcessId() const { return m_info.dwProcessId; }
  bool Running() const { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }

  // The exit code once the program has ended, serving this thread's
  // messages meanwhile (a hand-over sends to windows of this thread);
  // STILL_ACTIVE when it did not end in time.
  DWORD ExitCode() const;
  // The instance's window, once the program has made it; null when the
  // program ended first.
  HWND WaitForWindow() const;

 private:
  BOOL m_started = FALSE;
  PROCESS_INFORMATION m_info{};
};

}  // namespace testing_support
