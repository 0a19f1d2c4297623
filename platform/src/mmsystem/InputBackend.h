// Where a wave input's samples come from: a sound card or a signal source.
#pragma once

#include <mmsystem.h>

#include <string>

namespace platform {
namespace audio {

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  // A back end with a clock of its own (a sound card) delivers what it has
  // captured; without one, the driver keeps time and the back end renders.
  virtual bool HasOwnClock() const = 0;
  // Copies up to bytes of PCM in the device format into out and returns the
  // count: what has been captured (own clock) or exactly bytes (rendered).
  virtual DWORD Read(BYTE* out, DWORD bytes) = 0;
  virtual void Start() {}
  virtual void Stop() {}
};

// The back end an input setting names for the format. Null with a reason when
// it cannot be opened. The caller owns it.
InputBackend* CreateInputBackend(const std::string& setting, const WAVEFORMATEX& format, std::string* error);

}  // namespace audio
}  // namespace platform
