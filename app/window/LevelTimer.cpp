/*
 * Wraps one window timer that can be suspended and later resumed with the same interval.
 */
#include "app/window/LevelTimer.h"

namespace {
constexpr UINT kDefaultIntervalMs = 80;
}  // namespace

void LevelTimer::Start(UINT intervalMs) {
  m_intervalMs = intervalMs ? intervalMs : kDefaultIntervalMs;
  m_running = SetTimer(m_window, kLevelTimerId, m_intervalMs, nullptr) != 0;
  m_suspended = FALSE;
}

void LevelTimer::Stop() {
  if (m_running)
    KillTimer(m_window, kLevelTimerId);
  m_running = FALSE;
  m_suspended = FALSE;
}

void LevelTimer::Suspend() {
  if (!m_running)
    return;
  Stop();
  // Set after Stop, which clears the flag; the other way round Resume would do nothing.
  m_suspended = TRUE;
}

void LevelTimer::Resume() {
  if (m_suspended)
    Start(m_intervalMs);
}
