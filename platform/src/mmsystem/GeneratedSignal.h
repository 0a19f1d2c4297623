// Generated test signals: silence, a sine tone, white noise and speech-like
// bursts (a voiced tone with formant-like harmonics, on and off in syllables).
#pragma once

#include <cstdint>

#include "mmsystem/SignalSource.h"

namespace platform {
namespace audio {

enum class SignalKind { Silence, Sine, Noise, Speech };

class GeneratedSignal final : public SignalSource {
 public:
  GeneratedSignal(SignalKind kind, double frequency, DWORD rate, WORD channels);
  void Render(float* out, size_t frames) override;

 private:
  float NextSample();
  float SpeechSample();

  SignalKind m_kind;
  double m_frequency;
  DWORD m_rate;
  WORD m_channels;
  uint64_t m_frame = 0;
  double m_phase = 0.0;  // cycles, kept in [0, 1)
  uint32_t m_noise = 0x12345678u;
};

}  // namespace audio
}  // namespace platform
