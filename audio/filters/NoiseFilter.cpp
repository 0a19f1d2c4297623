/*
 * Blends 16-bit mono or stereo audio in place with a gated, smoothed copy of itself. Each channel
 * has its own envelope, whose state carries over from piece to piece and from buffer to buffer.
 * Opening resets the envelopes and sets the level to 0, so a level must be set after opening to
 * have an effect.
 */
#include "audio/filters/NoiseFilter.h"

#include <new>

#include "audio/filters/DspKernels.h"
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
  // Bytes after the last whole frame stay as they are: with 4-byte frames, 4099 bytes give 1024
  // frames and leave 3.
  const DWORD frames = buffer->length / FrameBytes();
  const DWORD stride = FrameBytes();
  // A channel a piece at a time: its samples are gathered, gated, mixed
  // and put back.
  constexpr DWORD kPiece = 1024;
  int16_t samples[kPiece], gated[kPiece];
  for (int c = 0; c < m_format.nChannels; ++c) {
    BYTE* first = buffer->data + 2 * c;
    for (DWORD done = 0; done < frames; done += kPiece) {
      const DWORD count = frames - done < kPiece ? frames - done : kPiece;
      BYTE* at = first + DWORD_PTR{done} * stride;
      ReadSamples(at, stride, samples, count);
      // Pieces must reach the envelope in stream order, since each run continues from the state
      // the last one left.
      m_channels[c].Run(samples, gated, static_cast<int>(count), m_path);
      DspMix255(samples, gated, samples, static_cast<int>(count), strength, m_path);
      WriteSamples(at, stride, samples, count);
    }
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
