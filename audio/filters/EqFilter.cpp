/*
 * Filters 16-bit PCM buffers in place. Opening designs the bands and clears the resonator state;
 * each buffer then loads gains and state into temporary banks, runs them and saves the state.
 * Control calls change the stored gains, which the next buffer picks up.
 */
#include "audio/filters/EqFilter.h"

#include <cstring>
#include <new>

#include "audio/filters/EqBandBank.h"
#include "audio/filters/EqualizerSettings.h"

namespace {

// Negative units survive the trip: -1 comes back as all ones, which reads as -1 again once cast to
// INT_PTR.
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

BOOL EqFilter::ProcessLocked(AudioBuffer* buffer) {
  const DWORD frameBytes = FrameBytes();
  // The division drops an incomplete last frame: 10 bytes of 4-byte frames give 2 frames.
  const DWORD frames = buffer->length / frameBytes;
  // The bank carries each resonator's state from sample to sample, so a
  // whole buffer gives the same samples as any split into blocks, and no
  // work buffers are needed.
  EqBandBank banks[2];
  for (int channel = 0; channel < m_format.nChannels; ++channel)
    banks[channel].Load(m_bands, m_gains, m_state[channel]);
  if (m_format.nChannels == 2)
    EqBandBank::RunStereo(&banks[0], &banks[1], buffer->data, frames, m_preamp);
  else
    banks[0].Run(buffer->data, frameBytes, frames, m_preamp);
  // Without this the next buffer would restart from stale state and break the waveform at the
  // seam.
  for (int channel = 0; channel < m_format.nChannels; ++channel) banks[channel].Store(m_state[channel]);
  return TRUE;
}

UINT_PTR EqFilter::ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) {
  switch (id) {
    case kEqSetPreamp:
      m_preamp = EqPreampFromUnits(EqUnitsFromSetting(b));
      return 0;
    case kEqSetBandGain:
      // An index past the last band is ignored, yet still answers 0.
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
  // A failed allocation leaves *out null while the result stays TRUE, so callers must test the
  // pointer.
  if (out) *out = static_cast<AudioFilter*>(new (std::nothrow) EqFilter());
  return TRUE;
}
