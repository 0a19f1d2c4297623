// Element kind "level": a bar that shows value / max of its length by
// revealing that part of a picture of the full bar, from the left for
// horizontal bars (wider than high) and from the bottom for vertical ones.
// Level meters, the volume bar and the slider's fill bars are levels.
#pragma once

#include "skin/SkinCanvas.h"
#include "skin/SkinElement.h"

class LevelElement : public SkinElement {
 public:
  LevelElement(SkinContext* context, SkinContainer* container);

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // A new maximum lowers a larger value to it and recomputes the fill.
  void SetMax(DWORD max);
  // The value, at most the maximum; redraws when it changes.
  void SetValue(DWORD value);
  DWORD GetMax() const { return m_max; }
  DWORD GetValue() const { return m_value; }
  // The filled length in pixels (horizontal), or the top edge of the filled
  // part measured from the bar's top (vertical); -1 before the first value.
  int GetFillLength() const { return m_fillLength; }

 private:
  bool IsHorizontal() const { return m_width > m_height; }
  void ComputeFill();
  void Draw(const RECT& area);

  DWORD m_max;
  DWORD m_value;
  int m_fillLength;
  int m_width;
  int m_height;
  CanvasImageDesc m_image;
};

SkinElementType* GetLevelElementType();
bool IsLevelElement(const SkinElement* element);
