// A wave input: once started, fills queued headers in order from its back
// end and returns each one full, with dwBytesRecorded set.
#pragma once

#include "mmsystem/InputBackend.h"
#include "mmsystem/WaveDriver.h"

namespace platform {
namespace audio {

class WaveInDriver final : public WaveDriver {
 public:
  // Takes over the back end.
  WaveInDriver(const WAVEFORMATEX& format, const WaveNotifier& notifier, InputBackend* backend)
      : WaveDriver(WaveDirection::Input, format, notifier), m_backend(backend) {}

  MMRESULT StartCapture();
  // Stops capturing; a partly filled head comes back with what it holds,
  // empty headers stay queued.
  MMRESULT StopCapture();
  // Stops capturing and returns every queued header marked done; the
  // position goes back to 0.
  MMRESULT Reset();

 protected:
  ~WaveInDriver() override { delete m_backend; }
  void RunLocked(std::unique_lock<std::mutex>& lock) override;
  bool FinishBackend() override { return true; }
  bool CanMoveLocked() const override { return m_started; }

 private:
  // Moves up to one step of captured audio into the head; false when the
  // caller must re-check the state (it waited).
  bool CaptureStepLocked(std::unique_lock<std::mutex>& lock, WAVEHDR* header, DWORD bytes);
  // Whether a step fills the whole head at once, when all of it is due.
  bool FillsWholeHead() const { return KeepsWallClock() && !m_backend->HasOwnClock(); }
  // Moves into the head what is due by now; for a stop while whole heads
  // are filled.
  void CatchUpLocked();
  // Reads up to bytes from the back end onto the head's end; returns the count.
  DWORD ReadIntoLocked(WAVEHDR* header, DWORD bytes);

  InputBackend* m_backend;
  bool m_started = false;
};

}  // namespace audio
}  // namespace platform
