// "Eq Audio Filter": the ten-band graphic equalizer of playback, for 16-bit
// PCM with one or two channels, in integer fixed point. The input is scaled
// by the preamp, split into ten octave bands by second-order resonators, each
// band is scaled by its own gain, and the bands are summed with saturation.
#pragma once

#include "audio/codecs/CodecDescriptor.h"
#include "audio/filters/EqualizerMath.h"
#include "audio/filters/FilterBase.h"

class EqualizerSettings;

// The filter's name in the codec registry.
constexpr WCHAR kEqFilterName[] = u"Eq Audio Filter";

// Control ids of the equalizer. Settings are gain units (-127 .. 127 =
// -12 .. +12 dB) in the low 8 bits of b; read-backs answer units
// sign-extended to the full result.
constexpr DWORD kEqSetPreamp = 17;       // b: units
constexpr DWORD kEqSetBandGain = 18;     // a: band 0 .. 9, b: units
constexpr DWORD kEqGetPreamp = 19;       // result: units
constexpr DWORD kEqGetBandGain = 20;     // a: band; result: units (0 for another band)
constexpr DWORD kEqCreateSettings = 21;  // a: const WCHAR* registry key path; result: EqualizerSettings*

class EqFilter final : public FilterBase {
 public:
  static constexpr int kMaxChannels = 2;

  EqFilter() = default;

 private:
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  bool ReadyBeforeUpstream() const override { return m_opened; }
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) override;

  bool m_opened = false;
  uint16_t m_preamp = 0;  // Q11
  EqBandRecord m_bands[kEqBandCount] = {};
  // Per channel and band: the resonator's two state words (and a spare).
  int32_t m_state[kMaxChannels][kEqBandCount][3] = {};
  uint16_t m_gains[kEqBandCount] = {};  // Q11
};

BOOL CreateEqFilter(void** out, const CodecEntry* entry, const CodecEntry* table);
