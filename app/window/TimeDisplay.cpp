/*
 * Turns a position and a remembered length into the two signed values of a time element. Setup
 * must store the length before Show subtracts it.
 */
#include "app/window/TimeDisplay.h"

#include "skin/TimeElement.h"

#include <climits>

namespace {

int ClampToInt(long long value) {
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int TimeDisplay::ToLengthMs(DWORD ms) { return ClampToInt(static_cast<long long>(ms)); }

void TimeDisplay::SetupForRecording(DWORD maxRecordMs) { Setup(maxRecordMs, 0); }

void TimeDisplay::SetupForPlaying(DWORD durationMs, DWORD positionMs) { Setup(durationMs, positionMs); }

void TimeDisplay::Setup(DWORD lengthMs, DWORD positionMs) {
  m_lengthMs = ToLengthMs(lengthMs);
  Show(positionMs);
  if (m_element)
    m_element->SelectTime(0);
}

void TimeDisplay::Show(DWORD positionMs) {
  if (!m_element)
    return;
  m_element->SetTime(0, ToLengthMs(positionMs));
  // Subtracted in 64 bits, as an unsigned difference would wrap: 3000 of 10000 gives -7000.
  m_element->SetTime(1, ClampToInt(static_cast<long long>(positionMs) - m_lengthMs));
}
