/*
 * Hands out a block of fetched levels one per tick and asks the meter for more only when the block
 * is used up.
 */
#include "app/window/LevelFeeder.h"

#include "audio/filters/AudioFilter.h"
#include "audio/filters/VolumeFilter.h"
#include "skin/LevelElement.h"

void LevelFeeder::Init() {
  if (!m_element)
    return;
  m_element->SetValue(0);
  m_element->SetMax(255);
}

void LevelFeeder::Stop() {
  if (m_element)
    m_element->SetValue(0);
  m_count = m_index = 0;
}

void LevelFeeder::Tick(AudioFilter* meter) {
  if (m_index >= m_count) {
    m_count = m_index = 0;
    if (meter) {
      const UINT_PTR fetched =
          meter->Control(kVolumeGetLevels, reinterpret_cast<UINT_PTR>(m_levels), sizeof m_levels);
      // The answer is limited to the buffer size, so m_index can never run past m_levels.
      m_count = fetched > sizeof m_levels ? static_cast<int>(sizeof m_levels) : static_cast<int>(fetched);
    }
  }
  // The reference is given back on each tick, also when no fetch was needed.
  if (meter)
    meter->Release();
  if (m_index >= m_count)
    return;
  if (m_element)
    m_element->SetValue(m_levels[m_index]);
  ++m_index;
}
