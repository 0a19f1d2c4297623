#include "skin/PanelElement.h"

#include "skin/SkinAttributes.h"
#include "skin/SkinContainer.h"


namespace {

const char kFileAttr[] = "file";
const int kPictureBits = 16;

// The node's own "file" (not its ancestors') with its "src": false for a
// "src" that is not 4 numbers.
bool ReadPicture(SkinDocument* document, SkinNode* node, SkinContext* context, CanvasImageDesc* image) {
  const char* file = FindSkinString(node, kFileAttr);
  return !file || !*file || ReadSkinPicturePart(document, node, context, file, kPictureBits, image);
}

}  // namespace

SkinElementType* GetPanelElementType() {
  static SkinElementType s_type("panel", &PanelElement::HandleMessage, &PanelElement::Create);
  return &s_type;
}

PanelElement::PanelElement(SkinContext* context, SkinContainer* container)
    : SkinElement(context, container), m_image{0, nullptr, nullptr, kSkinUnsetRect} {}

bool PanelElement::Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                          SkinElement* parent, SkinElement* previous, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  CanvasImageDesc image = {0, nullptr, nullptr, kSkinUnsetRect};
  SkinPosition position;
  if (!container || !ReadPicture(document, node, context, &image) || !FindSkinPosition(node, &position))
    return false;
  PanelElement* panel =
      NewSkinElement<PanelElement>(GetPanelElementType(), context, container, parent, SkinElementName(node));
  if (!panel)
    return false;
  panel->m_image = image;
  if (container->canvas)
    container->canvas->AddImage(&panel->m_image);
  if (!position.hasSize) {
    // The size of the picture part, else of the registered picture.
    SIZE size = {SkinWidth(image.source), SkinHeight(image.source)};
    if (image.source.right < 0 && container->canvas)
      container->canvas->GetImageSize(panel->m_image.id, &size);
    position.width = size.cx;
    position.height = size.cy;
  }
  panel->AddOwnLayer(SkinRect(position.x, position.y, position.width, position.height), nullptr);
  panel->TakeOverCommon(previous);
  *out = panel;
  return true;
}

bool PanelElement::HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
  if (msg != kSkinDrawMessage)
    return false;
  PanelElement* panel = static_cast<PanelElement*>(element);
  const RECT* area = reinterpret_cast<const RECT*>(wParam);
  const POINT source = {area->left, area->top};
  panel->Container()->canvas->DrawImage(panel, panel->m_image.id, area, &source, 0);
  return true;
}
