// Element kind "button": a push button showing one frame of a picture
// strip chosen by its state (set by the application), whether it is pressed
// with the pointer over it and whether it is enabled. It reports press,
// release and click; a mask picture shapes where it is drawn and hit.
#pragma once

#include "skin/SkinCanvas.h"
#include "skin/SkinElement.h"

class ButtonElement : public SkinElement {
 public:
  ButtonElement(SkinContext* context, SkinContainer* container);

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Pictures or texts laid over the button press it: their mouse input is
  // forwarded to the button.
  void OnChildrenCreated() override;

  // The application's state (0 normal, 1 active, 2 paused, ...): frame
  // 2 x state shows, 2 x state + 1 while pressed with the pointer inside.
  void SetState(int state);
  int GetState() const { return m_state; }
  // Presses or releases the button (for hardware keys and menus too); with
  // notify the press and release events are fired, a release inside also
  // the click. A disabled button is not pressed; one disabled while it was
  // pressed is only let go, without events.
  void SetPressed(bool pressed, bool notify, LPARAM lParam);
  bool IsPressed() const { return m_pressed != 0; }

 private:
  void Draw(const RECT& area);
  static bool ForwardChildMessage(SkinElement* child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  CanvasImageDesc m_image;
  int m_state;
  BYTE m_pressed;
  BYTE m_inside;
  int m_width;
  int m_height;
  SIZE m_pictureSize;
};

SkinElementType* GetButtonElementType();
