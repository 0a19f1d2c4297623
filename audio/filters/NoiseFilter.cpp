#include "audio/filters/NoiseFilter.h"

#include <new>

#include "audio/filters/SampleIo.h"

BOOL NoiseFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (format.nChannels != 1 && format.nChannels != 2) return FALSE;
  if (format.wBitsPerSample != 16) return FALSE;
  m_format = format;
  m_bypassed = true;
  m_level = 0;
  for (GateEnvelope& channel : m_channels) channel.Reset();
  return TRUE;
}

BOOL NoiseFilter::ProcessLocked(AudioBuffer* buffer) {
  // Unopened (no channels known) or switched off: the audio passes as it is.
  if (m_level == 0 || FrameBytes() == 0) return TRUE;
  const int32_t strength = static_cast<int32_t>(m_level & 0xFF);
  const DWORD frames = buffer->length / FrameBytes();
  const DWORD stride = FrameBytes();
  for (int c = 0; c < m_format.nChannels; ++c) {
    // A local copy: the sample writes could alias the members, which would
    // then be stored and loaded again for every sample.
    GateEnvelope envelope = m_channels[c];
    BYTE* at = buffer->data + 2 * c;
    for (DWORD i = 0; i < frames; ++i, at += stride) {
      const int32_t x = ReadSample(at);
      const int32_t gated = envelope.Step(x);
      WriteSample(at, static_cast<int16_t>(((255 - strength) * x + strength * gated) / 255));
    }
    m_channels[c] = envelope;
  }
  return TRUE;
}

UINT_PTR NoiseFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kNoiseSetLevel:
      m_level = static_cast<DWORD>(a);
      return 0;
    case kNoiseGetLevel:
      return m_level;
    default:
      return 0;
  }
}

BOOL CreateNoiseFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) NoiseFilter());
  return TRUE;
}
