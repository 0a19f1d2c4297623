// "Gain Audio Filter": automatic gain for recordings. A control loop sets an
// integer gain from 1 to 100 from the amplified peak of each frame; the
// amplified signal is mixed with the untouched input by a strength from 0
// (unchanged) to 255. Stereo frames are controlled by their louder sample and
// both channels get the same gain.
#pragma once

#include "audio/codecs/CodecDescriptor.h"
#include "audio/filters/FilterBase.h"
#include "audio/filters/GainControl.h"

// a: the application's gain setting (50 .. 250); see GainControl::StrengthFromSetting.
constexpr DWORD kGainSetStrength = 17;

class GainFilter final : public FilterBase {
 public:
  // Opened filters start bypassed with strength 0; Control 4 (a = 0) and a
  // strength switch them on.
  GainFilter() { m_bypassed = true; }

  // The code the loop and the amplification run: Fastest (the default) or
  // one form by name, which the tests hold to the scalar code. Not locked:
  // set it before the filter is shared.
  void UseSimdPath(SimdPath path) { m_path = path; }

 private:
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) override;

  bool m_opened = false;
  GainControl m_control;
  int m_strength = 0;
  SimdPath m_path = SimdPath::Fastest;
};

BOOL CreateGainFilter(void** out, const CodecEntry* entry, const CodecEntry* table);
