#include "audio/filters/GateEnvelope.h"

void GateEnvelope::Reset() {
  m_stage1 = 0;
  m_stage2 = 0;
  m_high = -32767;
  m_low = 32767;
  m_gate = 0;
  m_counter = 0;
}
