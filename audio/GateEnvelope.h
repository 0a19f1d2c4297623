// The gated envelope under the noise and the voice-activation filters.
//
// A two-stage low-pass smooths the signal; the range of the smoothed signal
// is tracked and collapses slowly (by 255 from both ends every 50 samples) so
// that it follows a falling envelope; while the tracked swing is large
// (more than about 2048) a gate opens by a fixed step per sample, otherwise
// it closes by a factor. Factors are Q14 (16384 = 1.0); every Q14 product is
// divided with the quotient rounded toward zero.
#pragma once

#include <cstdint>

class GateEnvelope {
 public:
  static constexpr int32_t kQ14One = 16384;
  static constexpr int32_t kSmoothing = 11632;
  static constexpr int32_t kAttackStep = 163;
  static constexpr int32_t kGateCeiling = 16384;
  static constexpr int32_t kReleaseFactor = 16220;
  static constexpr int32_t kCollapsePeriod = 50;
  static constexpr int32_t kCollapseStep = 255;

  GateEnvelope() { Reset(); }

  // The state right after a filter's open: no swing seen, gate closed.
  void Reset();

  // Takes one sample and returns the gated, smoothed signal
  // (gate x smoothed / 16384, truncated to 16 bits).
  int16_t Step(int32_t sample);

  int32_t Gate() const { return m_gate; }
  int32_t Smoothed() const { return m_stage2; }

 private:
  int32_t m_stage1;
  int32_t m_stage2;
  int32_t m_high;
  int32_t m_low;
  int32_t m_gate;
  int32_t m_counter;
};
