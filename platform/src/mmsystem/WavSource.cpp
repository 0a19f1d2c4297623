// A WAV file as the signal of the file input.

#include "mmsystem/WavSource.h"

#include <cmath>

#include "mmsystem/PcmFormat.h"

namespace platform {
namespace audio {

bool WavSource::Open(const std::string& hostPath, std::string* error) {
  WavFile file;
  if (!file.Load(hostPath, error))
    return false;
  const WAVEFORMATEX& format = file.Format();
  m_fileChannels = format.nChannels;
  m_fileFrames = file.Data().size() / format.nBlockAlign;
  if (m_fileFrames == 0) {
    *error = hostPath + ": no sample data";
    return false;
  }
  m_fileBits = format.wBitsPerSample;
  m_pcm = file.TakeData();
  m_step = static_cast<double>(format.nSamplesPerSec) / m_rate;
  return true;
}

float WavSource::StoredSample(size_t index) const {
  float sample;
  PcmToFloats(m_pcm.data() + index * (m_fileBits / 8), 1, m_fileBits, &sample);
  return sample;
}

float WavSource::FileSample(size_t frame, WORD channel) const {
  if (frame >= m_fileFrames) {
    if (m_end == WavEnd::Silence)
      return 0.0f;
    frame %= m_fileFrames;
  }
  if (m_fileChannels == 1)
    return StoredSample(frame);
  if (m_channels == 1)
    return 0.5f * (StoredSample(2 * frame) + StoredSample(2 * frame + 1));
  return StoredSample(2 * frame + channel);
}

float WavSource::Frame(double position, WORD channel) const {
  size_t index = static_cast<size_t>(position);
  float fraction = static_cast<float>(position - static_cast<double>(index));
  float first = FileSample(index, channel);
  if (fraction == 0.0f)
    return first;
  return first + fraction * (FileSample(index + 1, channel) - first);
}

void WavSource::Render(float* out, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    for (WORD c = 0; c < m_channels; ++c)
      *out++ = Frame(m_position, c);
    m_position += m_step;
    if (m_end == WavEnd::Loop && m_position >= static_cast<double>(m_fileFrames))
      m_position -= static_cast<double>(m_fileFrames);
    else if (m_end == WavEnd::Silence && m_position > static_cast<double>(m_fileFrames) + 1.0)
      m_position = static_cast<double>(m_fileFrames) + 1.0;  // stay in the silence after the end
  }
}

}  // namespace audio
}  // namespace platform
