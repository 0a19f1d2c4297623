// Element kind "text": one line of text set by the application, in the
// skin's font, size, weight and colour. A text wider than its box can run
// back and forth as a marquee on the frame's shared timer; a short tap
// stops and restarts it, dragging pushes the text.
#pragma once

#include "skin/SkinElement.h"

class TextElement : public SkinElement {
 public:
  TextElement(SkinContext* context, SkinContainer* container);
  // Leaves the shared timer and deletes the font.
  ~TextElement() override;

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Any cmd but SW_SHOW stops a marquee; SW_SHOW starts it for a text wider
  // than its box.
  void Show(int cmd) override;

  // Shows text (null: none); a text of more than kMaxTextChars characters
  // is ignored (the old one stays). Restarts from the reset position.
  void SetText(const WCHAR* text);
  const WCHAR* GetText() const { return m_text; }
  // One step of the marquee: 0 resets, below 0 moves (or waits) to the
  // left, above 0 to the right.
  void Scroll(int step);

  int TextWidth() const { return m_textWidth; }
  int Offset() const { return m_offset; }
  bool IsScrolling() const { return m_timerId != 0; }
  HFONT Font() const { return m_font; }

  static const int kMaxTextChars = 259;

  enum Alignment { kAlignCenter = 1, kAlignRight = 2, kAlignVCenter = 4, kAlignBottom = 8 };

 private:
  void StartMarquee();
  void StopMarquee();
  bool IsWiderThanBox() const { return m_textWidth - m_width > 0; }
  bool AcceptsPointer() const { return m_textWidth >= m_width; }
  void Draw();
  void OnPress(int x);
  void OnMove(int x);
  // tapEnds: a release the user made (a quick one is a tap); false for a
  // cancel.
  void OnRelease(bool tapEnds);

  WCHAR m_text[kMaxTextChars + 1];
  int m_textWidth;
  BYTE m_pressed;
  HFONT m_font;
  COLORREF m_color;
  BYTE m_scrolling;
  BYTE m_scrollingOn;
  DWORD m_pressTime;
  UINT_PTR m_timerId;
  int m_offset;
  int m_pause;
  int m_lastX;
  int m_width;
  int m_height;
  UINT m_alignment;
};

SkinElementType* GetTextElementType();
