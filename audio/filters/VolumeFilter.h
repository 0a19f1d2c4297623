// "Volume Audio Filter": the level meter. It leaves the audio unchanged and
// stores one level from 0 to 255 for every 80 ms of audio in a short history
// that the user interface collects at its own pace.
#pragma once

#include "audio/codecs/CodecDescriptor.h"
#include "audio/filters/FilterBase.h"

// Control ids of the level meter.
constexpr DWORD kVolumeGetLevels = 17;  // a: BYTE* buffer, b: its size; result: levels copied
constexpr DWORD kVolumeInterval = 18;   // result: milliseconds per level (80)
constexpr DWORD kVolumeSetDelay = 19;   // a: how far the heard audio lags behind, in ms
constexpr DWORD kVolumeReset = 20;      // empties the history and the current block

class VolumeFilter final : public FilterBase {
 public:
  static constexpr DWORD kIntervalMs = 80;
  static constexpr DWORD kHistoryLength = 255;
  // The meter rises at once and falls by at most this much per level.
  static constexpr DWORD kMaxFall = 15;

  VolumeFilter() = default;

 private:
  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  bool ReadyAfterUpstream() const override { return m_blockSamples != 0; }
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) override;

  DWORD PieceLevel(const BYTE* samples, DWORD count) const;
  // False when the history is full and measuring stops.
  bool FinishBlock(DWORD level);
  DWORD GetLevels(BYTE* out, UINT_PTR maxLevels);
  void Reset();

  // Samples (all channels counted) in one 80 ms block; 0 until opened.
  DWORD m_blockSamples = 0;
  BYTE m_history[kHistoryLength] = {};
  DWORD m_count = 0;
  DWORD m_firstTime = 0;  // tick count at which history[0] was stored
  DWORD m_delay = 0;
  DWORD m_lastLevel = 0;
  DWORD m_blockPos = 0;
  DWORD m_blockPeak = 0;
};

BOOL CreateVolumeFilter(void** out, const CodecEntry* entry, const CodecEntry* table);
