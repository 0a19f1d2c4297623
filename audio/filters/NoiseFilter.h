// "Noise Audio Filter": background-noise suppression for recordings. Each
// channel runs through a gated envelope (a two-stage low-pass whose gate
// opens while the smoothed signal swings widely and closes slowly while it
// does not), and the gated signal is mixed with the untouched input by a
// strength from 0 (input only) to 255 (gated signal only).
#pragma once

#include "audio/codecs/CodecDescriptor.h"
#include "audio/filters/FilterBase.h"
#include "audio/filters/GateEnvelope.h"

constexpr DWORD kNoiseSetLevel = 17;  // a: strength; only its low 8 bits enter the mix
constexpr DWORD kNoiseGetLevel = 18;  // result: the strength as set

class NoiseFilter final : public FilterBase {
 public:
  static constexpr int kMaxChannels = 2;

  // Opened filters start bypassed with strength 0; Control 4 (a = 0) and a
  // level switch them on.
  NoiseFilter() { m_bypassed = true; }

  // The code the envelopes and the mix run: Fastest (the default) or one
  // form by name, which the tests hold to the scalar code. Not locked: set
  // it before the filter is shared.
  void UseSimdPath(SimdPath path) { m_path = path; }

 private:
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) override;

  DWORD m_level = 0;
  GateEnvelope m_channels[kMaxChannels];
  SimdPath m_path = SimdPath::Fastest;
};

BOOL CreateNoiseFilter(void** out, const CodecEntry* entry, const CodecEntry* table);
