#include "audio/filters/VolumeFilter.h"

#include <cstring>
#include <new>

#include "audio/filters/DspKernels.h"

namespace {

DWORD Magnitude(int16_t sample) { return sample < 0 ? DWORD(-int32_t{sample}) : DWORD(sample); }

}  // namespace

BOOL VolumeFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (format.wBitsPerSample != 16) return FALSE;
  m_format = format;
  const uint16_t perChannel =
      static_cast<uint16_t>(uint64_t{format.nSamplesPerSec} * kIntervalMs / 1000);
  m_blockSamples = DWORD{perChannel} * format.nChannels;
  m_bypassed = false;
  return TRUE;
}

DWORD VolumeFilter::PieceLevel(const BYTE* samples, DWORD count) const {
  int16_t smallest, largest;
  DspMinMax(samples, static_cast<int>(count), &smallest, &largest);
  const DWORD peak = Magnitude(smallest) > Magnitude(largest) ? Magnitude(smallest) : Magnitude(largest);
  const DWORD level = peak >> 7 > 255 ? 255 : peak >> 7;  // only 32768 would give 256
  return level > m_blockPeak ? level : m_blockPeak;
}

bool VolumeFilter::FinishBlock(DWORD level) {
  if (m_count == kHistoryLength) return false;
  if (level + kMaxFall < m_lastLevel) level = m_lastLevel - kMaxFall;
  m_history[m_count++] = static_cast<BYTE>(level);
  if (m_count == 1) m_firstTime = GetTickCount();
  m_lastLevel = level;
  m_blockPos = 0;
  m_blockPeak = 0;
  return true;
}

BOOL VolumeFilter::ProcessLocked(AudioBuffer* buffer) {
  const DWORD samples = buffer->length / 2;
  for (DWORD pos = 0; pos < samples;) {
    const DWORD toBoundary = m_blockSamples - m_blockPos;
    const DWORD n = toBoundary < samples - pos ? toBoundary : samples - pos;
    const DWORD level = PieceLevel(buffer->data + 2 * pos, n);
    if (n < toBoundary) {
      m_blockPeak = level;
      m_blockPos += n;
    } else if (!FinishBlock(level)) {
      break;  // history full: nothing more is recorded until it is collected
    }
    pos += n;
  }
  return TRUE;
}

DWORD VolumeFilter::GetLevels(BYTE* out, UINT_PTR maxLevels) {
  if (!out || maxLevels == 0 || m_count == 0) return 0;
  const DWORD n = maxLevels < m_count ? static_cast<DWORD>(maxLevels) : m_count;
  // The levels before the one whose audio is being heard now are late.
  const int32_t lateMs = static_cast<int32_t>(GetTickCount() - m_firstTime - m_delay);
  const DWORD skip = lateMs < 0 ? 0 : static_cast<DWORD>(lateMs) / kIntervalMs;
  DWORD copied = 0;
  if (skip < n) {
    copied = n - skip;
    std::memcpy(out, m_history + skip, copied);
  }
  m_count = 0;
  m_blockPos = 0;
  return copied;
}

void VolumeFilter::Reset() {
  m_count = 0;
  m_firstTime = 0;
  m_lastLevel = 0;
  m_blockPos = 0;
  m_blockPeak = 0;
}

UINT_PTR VolumeFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kVolumeGetLevels:
      return GetLevels(reinterpret_cast<BYTE*>(a), b);
    case kVolumeInterval:
      return kIntervalMs;
    case kVolumeSetDelay:
      m_delay = static_cast<DWORD>(a);
      return 0;
    case kVolumeReset:
      Reset();
      return 0;
    default:
      return 0;
  }
}

BOOL CreateVolumeFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) VolumeFilter());
  return TRUE;
}
