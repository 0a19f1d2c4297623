// What the file input captures: a generated signal or a WAV file, rendered
// as float frames at the device's rate and channel count.
#pragma once

#include <mmsystem.h>

#include <cstddef>
#include <string>

namespace platform {
namespace audio {

class SignalSource {
 public:
  virtual ~SignalSource() = default;
  // Fills frames x channels interleaved samples in [-1, 1].
  virtual void Render(float* out, size_t frames) = 0;
};

// The source that an input setting names ("silence" or "null", "sine:440", "noise",
// "speech", "wav:<path>", "wavloop:<path>") for the device format. Null with
// a reason for an unknown setting or an unreadable file. The caller owns it.
SignalSource* CreateSignalSource(const std::string& setting, const WAVEFORMATEX& format, std::string* error);

}  // namespace audio
}  // namespace platform
