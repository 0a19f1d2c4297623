// Where a wave output's samples go: a sound card, a WAV file or nowhere.
#pragma once

#include <mmsystem.h>

#include <string>

namespace platform {
namespace audio {

class OutputBackend {
 public:
  virtual ~OutputBackend() = default;
  // A back end with a clock of its own (a sound card) plays at its pace: the
  // driver keeps it fed while Backlog is low. Without one, the driver keeps
  // time itself.
  virtual bool HasOwnClock() const = 0;
  // Takes bytes of PCM in the device format; false on a write failure.
  virtual bool Write(const BYTE* pcm, DWORD bytes) = 0;
  // Bytes taken but not played yet.
  virtual DWORD Backlog() { return 0; }
  virtual void Pause(bool paused) { (void)paused; }
  // Drops the backlog (reset).
  virtual void Discard() {}
  // Completes what was written (a file's header); false when that failed.
  virtual bool Finish() { return true; }
};

// The back end an output setting names ("sdl", "null", "wav:<path>") for the
// format. Null with a reason when it cannot be opened. The caller owns it.
OutputBackend* CreateOutputBackend(const std::string& setting, const WAVEFORMATEX& format, std::string* error);

}  // namespace audio
}  // namespace platform
