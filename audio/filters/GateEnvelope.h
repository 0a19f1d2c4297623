// The gated envelope under the noise and the voice-activation filters.
//
// A two-stage low-pass smooths the signal; the range of the smoothed signal
// is tracked and collapses slowly (by 255 from both ends every 50 samples) so
// that it follows a falling envelope; while the tracked swing is large
// (more than about 2048) a gate opens by a fixed step per sample, otherwise
// it closes by a factor. Factors are Q14 (16384 = 1.0); every Q14 product is
// divided with the quotient rounded toward zero.
//
// Step takes one sample: the plain code, which is the reference. Run takes
// a run of samples and has vector forms with the same results. The two
// low-pass stages are a chain from one sample to the next; the vector forms
// cut a run into segments and smooth them side by side, each from a state
// guessed by smoothing the samples just before it (the stages forget where
// they started within a few dozen samples). A guess is then checked against
// the exact end of the segment before, and the segment smoothed again from
// there when they differ, so the results are Step's to the last bit. The
// range and the gate are then worked out from one collapse of the range to
// the next (in between the swing only grows, so the gate opens from one
// sample on), and the output a register of samples at a time.
#pragma once

#include <cstdint>

#include "audio/filters/SimdPath.h"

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
  // (gate x smoothed / 16384, truncated to 16 bits). Inline: the recording
  // chain runs it twice per sample.
  int16_t Step(int32_t sample) {
    if (++m_counter == kCollapsePeriod) Collapse();
    m_stage1 += ScaleQ14(sample - m_stage1, kSmoothing);
    m_stage2 += ScaleQ14(m_stage1 - m_stage2, kSmoothing);
    if (m_stage2 < m_low) m_low = m_stage2;
    if (m_stage2 > m_high) m_high = m_stage2;
    // A swing of more than about 2048, compared at a resolution of 512.
    if ((m_high >> 9) - (m_low >> 9) > 3) {
      m_gate += kAttackStep;
      if (m_gate > kGateCeiling) m_gate = kGateCeiling;
    } else {
      m_gate = ScaleQ14(m_gate, kReleaseFactor);
    }
    return static_cast<int16_t>(ScaleQ14(m_stage2, m_gate));
  }

  // gated[j] = Step(input[j]) for j < count; path: the code that runs
  // (Scalar: Step itself).
  void Run(const int16_t* input, int16_t* gated, int count, SimdPath path = SimdPath::Fastest);

  // Samples a guessed state of the stages is smoothed over before its
  // outputs count: a difference of the whole 16-bit range shrinks below one
  // within them all but always (and a guess that still misses is redone).
  static constexpr int kWarmUp = 16;
  // The two low-pass stages alone over count samples from *stage1 and
  // *stage2, which are left as after the last sample; smoothed[j] is stage 2
  // after sample j. warmUp is for tests, which shorten it so that guesses
  // miss and are redone.
  static void Smooth(const int16_t* input, int count, int32_t* stage1, int32_t* stage2, int32_t* smoothed,
                     SimdPath path = SimdPath::Fastest, int warmUp = kWarmUp);

  int32_t Gate() const { return m_gate; }
  int32_t Smoothed() const { return m_stage2; }

  // value x factor / 16384 with the quotient rounded toward zero, for a
  // factor of 0 or more (every product here fits 32 bits). The rounding
  // depends only on the sign of value, known before the product, so it
  // adds one step after the multiply rather than three.
  static int32_t ScaleQ14(int32_t value, int32_t factor) {
    return (value * factor + ((value >> 31) & (kQ14One - 1))) >> 14;
  }

  // The fields as one record, for the vector code.
  struct Fields {
    int32_t stage1, stage2, high, low, gate, counter;
  };

 private:
  // Every 50 samples the tracked range shrinks by 255 from both ends, so that
  // it follows a falling envelope. Inline, as Step: a filter runs a local
  // copy of the envelope, whose fields then stay in registers.
  void Collapse() {
    m_counter = 0;
    if (m_high > m_low + kCollapseStep) {
      m_low += kCollapseStep;
      m_high -= kCollapseStep;
    }
  }

  int32_t m_stage1;
  int32_t m_stage2;
  int32_t m_high;
  int32_t m_low;
  int32_t m_gate;
  int32_t m_counter;
};
