/*
 * Links an element to its canvas layer, its message handler and its listener. An element stores no
 * rectangle or visibility of its own: both live in the layer, which is looked up through the
 * container when needed, so calls without a canvas or layer mostly do nothing. Drawing and mouse
 * input go to the replaceable handler, while events climb the parent chain to a listener. Init
 * must succeed before the element has a name, a kind or a handler.
 */
#include "skin/SkinElement.h"

#include "skin/SkinCanvas.h"
#include "skin/SkinContainer.h"
#include "skin/SkinGeometry.h"
#include "skin/SkinNode.h"
#include "skin/SkinWindow.h"

#include <cstdlib>

SkinElement::SkinElement(SkinContext* context, SkinContainer* container)
    : m_name(nullptr),
      m_context(context),
      m_parent(nullptr),
      m_listener(nullptr),
      m_enabled(0),
      m_kind(nullptr),
      m_messageHandler(nullptr),
      m_container(container) {}

SkinElement::~SkinElement() { free(m_name); }

bool SkinElement::Init(SkinElementKind* kind, SkinElement* parent, const char* name) {
  if (!kind || !name)
    return false;
  // Copied before any field changes, so a failure leaves the element as it was, and name may even
  // be the element's current name.
  char* copy = CopySkinText(name);
  if (!copy)
    return false;
  m_kind = kind;
  m_messageHandler = kind->messageHandler;
  m_parent = parent;
  free(m_name);
  m_name = copy;
  m_enabled = 1;
  return true;
}

void SkinElement::SetListener(SkinListener* listener) { m_listener = listener; }

void SkinElement::OnChildrenCreated() {}

void SkinElement::Show(int cmd) {
  if (!m_container || !m_container->canvas)
    return;
  m_container->canvas->SetLayerVisible(this, cmd != 0);
  Invalidate(nullptr);
}

void SkinElement::Enable(bool enable) {
  const unsigned char state = enable ? 1 : 0;
  if (state == m_enabled)
    return;
  m_enabled = state;
  Invalidate(nullptr);
}

void SkinElement::Invalidate(const RECT* rect) {
  if (!m_container || !m_container->canvas)
    return;
  CanvasLayer* layer = nullptr;
  m_container->canvas->FindLayer(this, &layer);
  if (!layer)
    return;
  const CanvasLayerDesc& d = layer->desc;
  // The layer's right and bottom are inclusive; the window's area is not.
  const RECT area = rect ? RECT{SkinAdd(rect->left, d.left), SkinAdd(rect->top, d.top), SkinAdd(rect->right, d.left),
                                SkinAdd(rect->bottom, d.top)}
                         : RECT{d.left, d.top, SkinAdd(d.right, 1), SkinAdd(d.bottom, 1)};
  // Only marks the area; the drawing happens when the window next paints. FALSE leaves the
  // background unerased.
  if (m_container->window)
    InvalidateRect(m_container->window->Handle(), &area, FALSE);
}

const char* SkinElement::GetName() { return m_name; }

void SkinElement::ElementToFrame(POINT* point) {
  if (!point || !m_container || !m_container->canvas)
    return;
  // Layers are stored in frame coordinates, so the nearest one gives the whole offset; adding a
  // further ancestor's would count it twice.
  for (SkinElement* element = this; element; element = element->GetParent()) {
    CanvasLayer* layer = nullptr;
    m_container->canvas->FindLayer(element, &layer);
    if (layer) {
      point->x = SkinAdd(point->x, layer->desc.left);
      point->y = SkinAdd(point->y, layer->desc.top);
      return;
    }
  }
}

// Looks only at this element's own layer, unlike ElementToFrame: without one the point stays in
// frame coordinates.
void SkinElement::FrameToElement(POINT* point) {
  if (!point || !m_container || !m_container->canvas)
    return;
  CanvasLayer* layer = nullptr;
  m_container->canvas->FindLayer(this, &layer);
  if (layer) {
    // Widened before negation, since the lowest LONG has no positive counterpart in 32 bits.
    point->x = SkinAdd(point->x, -static_cast<long long>(layer->desc.left));
    point->y = SkinAdd(point->y, -static_cast<long long>(layer->desc.top));
  }
}

SkinElement* SkinElement::GetParent() { return m_parent; }

LONG_PTR SkinElement::SetLong(int index, LONG_PTR value) {
  if (index != kSkinLongMessageHandler)
    return 0;
  // The old handler is returned so that a replacement can pass on the messages it doesn't treat.
  const LONG_PTR previous = reinterpret_cast<LONG_PTR>(m_messageHandler);
  m_messageHandler = reinterpret_cast<SkinMessageHandler>(value);
  return previous;
}

LONG_PTR SkinElement::GetLong(int index) {
  return index == kSkinLongMessageHandler ? reinterpret_cast<LONG_PTR>(m_messageHandler) : 0;
}

void SkinElement::Destroy() { delete this; }

void SkinElement::DrawLayer(const RECT* part) {
  LRESULT result = 0;
  if (m_messageHandler)
    m_messageHandler(this, kSkinDrawMessage, reinterpret_cast<WPARAM>(part), 0, &result);
}

void SkinElement::FireEvent(SkinElement* sender, int code, int value, int extra) {
  // The nearest listener ends the search whatever it does with the event, yet it still receives
  // the original sender, not the element it was attached to.
  for (SkinElement* element = sender; element; element = element->GetParent()) {
    if (element->m_listener) {
      element->m_listener->OnElementEvent(sender, code, value, extra);
      return;
    }
  }
}

intptr_t SkinElement::FireWideEvent(SkinElement* sender, int code, intptr_t value, intptr_t extra) {
  for (SkinElement* element = sender; element; element = element->GetParent()) {
    if (element->m_listener)
      return element->m_listener->OnElementEventWide(sender, code, value, extra);
  }
  return 0;
}

bool SkinElement::ForwardMouse(SkinElement* from, SkinElement* to, UINT msg, WPARAM wParam, LPARAM lParam,
                               LRESULT* result) {
  // Goes through frame coordinates: with from's layer at left 30 and to's at 10, x = 5 becomes 35
  // and then 25. MAKELPARAM keeps the low 16 bits of each coordinate.
  POINT point = {SkinPointX(lParam), SkinPointY(lParam)};
  from->ElementToFrame(&point);
  to->FrameToElement(&point);
  SkinMessageHandler handler = to->MessageHandler();
  return handler && handler(to, msg, wParam, MAKELPARAM(point.x, point.y), result);
}

void SkinElement::AddOwnLayer(const RECT& rect, HBITMAP mask) {
  if (!m_container || !m_container->canvas)
    return;
  POINT topLeft = {rect.left, rect.top};
  POINT bottomRight = {rect.right, rect.bottom};
  // This element has no layer yet, so the lookup starts at an ancestor. Once its own layer exists,
  // the same call would measure from that instead.
  ElementToFrame(&topLeft);
  ElementToFrame(&bottomRight);
  const CanvasLayerDesc desc = {this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, mask};
  m_container->canvas->AddLayer(&desc);
}

void SkinElement::TakeOverCommon(SkinElement* previous) {
  if (!previous)
    return;
  m_enabled = previous->m_enabled;
  m_listener = previous->m_listener;
  // A nested element hears through an ancestor of the skin being replaced,
  // which goes with that skin: it hears through the ancestor at the same
  // place in the new skin instead.
  SkinElement* ancestor = m_parent;
  // Climbs both parent chains in step. If the old listener was the grandparent, the first round
  // moves ancestor to the new grandparent and the second assigns it. A shorter new chain yields
  // null; a listener outside the old chain is kept.
  for (SkinElement* old = previous->m_parent; old; old = old->m_parent) {
    if (static_cast<SkinListener*>(old) == previous->m_listener) {
      m_listener = ancestor;
      break;
    }
    ancestor = ancestor ? ancestor->m_parent : nullptr;
  }
  SkinContainer* container = previous->m_container;
  // Reads the old element's layer, so previous and its canvas must still exist; the new layer
  // should be added before this call, as Show acts on it.
  const bool visible = container && container->canvas && container->canvas->IsLayerVisible(previous);
  Show(visible ? SW_SHOW : SW_HIDE);
}
