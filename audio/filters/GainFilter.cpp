/*
 * Applies automatic gain in place to 16-bit mono or stereo buffers. Opening builds the gain loop
 * and zeroes the strength, so a strength set earlier is lost and must be sent again through the
 * control call. Processing then carries the loop's state from one buffer to the next.
 */
#include "audio/filters/GainFilter.h"

#include <new>

#include "audio/filters/SampleIo.h"

BOOL GainFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (format.wBitsPerSample != 16) return FALSE;
  if (format.nChannels != 1 && format.nChannels != 2) return FALSE;
  // Cleared only after the format checks: a rejected format leaves an earlier opening usable,
  // while a failed table build, which has freed the old tables, leaves processing off.
  m_opened = false;
  if (!m_control.Open(format.nSamplesPerSec)) return FALSE;
  m_format = format;
  m_strength = 0;
  m_bypassed = true;
  m_opened = true;
  return TRUE;
}

BOOL GainFilter::ProcessLocked(AudioBuffer* buffer) {
  // At strength 0 the loop is not stepped either, so its gain stays frozen.
  if (m_strength == 0 || !m_opened) return TRUE;
  const bool stereo = m_format.nChannels == 2;
  const DWORD frameBytes = FrameBytes();
  // Whole frames only: a trailing partial frame is left as it is.
  const DWORD frames = buffer->length / frameBytes;
  // A piece at a time: the channels are gathered, the loop gives each
  // frame's gain, and the samples are amplified and put back.
  constexpr DWORD kPiece = 256;
  int16_t first[kPiece], second[kPiece], gains[kPiece];
  for (DWORD done = 0; done < frames; done += kPiece) {
    const DWORD count = frames - done < kPiece ? frames - done : kPiece;
    const int n = static_cast<int>(count);
    BYTE* at = buffer->data + DWORD_PTR{done} * frameBytes;
    ReadSamples(at, frameBytes, first, count);
    if (stereo) ReadSamples(at + 2, frameBytes, second, count);
    // Must read both channels before the in-place amplification below overwrites them.
    m_control.TrackRun(first, stereo ? second : nullptr, n, gains, m_path);
    GainControl::AmplifyRun(first, gains, first, n, m_strength, m_path);
    WriteSamples(at, frameBytes, first, count);
    if (stereo) {
      GainControl::AmplifyRun(second, gains, second, n, m_strength, m_path);
      WriteSamples(at + 2, frameBytes, second, count);
    }
  }
  return TRUE;
}

UINT_PTR GainFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) {
  if (id == kGainSetStrength) m_strength = GainControl::StrengthFromSetting(a);
  return 0;
}

BOOL CreateGainFilter(void** out, const CodecEntry*, const CodecEntry*) {
  // Converted to the base pointer first, because a void pointer keeps no type to adjust from
  // later.
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) GainFilter());
  return TRUE;
}
