#include "audio/EqFilter.h"

#include <cstring>
#include <new>

#include "audio/DspKernels.h"
#include "audio/EqualizerSettings.h"
#include "audio/SampleIo.h"

namespace {

// The resonators' arithmetic shifts round toward minus infinity, and the
// low bands' feedback amplifies that bias into a steady offset; these
// constants take it out again.
constexpr int32_t kBandOffsets[6] = {8335, 8138, 1320, 400, 120, 38};

constexpr int kQ11Shift = 11;

UINT_PTR UnitsResult(int units) { return static_cast<UINT_PTR>(static_cast<INT_PTR>(units)); }

}  // namespace

BOOL EqFilter::OpenLocked(const WAVEFORMATEX& format) {
  if (m_opened) return FALSE;  // an equalizer is opened once
  if (format.wBitsPerSample != 16) return FALSE;
  if (format.nChannels != 1 && format.nChannels != 2) return FALSE;
  m_format = format;
  for (int k = 0; k < kEqBandCount; ++k) {
    EqDesignBand(kEqBandCentresHz[k], &m_bands[k]);
    m_gains[k] = kEqQ11One;
  }
  m_preamp = EqPreampFromUnits(0);
  std::memset(m_state, 0, sizeof m_state);
  m_bypassed = true;
  m_opened = true;
  return TRUE;
}

// One channel of a block, sample by sample through all ten bands at once.
// Per sample this is exactly the sequence of kernels the design names
// (DspGainShift for the preamp; per band DspIirFilter, DspAddConstantSat for
// bands 0-5 and DspGainShift; DspAddVectorsSat pairwise), computed band-
// interleaved so that the ten independent recursions overlap in the
// processor instead of running one after another.
void EqFilter::ProcessChannelBlock(BYTE* first, DWORD frames, int channel) {
  int32_t b0[kEqBandCount], b1[kEqBandCount], b2[kEqBandCount];
  int32_t a1[kEqBandCount], a2[kEqBandCount], offset[kEqBandCount], gain[kEqBandCount];
  unsigned shift[kEqBandCount];
  uint32_t s0[kEqBandCount], s1[kEqBandCount];
  for (int k = 0; k < kEqBandCount; ++k) {
    const EqBandRecord& band = m_bands[k];
    b0[k] = band.b0;
    b1[k] = band.b1;
    b2[k] = band.b2;
    a1[k] = band.a1;
    a2[k] = band.a2;
    const unsigned bandShift = static_cast<uint8_t>(band.shift);
    shift[k] = bandShift > 31 ? 31 : bandShift;
    offset[k] = k < 6 ? kBandOffsets[k] : 0;  // adding 0 with saturation changes nothing
    gain[k] = m_gains[k];
    s0[k] = static_cast<uint32_t>(m_state[channel][k][0]);
    s1[k] = static_cast<uint32_t>(m_state[channel][k][1]);
  }
  const int32_t preamp = m_preamp;
  const DWORD stride = FrameBytes();
  BYTE* at = first;
  for (DWORD i = 0; i < frames; ++i, at += stride) {
    // Q11 products of a 16-bit sample and a 16-bit factor fit 32 bits.
    const int32_t x = Saturate16((ReadSample(at) * preamp) >> kQ11Shift);
    const uint32_t ux = static_cast<uint32_t>(x);
    int32_t o[kEqBandCount];
#pragma GCC unroll 10
    for (int k = 0; k < kEqBandCount; ++k) {
      // 32-bit wrapping state, as DspIirFilter keeps it.
      const int32_t y = static_cast<int32_t>(s0[k] + static_cast<uint32_t>(b0[k]) * ux) >> shift[k];
      const uint32_t uy = static_cast<uint32_t>(y);
      s0[k] = s1[k] + static_cast<uint32_t>(b1[k]) * ux - static_cast<uint32_t>(a1[k]) * uy;
      s1[k] = static_cast<uint32_t>(b2[k]) * ux - static_cast<uint32_t>(a2[k]) * uy;
      const int32_t offsetOutput = Saturate16(Saturate16(y) + offset[k]);
      o[k] = Saturate16((offsetOutput * gain[k]) >> kQ11Shift);
    }
    const int32_t s01 = Saturate16(o[0] + o[1]);
    const int32_t s23 = Saturate16(o[2] + o[3]);
    const int32_t s45 = Saturate16(o[4] + o[5]);
    const int32_t s67 = Saturate16(o[6] + o[7]);
    const int32_t s89 = Saturate16(o[8] + o[9]);
    const int32_t s0123 = Saturate16(s01 + s23);
    const int32_t s4567 = Saturate16(s45 + s67);
    const int32_t s0to7 = Saturate16(s0123 + s4567);
    WriteSample(at, Saturate16(s0to7 + s89));
  }
  for (int k = 0; k < kEqBandCount; ++k) {
    m_state[channel][k][0] = static_cast<int32_t>(s0[k]);
    m_state[channel][k][1] = static_cast<int32_t>(s1[k]);
  }
}

BOOL EqFilter::ProcessLocked(AudioBuffer* buffer) {
  const DWORD frameBytes = FrameBytes();
  const DWORD frames = buffer->length / frameBytes;
  for (DWORD start = 0; start < frames; start += kBlockFrames) {
    const DWORD n = frames - start < kBlockFrames ? frames - start : kBlockFrames;
    BYTE* block = buffer->data + start * frameBytes;
    for (int channel = 0; channel < m_format.nChannels; ++channel)
      ProcessChannelBlock(block + 2 * channel, n, channel);
  }
  return TRUE;
}

UINT_PTR EqFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kEqSetPreamp:
      m_preamp = EqPreampFromUnits(EqUnitsFromSetting(b));
      return 0;
    case kEqSetBandGain:
      if (a < kEqBandCount) m_gains[a] = EqBandGainFromUnits(EqUnitsFromSetting(b));
      return 0;
    case kEqGetPreamp:
      return UnitsResult(EqUnitsFromPreamp(m_preamp));
    case kEqGetBandGain:
      return a < kEqBandCount ? UnitsResult(EqUnitsFromBandGain(m_gains[a])) : 0;
    case kEqCreateSettings:
      return reinterpret_cast<UINT_PTR>(
          EqualizerSettings::Create(this, reinterpret_cast<const WCHAR*>(a)));
    default:
      return 0;
  }
}

BOOL CreateEqFilter(void** out, const CodecEntry*, const CodecEntry*) {
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) EqFilter());
  return TRUE;
}
