#include "skin/ButtonElement.h"

#include "skin/SkinAttributes.h"
#include "skin/SkinContainer.h"


namespace {

const char kVisibleAttr[] = "visible";
const char kFileAttr[] = "file";
const char kAlphaAttr[] = "alpha";
const int kPictureBits = 16;
const int kMaskBits = 8;

}  // namespace

SkinElementType* GetButtonElementType() {
  static SkinElementType s_type("button", &ButtonElement::HandleMessage, &ButtonElement::Create);
  return &s_type;
}

ButtonElement::ButtonElement(SkinContext* context, SkinContainer* container)
    : SkinElement(context, container),
      m_image{0, nullptr, nullptr, kSkinUnsetRect},
      m_state(0),
      m_pressed(0),
      m_inside(0),
      m_width(0),
      m_height(0),
      m_pictureSize() {}

bool ButtonElement::Create(SkinDocument* document, SkinNode* node, SkinContext* context, SkinContainer* container,
                           SkinElement* parent, SkinElement* previous, SkinElement** out) {
  if (!out)
    return false;
  *out = nullptr;
  if (!container)
    return false;
  int visible = 1;
  FindSkinInt(node, kVisibleAttr, &visible);
  CanvasImageDesc image = {0, nullptr, nullptr, kSkinUnsetRect};
  if (visible) {
    const char* file = FindInheritedSkinString(node, kFileAttr);
    if (!file || !ReadSkinPicturePart(document, node, context, file, kPictureBits, &image))
      return false;
  }
  const char* maskFile = FindSkinString(node, kAlphaAttr);
  HBITMAP mask = maskFile ? LoadSkinPicture(document, context, maskFile, kMaskBits) : nullptr;
  ButtonElement* button =
      NewSkinElement<ButtonElement>(GetButtonElementType(), context, container, parent, SkinElementName(node));
  SkinPosition position;
  if (!button || !FindSkinPosition(node, &position)) {
    if (button)
      button->Destroy();
    return false;
  }
  button->m_width = position.width;
  button->m_height = position.height;
  if (visible) {
    CheckSkinMaskCovers(mask, position.width, position.height, maskFile);
    button->AddOwnLayer(SkinRect(position.x, position.y, position.width, position.height), mask);
  }
  button->m_image = image;
  if (container->canvas)
    container->canvas->AddImage(&button->m_image);
  button->TakeOverCommon(previous);
  if (button->IsSameKind(previous)) {
    const ButtonElement* old = static_cast<const ButtonElement*>(previous);
    button->m_state = old->m_state;
    button->m_pressed = old->m_pressed;
    button->m_inside = old->m_inside;
  }
  *out = button;
  return true;
}

void ButtonElement::OnChildrenCreated() {
  SkinContainer* container = Container();
  for (SkinElement* child = container->GetRelative(this, kSkinFirstChild); child;
       child = container->GetRelative(child, kSkinNextSibling))
    child->SetLong(kSkinLongMessageHandler, reinterpret_cast<LONG_PTR>(&ForwardChildMessage));
}

bool ButtonElement::ForwardChildMessage(SkinElement* child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg >= WM_MOUSEMOVE && msg <= WM_LBUTTONUP)
    return ForwardMouse(child, child->GetParent(), msg, wParam, lParam, result);
  return child->Kind()->messageHandler(child, msg, wParam, lParam, result);
}

void ButtonElement::SetState(int state) {
  if (state == m_state)
    return;
  m_state = state;
  Invalidate(nullptr);
}

void ButtonElement::SetPressed(bool pressed, bool notify, LPARAM lParam) {
  const BYTE flag = pressed ? 1 : 0;
  if (flag == m_pressed)
    return;
  if (!IsEnabled()) {
    // Disabled while held: let the pointer go, or the frame would stay
    // captured by a button that ignores every release.
    if (!pressed) {
      Container()->ReleaseCapture();
      m_pressed = 0;
      m_inside = 0;
      Invalidate(nullptr);
    }
    return;
  }
  m_pressed = flag;
  if (pressed) {
    Container()->SetCapture(this);
    if (notify)
      FireEvent(this, kSkinEventPress, 0, static_cast<int>(lParam));
  } else {
    Container()->ReleaseCapture();
    if (notify) {
      FireEvent(this, kSkinEventRelease, 0, static_cast<int>(lParam));
      if (m_inside)
        FireEvent(this, kSkinEventClick, 0, 0);
    }
  }
  m_inside = flag;
  Invalidate(nullptr);
}

void ButtonElement::Draw(const RECT& area) {
  if (!Container()->canvas)
    return;
  if (m_pictureSize.cx == 0 && m_pictureSize.cy == 0)
    Container()->canvas->GetImageSize(m_image.id, &m_pictureSize);
  if (m_pictureSize.cx == 0 || m_pictureSize.cy == 0 || m_width <= 0 || m_height <= 0)
    return;
  const bool sideBySide = m_pictureSize.cy == m_height;
  const long long frameSize = sideBySide ? m_width : m_height;
  long long offset;
  if (!IsEnabled())
    offset = (sideBySide ? m_pictureSize.cx : m_pictureSize.cy) - frameSize;  // the last frame
  else
    offset = (2LL * m_state + (m_pressed && m_inside ? 1 : 0)) * frameSize;
  const POINT source = {SkinAdd(area.left, sideBySide ? offset : 0), SkinAdd(area.top, sideBySide ? 0 : offset)};
  Container()->canvas->DrawImage(this, m_image.id, &area, &source, 0);
}

bool ButtonElement::HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
  ButtonElement* button = static_cast<ButtonElement*>(element);
  switch (msg) {
    case WM_LBUTTONDOWN:
      button->SetPressed(true, true, lParam);
      return true;
    case WM_MOUSEMOVE:
      if (button->m_pressed) {
        const int x = SkinPointX(lParam);
        const int y = SkinPointY(lParam);
        const BYTE inside = x >= 0 && x < button->m_width && y >= 0 && y < button->m_height;
        if (inside != button->m_inside) {
          button->m_inside = inside;
          button->Invalidate(nullptr);
        }
      }
      return true;
    case WM_LBUTTONUP:
      if (button->m_pressed)
        button->SetPressed(false, true, lParam);
      return true;
    case WM_CANCELMODE:
      // The stylus was taken away: released, as outside the button.
      if (button->m_pressed) {
        button->m_inside = 0;
        button->SetPressed(false, true, 0);
      }
      return true;
    case kSkinDrawMessage:
      button->Draw(*reinterpret_cast<const RECT*>(wParam));
      return true;
    default:
      return false;
  }
}
