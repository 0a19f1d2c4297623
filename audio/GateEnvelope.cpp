/*
 * Follows a signal's envelope in integer state carried from sample to sample, so samples must come
 * in order, with Reset between signals.
 */
#include "audio/GateEnvelope.h"

void GateEnvelope::Reset() {
  m_stage1 = 0;
  m_stage2 = 0;
  // The limits start crossed, so the first 16-bit sample sets both.
  m_high = -32767;
  m_low = 32767;
  m_gate = 0;
  m_counter = 0;
}

int16_t GateEnvelope::Step(int32_t sample) {
  if (++m_counter == kCollapsePeriod) {
    m_counter = 0;
    if (m_high > m_low + kCollapseStep) {
      m_low += kCollapseStep;
      m_high -= kCollapseStep;
    }
  }
  m_stage1 += (sample - m_stage1) * kSmoothing / kQ14One;
  m_stage2 += (m_stage1 - m_stage2) * kSmoothing / kQ14One;
  if (m_stage2 < m_low) m_low = m_stage2;
  if (m_stage2 > m_high) m_high = m_stage2;

  // A swing of more than about 2048: compared at a resolution of 512.
  if ((m_high >> 9) - (m_low >> 9) > 3) {
    // From 0, the gate needs 101 steps to reach the ceiling.
    m_gate += kAttackStep;
    if (m_gate > kGateCeiling) m_gate = kGateCeiling;
  } else {
    m_gate = m_gate * kReleaseFactor / kQ14One;
  }
  return static_cast<int16_t>(m_gate * m_stage2 / kQ14One);
}
