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

void EqFilter::ProcessChannelBlock(BYTE* first, DWORD frames, int channel) {
  const DWORD stride = FrameBytes();
  const int n = static_cast<int>(frames);
  for (DWORD i = 0; i < frames; ++i) m_input[i] = ReadSample(first + i * stride);
  DspGainShift(m_preamp, m_input, n, kQ11Shift);

  int16_t(*out)[kBlockFrames] = m_bandOutput;
  for (int k = 0; k < kEqBandCount; ++k) {
    DspIirFilter(m_input, out[k], n, m_bands[k].Coefs(), 2, m_state[channel][k]);
    if (k < 6) DspAddConstantSat(kBandOffsets[k], out[k], n);
    DspGainShift(m_gains[k], out[k], n, kQ11Shift);
  }

  // Pairwise sums, each saturating: ((01 + 23) + (45 + 67)) + 89.
  DspAddVectorsSat(out[0], out[1], n);
  DspAddVectorsSat(out[2], out[3], n);
  DspAddVectorsSat(out[4], out[5], n);
  DspAddVectorsSat(out[6], out[7], n);
  DspAddVectorsSat(out[8], out[9], n);
  DspAddVectorsSat(out[1], out[3], n);
  DspAddVectorsSat(out[5], out[7], n);
  DspAddVectorsSat(out[3], out[7], n);
  DspAddVectorsSat(out[7], out[9], n);

  for (DWORD i = 0; i < frames; ++i) WriteSample(first + i * stride, out[9][i]);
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
