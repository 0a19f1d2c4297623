// Element kind "panel": a static picture, or only a place that groups
// other elements and lends them its picture file.
#pragma once

#include "skin/SkinCanvas.h"
#include "skin/SkinElement.h"

class PanelElement : public SkinElement {
 public:
  PanelElement(SkinContext* context, SkinContainer* container);

  static bool Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                     SkinElement* parent, SkinElement* previous, SkinElement** out);
  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

 private:
  CanvasImageDesc m_image;
};

SkinElementType* GetPanelElementType();
