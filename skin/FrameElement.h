// Element kind "frame": stands at the top of every further frame of a skin
// and carries the frame node's name, so that the application finds the
// frame by it. No layer, no drawing, no messages.
#pragma once

#include "skin/SkinElement.h"

class FrameElement : public SkinElement {
 public:
  FrameElement(SkinContext* context, SkinContainer* container) : SkinElement(context, container) {}

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

SkinElementType* GetFrameElementType();
