#include "audio/filters/GainControl.h"

#include <cmath>
#include <new>

namespace {

// Exponent step of a table of n entries that spans the factor 100.
double TableExponent(int n) { return std::log(100.0) / (n * std::log(2.0) - 1); }

// Table entries are gains: never above the full gain, and never below 1 (a
// quotient that lands a hair under 1 must not truncate to a muting 0).
uint8_t TableEntry(double value) {
  if (value > GainControl::kMaxGain) return GainControl::kMaxGain;
  if (value < 1) return 1;
  return static_cast<uint8_t>(value);
}

uint8_t* NewTable(int length) { return new (std::nothrow) uint8_t[length]; }

// Falls geometrically from about 100 to 1 over n entries.
void FillAttack(uint8_t* table, int n) {
  if (n == 2) {
    table[0] = 100;
    table[1] = 1;
    return;
  }
  const double exponent = TableExponent(n);
  const double ratio = std::pow(2.0, exponent);
  double value = std::pow(2.0, exponent * (n - 1));
  for (int i = 0; i < n; ++i) {
    table[i] = TableEntry(value);
    value /= ratio;
  }
}

// Rises geometrically from 1 to about 100 over n entries.
void FillRelease(uint8_t* table, int n) {
  if (n == 2) {
    table[0] = 1;
    table[1] = 100;
    return;
  }
  const double ratio = std::pow(2.0, TableExponent(n));
  double value = 1;
  for (int i = 0; i < n; ++i) {
    table[i] = TableEntry(value);
    value *= ratio;
  }
}

}  // namespace

GainControl::~GainControl() { FreeTables(); }

void GainControl::FreeTables() {
  delete[] m_attack;
  delete[] m_release;
  m_attack = nullptr;
  m_release = nullptr;
  m_attackLength = 0;
  m_releaseLength = 0;
}

bool GainControl::Open(uint32_t samplesPerSec) {
  FreeTables();
  if (samplesPerSec > kMaxRate) return false;
  const int rate = static_cast<int>(samplesPerSec);
  const int attackLength = rate * 5 / 1000 < 2 ? 2 : rate * 5 / 1000;      // 5 ms
  const int releaseLength = rate * 500 / 100 < 2 ? 2 : rate * 500 / 100;  // 5 s
  m_attack = NewTable(attackLength);
  m_release = NewTable(releaseLength);
  if (!m_attack || !m_release) {
    FreeTables();
    return false;
  }
  m_attackLength = attackLength;
  m_releaseLength = releaseLength;
  FillAttack(m_attack, attackLength);
  FillRelease(m_release, releaseLength);
  m_holdLength = rate * 500 / 1000;  // half a second
  m_state = State::Rising;
  m_index = releaseLength - 1;
  m_gain = kMaxGain;
  return true;
}

int GainControl::AttackPosition() const {
  for (int i = 0; i < m_attackLength; ++i)
    if (m_attack[i] < m_gain) return i;
  return 0;
}

int GainControl::ReleasePosition() const {
  for (int i = 0; i < m_releaseLength; ++i)
    if (m_release[i] > m_gain) return i;
  return m_releaseLength - 1;
}

void GainControl::StartFalling() {
  m_state = State::Falling;
  m_index = AttackPosition();
}

void GainControl::Track(int32_t peak) {
  const int32_t amplified = m_gain * peak;
  switch (m_state) {
    case State::Rising:
      if (amplified >= kLoud) {
        StartFalling();
      } else if (amplified >= kComfort) {
        m_state = State::Holding;
        m_index = 0;
      } else if (m_index < m_releaseLength - 1) {
        m_gain = m_release[++m_index];
      }
      break;
    case State::Falling:
      if (amplified < kLoud) {
        m_state = amplified < kComfort ? State::Waiting : State::Holding;
        m_index = 0;
      } else if (m_index < m_attackLength - 1) {
        m_gain = m_attack[++m_index];
      }
      break;
    case State::Holding:
      if (amplified >= kLoud) {
        StartFalling();
      } else if (amplified < kComfort) {
        m_state = State::Waiting;
        m_index = 0;
      }
      break;
    case State::Waiting:
      if (amplified >= kLoud) {
        StartFalling();
      } else if (amplified >= kComfort) {
        m_state = State::Holding;
        m_index = 0;
      } else if (m_index >= m_holdLength - 1) {
        m_state = State::Rising;
        m_index = ReleasePosition();
      } else {
        ++m_index;
      }
      break;
  }
}

int GainControl::StrengthFromSetting(uintptr_t setting) {
  const double exponent = static_cast<double>(static_cast<uint32_t>(setting) / 40);
  const double full = std::ldexp(1.0, exponent > 64 ? 64 : static_cast<int>(exponent)) / 64 * 255;
  // The conversion to a whole number saturates at the 32-bit limits, as the
  // processor's own conversion does, before the value is cut to 16 bits.
  const int32_t whole = full >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(full);
  const int16_t cut = static_cast<int16_t>(static_cast<uint16_t>(whole & 0xFFFF));
  if (cut < 0) return 0;
  return cut > 255 ? 255 : cut;
}
