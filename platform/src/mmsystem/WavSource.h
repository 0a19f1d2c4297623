// A WAV file as the input signal, converted to the device's rate (linear
// interpolation) and channels (mono mixed or copied). It plays once and
// then gives silence, or loops.
#pragma once

#include <vector>

#include "mmsystem/SignalSource.h"
#include "mmsystem/WavFile.h"

namespace platform {
namespace audio {

enum class WavEnd { Silence, Loop };

class WavSource final : public SignalSource {
 public:
  WavSource(WavEnd end, DWORD rate, WORD channels) : m_end(end), m_rate(rate), m_channels(channels) {}
  [[nodiscard]] bool Open(const std::string& hostPath, std::string* error);
  void Render(float* out, size_t frames) override;

 private:
  // The file's sample at index (frames x channels), as a float.
  float StoredSample(size_t index) const;
  float FileSample(size_t frame, WORD channel) const;
  float Frame(double position, WORD channel) const;

  WavEnd m_end;
  DWORD m_rate;
  WORD m_channels;
  WORD m_fileChannels = 1;
  WORD m_fileBits = 16;
  size_t m_fileFrames = 0;
  double m_step = 1.0;      // file frames per device frame
  double m_position = 0.0;  // in file frames
  // The file's PCM as it stands: converting it all to floats up front
  // costs more than the few samples a real-time step reads.
  std::vector<BYTE> m_pcm;
};

}  // namespace audio
}  // namespace platform
