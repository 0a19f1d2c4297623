// A wave output: plays queued headers in order through its back end, with
// the output volume applied, and returns each one when it has been played.
#pragma once

#include "mmsystem/OutputBackend.h"
#include "mmsystem/WaveDriver.h"

namespace platform {
namespace audio {

class WaveOutDriver final : public WaveDriver {
 public:
  // Takes over the back end.
  WaveOutDriver(const WAVEFORMATEX& format, const WaveNotifier& notifier, OutputBackend* backend, DWORD volume)
      : WaveDriver(WaveDirection::Output, format, notifier), m_backend(backend), m_volume(volume) {}

  MMRESULT Pause();
  MMRESULT Restart();
  // Returns every queued header marked done, also while paused (the pause
  // stays), and sets the position back to 0.
  MMRESULT Reset();
  DWORD Volume();
  void SetVolume(DWORD volume);

 protected:
  ~WaveOutDriver() override { delete m_backend; }
  void RunLocked(std::unique_lock<std::mutex>& lock) override;
  bool FinishBackend() override { return m_backend->Finish(); }
  bool CanMoveLocked() const override { return !m_paused; }

 private:
  bool WaitForRoomLocked(std::unique_lock<std::mutex>& lock, DWORD bytes);
  void PlayStepLocked(WAVEHDR* header, DWORD bytes);

  OutputBackend* m_backend;
  DWORD m_volume;
  bool m_paused = false;
  std::vector<BYTE> m_scratch;
};

}  // namespace audio
}  // namespace platform
