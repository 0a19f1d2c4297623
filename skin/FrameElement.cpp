#include "skin/FrameElement.h"

#include "skin/SkinAttributes.h"


SkinElementType* GetFrameElementType() {
  static SkinElementType s_type("frame", &FrameElement::HandleMessage, &FrameElement::Create);
  return &s_type;
}

bool FrameElement::Create(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                          SkinElement* parent, SkinElement*, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  *out = NewSkinElement<FrameElement>(GetFrameElementType(), context, container, parent, SkinElementName(node));
  return *out != nullptr;
}

bool FrameElement::HandleMessage(SkinElement*, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
