// Generated test signals of the file input.

#include "mmsystem/GeneratedSignal.h"

#include <cmath>

namespace platform {
namespace audio {
namespace {

const double kTwoPi = 6.283185307179586;
const float kSineLevel = 0.5f;  // half scale: room for filters that add gain
const float kNoiseLevel = 0.25f;
// Syllables: 220 ms voiced, 130 ms pause, pitch moving between them.
const double kSyllableSeconds = 0.35;
const double kVoicedSeconds = 0.22;
const double kPitches[] = {130.0, 150.0, 115.0, 170.0, 140.0};

}  // namespace

GeneratedSignal::GeneratedSignal(SignalKind kind, double frequency, DWORD rate, WORD channels)
    : m_kind(kind), m_frequency(frequency), m_rate(rate), m_channels(channels) {}

void GeneratedSignal::Render(float* out, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    float sample = NextSample();
    for (WORD c = 0; c < m_channels; ++c)
      *out++ = sample;
    ++m_frame;
  }
}

float GeneratedSignal::NextSample() {
  switch (m_kind) {
    case SignalKind::Silence:
      return 0.0f;
    case SignalKind::Sine: {
      float sample = kSineLevel * static_cast<float>(std::sin(kTwoPi * m_phase));
      m_phase += m_frequency / m_rate;
      m_phase -= std::floor(m_phase);
      return sample;
    }
    case SignalKind::Noise:
      // A 32-bit linear congruential generator: repeatable from run to run.
      m_noise = m_noise * 1664525u + 1013904223u;
      return kNoiseLevel * (static_cast<float>(m_noise >> 8) / 8388608.0f - 1.0f);
    case SignalKind::Speech:
      return SpeechSample();
  }
  return 0.0f;
}

float GeneratedSignal::SpeechSample() {
  double seconds = static_cast<double>(m_frame) / m_rate;
  double syllable = std::floor(seconds / kSyllableSeconds);
  double within = seconds - syllable * kSyllableSeconds;
  if (within >= kVoicedSeconds)
    return 0.0f;
  double pitch = kPitches[static_cast<size_t>(syllable) % (sizeof(kPitches) / sizeof(kPitches[0]))];
  // Raised-cosine envelope so that bursts start and end without clicks.
  double envelope = 0.5 - 0.5 * std::cos(kTwoPi * within / kVoicedSeconds);
  double sum = 0.0;
  const double harmonicLevels[] = {1.0, 0.6, 0.8, 0.3, 0.5, 0.2};
  for (size_t h = 0; h < sizeof(harmonicLevels) / sizeof(harmonicLevels[0]); ++h)
    sum += harmonicLevels[h] * std::sin(kTwoPi * pitch * (h + 1) * within);
  return static_cast<float>(0.15 * envelope * sum);
}

}  // namespace audio
}  // namespace platform
