// A WAV file as the signal of the file input.

#include "mmsystem/WavSource.h"

#include "mmsystem/PcmFormat.h"

#include "mmsystem/GeneratedSignal.h"

#include <cmath>
#include <cstdlib>
#include <new>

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
  m_samples.resize(m_fileFrames * m_fileChannels);
  PcmToFloats(file.Data().data(), m_samples.size(), format.wBitsPerSample, m_samples.data());
  m_step = static_cast<double>(format.nSamplesPerSec) / m_rate;
  return true;
}

float WavSource::FileSample(size_t frame, WORD channel) const {
  if (frame >= m_fileFrames) {
    if (m_end == WavEnd::Silence)
      return 0.0f;
    frame %= m_fileFrames;
  }
  if (m_fileChannels == 1)
    return m_samples[frame];
  if (m_channels == 1)
    return 0.5f * (m_samples[2 * frame] + m_samples[2 * frame + 1]);
  return m_samples[2 * frame + channel];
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

SignalSource* CreateSignalSource(const std::string& spec, const WAVEFORMATEX& format, std::string* error) {
  DWORD rate = format.nSamplesPerSec;
  WORD channels = format.nChannels;
  if (spec == "silence" || spec == "null")
    return new (std::nothrow) GeneratedSignal(SignalKind::Silence, 0.0, rate, channels);
  if (spec == "noise")
    return new (std::nothrow) GeneratedSignal(SignalKind::Noise, 0.0, rate, channels);
  if (spec == "speech")
    return new (std::nothrow) GeneratedSignal(SignalKind::Speech, 0.0, rate, channels);
  if (spec.compare(0, 5, "sine:") == 0) {
    char* end = nullptr;
    double frequency = std::strtod(spec.c_str() + 5, &end);
    if (end == spec.c_str() + 5 || *end != '\0' || !(frequency > 0.0) || frequency >= rate / 2.0) {
      *error = "\"" + spec + "\": the frequency must be above 0 and below half the sample rate";
      return nullptr;
    }
    return new (std::nothrow) GeneratedSignal(SignalKind::Sine, frequency, rate, channels);
  }
  WavEnd end = WavEnd::Silence;
  std::string path;
  if (spec.compare(0, 4, "wav:") == 0) {
    path = spec.substr(4);
  } else if (spec.compare(0, 8, "wavloop:") == 0) {
    path = spec.substr(8);
    end = WavEnd::Loop;
  } else {
    *error = "unknown input \"" + spec + "\"";
    return nullptr;
  }
  WavSource* source = new (std::nothrow) WavSource(end, rate, channels);
  if (source && !source->Open(path, error)) {
    delete source;
    return nullptr;
  }
  return source;
}

}  // namespace audio
}  // namespace platform
