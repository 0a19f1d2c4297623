/*
 * Loads a picture with an optional alpha mask and registers both with the canvas as one image.
 * Create gives up without a file name, a container or a readable picture. The parent fetches the
 * image's id through GetImageId and does the drawing, so the message handler has nothing to paint.
 */
#include "skin/SpriteElement.h"

#include "skin/SkinAttributes.h"
#include "skin/SkinContainer.h"


namespace {

const char kFileAttr[] = "file";
const char kAlphaAttr[] = "alpha";
const int kPictureBits = 16;
const int kAlphaBits = 8;

}  // namespace

SkinElementType* GetSpriteElementType() {
  static SkinElementType s_type("sprite", &SpriteElement::HandleMessage, &SpriteElement::Create);
  return &s_type;
}

bool IsSpriteElement(const SkinElement* element) {
  return element && element->Kind() == static_cast<SkinElementKind*>(GetSpriteElementType());
}

SpriteElement::SpriteElement(SkinContext* context, SkinContainer* container)
    : SkinElement(context, container), m_image{0, nullptr, nullptr, kSkinUnsetRect} {}

bool SpriteElement::Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                           SkinElement* parent, SkinElement*, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  const char* file = FindInheritedSkinString(node, kFileAttr);
  if (!file || !container)
    return false;
  CanvasImageDesc image = {0, nullptr, nullptr, kSkinUnsetRect};
  if (!ReadSkinPicturePart(document, node, context, file, kPictureBits, &image))
    return false;
  if (const char* alpha = FindSkinString(node, kAlphaAttr)) {
    image.alpha = LoadSkinPicture(document, context, alpha, kAlphaBits);
    const RECT& part = image.source;
    // A negative right edge means the part has no size of its own to compare the mask with.
    if (part.right >= 0)
      CheckSkinMaskCovers(image.alpha, SkinWidth(part), SkinHeight(part), alpha);
  }
  SpriteElement* sprite =
      NewSkinElement<SpriteElement>(GetSpriteElementType(), context, container, parent, SkinElementName(node));
  if (!sprite)
    return false;
  sprite->m_image = image;
  // The member is passed, not the local copy, because GetImageId reads the id from it. Without a
  // canvas the id stays 0, which the slider treats as no picture.
  if (container->canvas)
    container->canvas->AddImage(&sprite->m_image);
  *out = sprite;
  return true;
}

bool SpriteElement::HandleMessage(SkinElement*, UINT msg, WPARAM, LPARAM, LRESULT*) {
  // Claims the draw message as handled without painting; everything else is declined.
  return msg == kSkinDrawMessage;
}
