// The machine's sound card through SDL2 audio, in queue mode: the driver
// thread pushes played samples and pulls captured ones. SDL converts where
// the card's format differs from the device's. SDL is loaded by the first
// Open; without it Open fails and the device answers "no driver".
#pragma once

#include "mmsystem/InputBackend.h"
#include "mmsystem/OutputBackend.h"

namespace platform {
namespace hostlib {
struct SdlFunctions;
}

namespace audio {

class SdlOutput final : public OutputBackend {
 public:
  ~SdlOutput() override;
  [[nodiscard]] bool Open(const WAVEFORMATEX& format, std::string* error);

  bool HasOwnClock() const override { return true; }
  bool Write(const BYTE* pcm, DWORD bytes) override;
  DWORD Backlog() override;
  void Pause(bool paused) override;
  void Discard() override;
  // Lets the card play what it still holds: buffers come back when the
  // card has taken them, a little ahead of their sound.
  bool Finish() override;

 private:
  const hostlib::SdlFunctions* m_sdl = nullptr;  // set by a successful Open
  uint32_t m_device = 0;
};

class SdlInput final : public InputBackend {
 public:
  ~SdlInput() override;
  [[nodiscard]] bool Open(const WAVEFORMATEX& format, std::string* error);

  bool HasOwnClock() const override { return true; }
  DWORD Read(BYTE* out, DWORD bytes) override;
  void Start() override;
  void Stop() override;

 private:
  const hostlib::SdlFunctions* m_sdl = nullptr;  // set by a successful Open
  uint32_t m_device = 0;
};

}  // namespace audio
}  // namespace platform
