// A WAV file as the signal of the file input.

#include "mmsystem/WavSource.h"

#include <algorithm>
#include <cmath>

#include "mmsystem/PcmFormat.h"

namespace platform {
namespace audio {

namespace {

// Frames read from the file at a time: 64 KB and more of PCM, a read every
// second or more of real time.
const size_t kWindowFrames = 16384;

}  // namespace

bool WavSource::Open(const std::string& hostPath, std::string* error) {
  if (!m_file.Open(hostPath, error))
    return false;
  const WAVEFORMATEX& format = m_file.Format();
  m_fileChannels = format.nChannels;
  m_fileFrames = m_file.FrameCount();
  if (m_fileFrames == 0) {
    *error = hostPath + ": no sample data";
    return false;
  }
  m_fileBits = format.wBitsPerSample;
  m_window.resize(kWindowFrames * format.nBlockAlign);
  m_step = static_cast<double>(format.nSamplesPerSec) / m_rate;
  return true;
}

size_t WavSource::Fill(size_t frame) {
  m_windowStart = frame;
  m_windowFrames = m_file.ReadFrames(frame, m_window.data(), kWindowFrames);
  return m_windowFrames;
}

float WavSource::StoredSample(size_t frame, WORD channel) {
  if (frame - m_windowStart >= m_windowFrames && Fill(frame) == 0)
    return 0.0f;  // a file cut short while it is read: silence
  const size_t index = (frame - m_windowStart) * m_fileChannels + channel;
  float sample;
  PcmToFloats(m_window.data() + index * (m_fileBits / 8), 1, m_fileBits, &sample);
  return sample;
}

float WavSource::FileSample(size_t frame, WORD channel) {
  if (frame >= m_fileFrames) {
    if (m_end == WavEnd::Silence)
      return 0.0f;
    frame %= m_fileFrames;
  }
  if (m_fileChannels == 1)
    return StoredSample(frame, 0);
  if (m_channels == 1)
    return 0.5f * (StoredSample(frame, 0) + StoredSample(frame, 1));
  return StoredSample(frame, channel);
}

float WavSource::Frame(double position, WORD channel) {
  size_t index = static_cast<size_t>(position);
  float fraction = static_cast<float>(position - static_cast<double>(index));
  float first = FileSample(index, channel);
  if (fraction == 0.0f)
    return first;
  return first + fraction * (FileSample(index + 1, channel) - first);
}

size_t WavSource::CopyableRun(size_t frames) {
  if (m_step != 1.0 || m_fileChannels != m_channels)
    return 0;
  const size_t frame = static_cast<size_t>(m_position);
  if (static_cast<double>(frame) != m_position || frame >= m_fileFrames)
    return 0;
  if (frame - m_windowStart >= m_windowFrames && Fill(frame) == 0)
    return 0;
  return std::min({frames, m_windowStart + m_windowFrames - frame, m_fileFrames - frame});
}

void WavSource::Advance(double frames) {
  m_position += frames;
  if (m_end == WavEnd::Loop && m_position >= static_cast<double>(m_fileFrames))
    m_position -= static_cast<double>(m_fileFrames);
  else if (m_end == WavEnd::Silence && m_position > static_cast<double>(m_fileFrames) + 1.0)
    m_position = static_cast<double>(m_fileFrames) + 1.0;  // stay in the silence after the end
}

void WavSource::Render(float* out, size_t frames) {
  while (frames > 0) {
    // A file in the device's rate and channels goes out as it is stored, a
    // run of the window at a time.
    const size_t run = CopyableRun(frames);
    if (run > 0) {
      const size_t first = static_cast<size_t>(m_position) - m_windowStart;
      PcmToFloats(m_window.data() + first * m_fileChannels * (m_fileBits / 8), run * m_channels, m_fileBits, out);
      out += run * m_channels;
      frames -= run;
      Advance(static_cast<double>(run));
      continue;
    }
    for (WORD c = 0; c < m_channels; ++c)
      *out++ = Frame(m_position, c);
    --frames;
    Advance(m_step);
  }
}

}  // namespace audio
}  // namespace platform
