// Wave output driver.

#include "mmsystem/WaveOutDriver.h"

#include <cstring>

#include "mmsystem/PcmFormat.h"

namespace platform {
namespace audio {
namespace {

// A sound card is kept about this far ahead of what it plays.
const DWORD kCardLeadMs = 60;
const auto kCardPoll = std::chrono::milliseconds(5);

}  // namespace

MMRESULT WaveOutDriver::Pause() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_paused = true;
  m_backend->Pause(true);
  m_wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveOutDriver::Restart() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Restarting an output that is not paused leaves its schedule alone.
  if (m_paused) {
    m_paused = false;
    RestartScheduleLocked();
    m_backend->Pause(false);
    m_wake.notify_all();
  }
  return MMSYSERR_NOERROR;
}

MMRESULT WaveOutDriver::Reset() {
  std::lock_guard<std::recursive_mutex> deliver(m_deliverMutex);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_backend->Discard();
  m_position = 0;
  ReturnAll(lock);
  return MMSYSERR_NOERROR;
}

DWORD WaveOutDriver::Volume() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_volume;
}

void WaveOutDriver::SetVolume(DWORD volume) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_volume = volume;
}

// Returns true when the step may be written now. After false the lock may have been released in a
// wait, so the caller has to fetch the head again.
bool WaveOutDriver::WaitForRoomLocked(std::unique_lock<std::mutex>& lock, DWORD bytes) {
  if (!m_backend->HasOwnClock())
    return WaitUntilDue(lock, bytes);
  // The division comes first: 176400 bytes per second gives 176 per millisecond, so up to 10560
  // bytes may be waiting before the writer holds back.
  if (m_backend->Backlog() <= m_format.nAvgBytesPerSec / 1000 * kCardLeadMs)
    return true;
  m_wake.wait_for(lock, kCardPoll);
  return false;
}

void WaveOutDriver::PlayStepLocked(WAVEHDR* header, DWORD bytes) {
  if (m_scratch.size() < bytes)
    m_scratch.resize(bytes);
  // The volume is applied to a copy, so the samples in the caller's buffer stay as they were.
  std::memcpy(m_scratch.data(), header->lpData + m_headOffset, bytes);
  ApplyVolume(m_scratch.data(), bytes, m_format, m_volume);
  // A failing file keeps the device running: what plays is lost, as when a
  // card drops samples, and the player's buffers still come back.
  m_backend->Write(m_scratch.data(), bytes);
  m_headOffset += bytes;
  MovedLocked(bytes);
  CountPlayed(bytes);
}

void WaveOutDriver::RunLocked(std::unique_lock<std::mutex>& lock) {
  while (!m_quit) {
    if (m_paused || m_queue.empty()) {
      m_wake.wait(lock);
      continue;
    }
    WAVEHDR* header = m_queue.front();
    DWORD remaining = header->dwBufferLength - m_headOffset;
    DWORD step = StepBytes(remaining);
    if (step > 0) {
      // The head may have been returned during the wait, so header must not be used after a false
      // result.
      if (!WaitForRoomLocked(lock, step))
        continue;
      PlayStepLocked(header, step);
    }
    // A header of length 0 meets this at offset 0 and goes back without anything being played.
    if (m_headOffset >= header->dwBufferLength)
      FinishHead(lock);
  }
}

}  // namespace audio
}  // namespace platform
