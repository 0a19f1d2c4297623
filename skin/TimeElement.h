// Element kind "time": up to three durations (elapsed, remaining, ...) of
// which one is shown as hours, minutes and seconds in digit pictures taken
// from a sprite child (a strip of 12 equally wide glyphs: 0-9, minus,
// separator). Unused leading places show dimmed zeros; a tap shows the next
// duration.
#pragma once

#include "skin/SkinElement.h"

class TimeElement : public SkinElement {
 public:
  TimeElement(SkinContext* context, SkinContainer* container);

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Takes the glyph strip from the last sprite child; without one the
  // element draws nothing and the rest of the skin works on.
  void OnChildrenCreated() override;

  // Stores duration index (0-2) in milliseconds; redraws when the shown
  // duration's digits or sign change.
  void SetTime(int index, int milliseconds);
  // Shows duration index (below the number of durations set).
  void SelectTime(int index);

  static const int kMaxDurations = 3;
  static const int kMaxPlaces = 8;

 private:
  void Draw();
  void DrawGlyph(int x, int glyph, int fade);

  int m_width;
  int m_height;
  int m_placeX[kMaxPlaces];
  int m_placeCount;
  int m_separatorX[2];
  int m_separatorCount;
  BYTE m_digits[kMaxDurations][kMaxPlaces];
  int m_durations[kMaxDurations];
  BYTE m_negative[kMaxDurations];
  int m_count;
  int m_current;
  int m_imageId;
  int m_glyphWidth;
  int m_glyphHeight;
};

SkinElementType* GetTimeElementType();
