// Window timer 1212 of the main window, which drives the level display,
// the position and the times while recording, playing or monitoring. It is
// suspended while the window is inactive. UI thread only.
#pragma once

#include <windows.h>

constexpr UINT_PTR kLevelTimerId = 1212;

class LevelTimer {
 public:
  explicit LevelTimer(HWND window) : m_window(window) {}
  ~LevelTimer() { Stop(); }
  LevelTimer(const LevelTimer&) = delete;
  LevelTimer& operator=(const LevelTimer&) = delete;

  // intervalMs: the level meter's, 0 for the default 80 ms.
  void Start(UINT intervalMs);
  void Stop();
  void Suspend();
  void Resume();
  BOOL IsRunning() const { return m_running; }
  BOOL IsSuspended() const { return m_suspended; }

 private:
  HWND m_window;
  UINT m_intervalMs = 0;
  BOOL m_running = FALSE;
  BOOL m_suspended = FALSE;
};
