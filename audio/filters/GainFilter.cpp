#include "audio/filters/GainFilter.h"

#include <new>

#include "audio/filters/SampleIo.h"

namespace {

int32_t Magnitude(int16_t sample) { return sample < 0 ? -int32_t{sample} : sample; }

}  // namespace

BOOL GainFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (format.wBitsPerSample != 16) return FALSE;
  if (format.nChannels != 1 && format.nChannels != 2) return FALSE;
  m_opened = false;
  if (!m_control.Open(format.nSamplesPerSec)) return FALSE;
  m_format = format;
  m_strength = 0;
  m_bypassed = true;
  m_opened = true;
  return TRUE;
}

BOOL GainFilter::ProcessLocked(AudioBuffer* buffer) {
  if (m_strength == 0 || !m_opened) return TRUE;
  const bool stereo = m_format.nChannels == 2;
  const DWORD frameBytes = FrameBytes();
  // Whole frames only: a trailing partial frame is left as it is.
  const DWORD frames = buffer->length / frameBytes;
  BYTE* at = buffer->data;
  for (DWORD i = 0; i < frames; ++i, at += frameBytes) {
    const int16_t sample0 = ReadSample(at);
    const int16_t sample1 = stereo ? ReadSample(at + 2) : 0;
    const int32_t peak = stereo && Magnitude(sample1) > Magnitude(sample0) ? Magnitude(sample1)
                                                                           : Magnitude(sample0);
    m_control.Track(peak);
    const int gain = m_control.Gain();
    WriteSample(at, GainControl::Amplify(sample0, gain, m_strength));
    if (stereo) WriteSample(at + 2, GainControl::Amplify(sample1, gain, m_strength));
  }
  return TRUE;
}

UINT_PTR GainFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) {
  if (id == kGainSetStrength) m_strength = GainControl::StrengthFromSetting(a);
  return 0;
}

BOOL CreateGainFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) GainFilter());
  return TRUE;
}
