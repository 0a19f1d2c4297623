// Element kind "slider": a value between 0 and a maximum shown as the place
// of a thumb picture, over a fill bar, with bookmark marks; pressing and
// dragging sets the value. Built from its children: the sprite without a
// name is the thumb, the sprite "BM" the mark, every level a fill bar of
// which the application selects one by name.
#pragma once

#include "foundation/PtrArray.h"
#include "foundation/RecordArray.h"
#include "skin/SkinElement.h"

class LevelElement;

class SliderElement : public SkinElement {
 public:
  SliderElement(SkinContext* context, SkinContainer* container);
  ~SliderElement() override;

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Finds the thumb, the mark and the fills and hooks the fills' mouse
  // input; then selects the fill handed over from a previous slider.
  void OnChildrenCreated() override;

  // The maximum; the value is lowered to it and the fill follows.
  void SetMax(DWORD max);
  DWORD GetMax() const { return m_max; }
  // The value, at most the maximum; redraws when it changes.
  void SetValue(DWORD value);
  DWORD GetValue() const { return m_value; }
  // Selects the fill of that name (case-sensitive), or none for null; an
  // unknown name changes nothing.
  void SelectFill(const char* name);
  void AddMark(DWORD position, DWORD tag);
  void ClearMarks();
  void ShowMarks(bool show);

  struct Mark {
    DWORD position;  // on the slider's scale
    DWORD tag;       // the application's
  };
  int MarkCount() const { return m_marks.count; }

  // The offset along the slider's axis of value v for a thumb extent t.
  int ValueToPixel(DWORD value, int thumbExtent) const;
  // The value at a point in slider coordinates.
  DWORD ValueFromPoint(int x, int y) const;

 private:
  bool IsVertical() const { return m_width <= m_height; }
  // Fill length and first pixel along the axis, without or with the fill.
  void Axis(long long* length, long long* start) const;
  bool MoveTo(int x, int y);
  void Draw(const RECT& area);
  void DrawPicture(int imageId, int offset, SIZE size, const RECT& area);
  static bool ForwardFillMessage(SkinElement* fill, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  int m_width;
  int m_height;
  DWORD m_max;
  DWORD m_value;
  int m_thumbImage;
  SIZE m_thumbSize;
  int m_markImage;
  SIZE m_markSize;
  PtrArray m_fills;  // the level children, not owned
  SkinMessageHandler m_fillHandler;
  LevelElement* m_selectedFill;
  RECT m_fillRect;  // the selected fill's layer in slider coordinates
  RecordArray<Mark> m_marks;
  BYTE m_showMarks;
  BYTE m_dragging;
  char* m_pendingFill;
};

SkinElementType* GetSliderElementType();
