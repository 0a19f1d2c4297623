#include "skin/LevelElement.h"

#include "skin/SkinAttributes.h"
#include "skin/SkinContainer.h"


namespace {

const char kFileAttr[] = "file";
const char kSourceAttr[] = "src";
const int kPictureBits = 16;
const DWORD kUnsetValue = 0xFFFFFFFF;

}  // namespace

SkinElementType* GetLevelElementType() {
  static SkinElementType s_type("level", &LevelElement::HandleMessage, &LevelElement::Create);
  return &s_type;
}

bool IsLevelElement(const SkinElement* element) {
  return element && element->Kind() == static_cast<SkinElementKind*>(GetLevelElementType());
}

LevelElement::LevelElement(SkinContext* context, SkinContainer* container)
    : SkinElement(context, container),
      m_max(kUnsetValue),
      m_value(kUnsetValue),
      m_fillLength(-1),
      m_width(0),
      m_height(0),
      m_image{0, nullptr, nullptr, kSkinUnsetRect} {}

bool LevelElement::Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                          SkinElement* parent, SkinElement* previous, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  const char* file = FindInheritedSkinString(node, kFileAttr);
  if (!file || !container)
    return false;
  CanvasImageDesc image = {0, nullptr, nullptr, kSkinUnsetRect};
  const int* source = nullptr;
  int count = 0;
  if (FindSkinList(node, kSourceAttr, &source, &count)) {
    if (count != 2 && count != 4)
      return false;
    image.source = count == 4 ? SkinRect(source[0], source[1], source[2], source[3])
                              : RECT{source[0], source[1], kSkinUnsetRect.right, kSkinUnsetRect.bottom};
    image.image = LoadSkinPicture(document, context, file, kPictureBits);
  }
  SkinPosition position;
  if (!FindSkinPosition(node, &position))
    return false;
  if (position.hasSize) {
    // Only the bar's position says how large a part of the picture it uses.
    if (image.source.right == kSkinUnsetRect.right)
      image.source.right = SkinRect(image.source.left, 0, position.width, 1).right;
    if (image.source.bottom == kSkinUnsetRect.bottom)
      image.source.bottom = SkinRect(0, image.source.top, 1, position.height).bottom;
  }
  if (image.source.right == kSkinUnsetRect.right || image.source.bottom == kSkinUnsetRect.bottom)
    return false;
  FitSkinPicturePart(image.image, &image.source, file);
  LevelElement* level =
      NewSkinElement<LevelElement>(GetLevelElementType(), context, container, parent, SkinElementName(node));
  if (!level)
    return false;
  level->AddOwnLayer(SkinRect(position.x, position.y, position.width, position.height), nullptr);
  level->m_width = position.width;
  level->m_height = position.height;
  level->m_image = image;
  if (container->canvas)
    container->canvas->AddImage(&level->m_image);
  level->TakeOverCommon(previous);
  if (level->IsSameKind(previous)) {
    const LevelElement* old = static_cast<const LevelElement*>(previous);
    level->SetMax(old->m_max);
    level->SetValue(old->m_value);
  }
  *out = level;
  return true;
}

void LevelElement::ComputeFill() {
  if (m_max == 0) {
    m_fillLength = 0;
    return;
  }
  // Wide: a 32-bit product of the length and a large value would wrap.
  const long long length = IsHorizontal() ? m_width : m_height;
  const long long filled = length * m_value / m_max;
  m_fillLength = static_cast<int>(IsHorizontal() ? filled : length - filled);
}

void LevelElement::SetMax(DWORD max) {
  if (max == m_max)
    return;
  m_max = max;
  if (m_value > max)
    SetValue(max);
  else
    ComputeFill();
  Invalidate(nullptr);
}

void LevelElement::SetValue(DWORD value) {
  if (value > m_max)
    value = m_max;
  if (value == m_value)
    return;
  m_value = value;
  ComputeFill();
  Invalidate(nullptr);
}

void LevelElement::Draw(const RECT& area) {
  if (m_max == 0 || !m_container->canvas)
    return;
  const RECT filled = IsHorizontal() ? RECT{0, 0, m_fillLength, m_height} : RECT{0, m_fillLength, m_width, m_height};
  RECT part;
  if (!IntersectRect(&part, &filled, &area))
    return;
  const POINT source = {part.left, part.top};
  m_container->canvas->DrawImage(this, m_image.id, &part, &source, 0);
}

bool LevelElement::HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
  if (msg != kSkinDrawMessage)
    return false;
  static_cast<LevelElement*>(element)->Draw(*reinterpret_cast<const RECT*>(wParam));
  return true;
}
