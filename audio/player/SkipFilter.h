// The filter that makes fast-forward audible: while active it keeps `keep`
// frames out of every `every` and drops the rest, so the output plays the
// source faster at its own pitch. The player makes one the head of every
// chain and reads its ratio to extrapolate the position.
#pragma once

#include "audio/filters/FilterBase.h"

// Control ids of the skip filter.
// a >= 1 and b >= 1: keep a frames of every b. Result 0.
constexpr DWORD kSkipSetRatio = 17;
// a and b are DWORD* that receive keep and every. Result 0.
constexpr DWORD kSkipGetRatio = 18;

class SkipFilter final : public FilterBase {
 public:
  static constexpr DWORD kDefaultKeep = 1;
  static constexpr DWORD kDefaultEvery = 4;

  SkipFilter() = default;

 private:
  // Opens bypassed with the default ratio; the pattern starts at the first
  // frame of the first buffer.
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) override;

  template <typename Sample>
  DWORD KeepSamples(Sample* samples, DWORD count);

  // Sample counter that runs across buffers, so the pattern continues
  // where the previous buffer stopped.
  DWORD m_phase = 0;
  DWORD m_keep = kDefaultKeep;
  DWORD m_every = kDefaultEvery;
};

// *out = a new skip filter with one reference, or null when memory ran out.
// TRUE in both cases: the caller tests the filter.
BOOL CreateSkipFilter(AudioFilter** out);
