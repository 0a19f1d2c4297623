#include "audio/player/SkipFilter.h"

#include <cstdint>
#include <new>

BOOL SkipFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (format.nChannels == 0) return FALSE;
  m_format = format;
  m_phase = 0;
  m_bypassed = true;
  m_keep = kDefaultKeep;
  m_every = kDefaultEvery;
  return TRUE;
}

template <typename Sample>
DWORD SkipFilter::KeepSamples(Sample* samples, DWORD count) {
  // The pattern's unit is the frame, so the channels of a frame stay paired.
  const DWORD keepSamples = m_keep * m_format.nChannels;
  const DWORD period = m_every * m_format.nChannels;
  DWORD kept = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (m_phase < keepSamples) samples[kept++] = samples[i];
    m_phase = (m_phase + 1) % period;
  }
  return kept;
}

BOOL SkipFilter::ProcessLocked(AudioBuffer* buffer) {
  if (m_format.nChannels == 0) return TRUE;  // never opened: nothing to skip by
  if (m_format.wBitsPerSample == 16) {
    const DWORD kept = KeepSamples(reinterpret_cast<int16_t*>(buffer->data), buffer->length / 2);
    buffer->length = kept * 2;
  } else {
    buffer->length = KeepSamples(buffer->data, buffer->length);
  }
  return TRUE;
}

UINT_PTR SkipFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kSkipSetRatio:
      if (a >= 1 && b >= 1 && a <= 0xFFFF && b <= 0xFFFF) {
        m_keep = static_cast<DWORD>(a);
        m_every = static_cast<DWORD>(b);
      }
      return 0;
    case kSkipGetRatio:
      if (a != 0 && b != 0) {
        *reinterpret_cast<DWORD*>(a) = m_keep;
        *reinterpret_cast<DWORD*>(b) = m_every;
      }
      return 0;
    default:
      return 0;
  }
}

BOOL CreateSkipFilter(AudioFilter** out) {
  if (out == nullptr) return FALSE;
  *out = new (std::nothrow) SkipFilter();
  return TRUE;
}
