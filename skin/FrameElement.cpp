#include "skin/FrameElement.h"

#include "skin/SkinAttributes.h"

#include <new>

SkinElementType* GetFrameElementType() {
  static SkinElementType s_type("frame", &FrameElement::HandleMessage, &FrameElement::Create);
  return &s_type;
}

bool FrameElement::Create(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                          SkinElement* parent, SkinElement*, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  FrameElement* frame = new (std::nothrow) FrameElement(context, container);
  if (!frame)
    return false;
  if (!frame->Init(GetFrameElementType(), parent, SkinElementName(node))) {
    frame->Destroy();
    return false;
  }
  *out = frame;
  return true;
}

bool FrameElement::HandleMessage(SkinElement*, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
