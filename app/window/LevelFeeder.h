// Feeds the skin level element "VolLevel" one level per level tick from
// the level meter's history, fetched 256 at a time. UI thread only.
#pragma once

#include <windows.h>

class AudioFilter;
class LevelElement;

class LevelFeeder {
 public:
  LevelFeeder() = default;
  LevelFeeder(const LevelFeeder&) = delete;
  LevelFeeder& operator=(const LevelFeeder&) = delete;

  void Bind(LevelElement* element) { m_element = element; }
  // Value 0 of maximum 255.
  void Init();
  void Stop();
  // meter: where more levels come from when the fetched ones are shown, with
  // a reference that Tick releases; null when there is none.
  void Tick(AudioFilter* meter);

 private:
  LevelElement* m_element = nullptr;
  BYTE m_levels[256] = {};
  int m_count = 0;
  int m_index = 0;
};
