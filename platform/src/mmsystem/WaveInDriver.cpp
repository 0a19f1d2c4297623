// Wave input driver.

#include "mmsystem/WaveInDriver.h"

namespace platform {
namespace audio {
namespace {

// Captures audio from an input back end into queued wave headers. RunLocked loops under m_mutex:
// it sleeps while capture is off or the queue is empty, otherwise moves one step into the head
// header and passes that header to FinishHead once no further whole frame fits. StartCapture,
// StopCapture and Reset change m_started under the same mutex, and the last two take
// m_deliverMutex before it, an order to keep.
const auto kCardPoll = std::chrono::milliseconds(5);

}  // namespace

MMRESULT WaveInDriver::StartCapture() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_started) {
    m_started = true;
    RestartScheduleLocked();
    m_backend->Start();
    m_wake.notify_all();
  }
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInDriver::StopCapture() {
  std::lock_guard<std::recursive_mutex> deliver(m_deliverMutex);
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_started) {
    // Comes before the back end is stopped, so that audio already due still reaches the head.
    CatchUpLocked();
    m_started = false;
    m_backend->Stop();
  }
  if (!m_queue.empty() && m_queue.front()->dwBytesRecorded > 0)
    FinishHead(lock);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInDriver::Reset() {
  std::lock_guard<std::recursive_mutex> deliver(m_deliverMutex);
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_started) {
    m_started = false;
    m_backend->Stop();
  }
  m_position = 0;
  ReturnAll(lock);
  return MMSYSERR_NOERROR;
}

DWORD WaveInDriver::ReadIntoLocked(WAVEHDR* header, DWORD bytes) {
  BYTE* at = reinterpret_cast<BYTE*>(header->lpData) + header->dwBytesRecorded;
  DWORD got = m_backend->Read(at, bytes);
  header->dwBytesRecorded += got;
  MovedLocked(got);
  CountCaptured(got);
  return got;
}

void WaveInDriver::CatchUpLocked() {
  if (!FillsWholeHead() || m_queue.empty())
    return;
  WAVEHDR* header = m_queue.front();
  DWORD room = header->dwBufferLength - header->dwBytesRecorded;
  room -= room % m_format.nBlockAlign;
  DWORD due = DueBytesLocked();
  ReadIntoLocked(header, due < room ? due : room);
}

bool WaveInDriver::CaptureStepLocked(std::unique_lock<std::mutex>& lock, WAVEHDR* header, DWORD bytes) {
  if (m_backend->HasOwnClock()) {
    // Zero bytes means nothing has arrived yet; the wait releases the lock, so RunLocked must look
    // at the queue again.
    if (ReadIntoLocked(header, bytes) > 0)
      return true;
    m_wake.wait_for(lock, kCardPoll);
    return false;
  }
  if (!WaitUntilDue(lock, bytes))
    return false;
  ReadIntoLocked(header, bytes);
  return true;
}

void WaveInDriver::RunLocked(std::unique_lock<std::mutex>& lock) {
  while (!m_quit) {
    if (!m_started || m_queue.empty()) {
      m_wake.wait(lock);
      continue;
    }
    WAVEHDR* header = m_queue.front();
    DWORD room = header->dwBufferLength - header->dwBytesRecorded;
    room -= room % m_format.nBlockAlign;  // whole frames only
    // Rendered on the wall clock, the head fills in one step when all of it
    // is due: one wake-up per buffer, as a card's period, in place of one
    // per 10 ms; a stop takes what is due by then.
    DWORD step = FillsWholeHead() ? room : StepBytes(room);
    if (step > 0 && !CaptureStepLocked(lock, header, step))
      continue;
    // A tail shorter than a frame counts as full: with 4-byte frames and a length of 1022, the
    // header is finished at 1020, as 1024 would not fit.
    if (step == 0 || header->dwBytesRecorded + m_format.nBlockAlign > header->dwBufferLength)
      FinishHead(lock);
  }
}

}  // namespace audio
}  // namespace platform
