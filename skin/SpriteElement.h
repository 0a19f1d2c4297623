// Element kind "sprite": a picture without a place of its own (no layer,
// never drawn by itself) that its parent draws: the time element's digit
// strip, the slider's thumb and bookmark mark. Its alpha picture gives the
// parent per-pixel transparency and fading.
#pragma once

#include "skin/SkinCanvas.h"
#include "skin/SkinElement.h"

class SpriteElement : public SkinElement {
 public:
  SpriteElement(SkinContext* context, SkinContainer* container);

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // The canvas image of the sprite's picture, for its parent's drawing.
  int GetImageId() const { return m_image.id; }

 private:
  CanvasImageDesc m_image;
};

SkinElementType* GetSpriteElementType();
// Whether an element is a sprite.
bool IsSpriteElement(const SkinElement* element);
