// Base of every skin element: its name, place in the element tree, listener,
// enabled state, kind and message handler, and the frame that owns it.
#pragma once

#include "skin/CanvasLayerOwner.h"
#include "skin/SkinElementType.h"
#include "skin/SkinListener.h"

#include <new>

class SkinElement : public SkinListener, public CanvasLayerOwner {
 public:
  SkinElement(SkinContext* context, SkinContainer* container);
  // Frees the name.
  ~SkinElement() override;

  // Stores kind (and its handler), parent and a copy of name and enables the
  // element; false (nothing changed) for a null kind or name.
  virtual bool Init(SkinElementKind* kind, SkinElement* parent, const char* name);
  virtual void SetListener(SkinListener* listener);
  virtual void OnChildrenCreated();
  // Shows (cmd != 0) or hides the element's canvas layer and redraws it.
  virtual void Show(int cmd);
  virtual void Enable(bool enable);
  // Redraws rect (element coordinates, inclusive) or, for null, the layer.
  virtual void Invalidate(const RECT* rect);
  virtual const char* GetName();
  virtual void ElementToFrame(POINT* point);
  virtual void FrameToElement(POINT* point);
  virtual SkinElement* GetParent();
  // Only GWL_WNDPROC (-4) is known: the message handler, replaceable to
  // subclass a child. Other indexes change nothing and give 0.
  virtual LONG_PTR SetLong(int index, LONG_PTR value);
  virtual LONG_PTR GetLong(int index);
  virtual void Destroy();
  // Hands the draw message for part to the element's message handler.
  void DrawLayer(const RECT* part) override;

  // Delivers an event to the first listener on the way from sender up
  // through the parents; dropped when there is none.
  void FireEvent(SkinElement* sender, int code, int value, int extra);
  // The same for an event whose value or extra may be a pointer; the
  // listener's answer, 0 when there is none.
  intptr_t FireWideEvent(SkinElement* sender, int code, intptr_t value, intptr_t extra);

  // Hands a mouse message of from (in from's coordinates) to the handler
  // of to, with the point in to's coordinates: how a button or a slider
  // takes the input of the children laid over it.
  static bool ForwardMouse(SkinElement* from, SkinElement* to, UINT msg, WPARAM wParam, LPARAM lParam,
                           LRESULT* result);

  SkinContext* Context() const { return m_context; }
  SkinContainer* Container() const { return m_container; }
  SkinListener* Listener() const { return m_listener; }
  SkinElementKind* Kind() const { return m_kind; }
  SkinMessageHandler MessageHandler() const { return m_messageHandler; }
  bool IsEnabled() const { return m_enabled != 0; }

  SkinElement(const SkinElement&) = delete;
  SkinElement& operator=(const SkinElement&) = delete;

 protected:
  // Adds the element's canvas layer: rect in the coordinates of the nearest
  // ancestor with a layer (frame coordinates for a top-level element).
  void AddOwnLayer(const RECT& rect, HBITMAP mask);
  // Takes over from the element of the same name in the skin being
  // replaced what every kind keeps: enabled flag, listener (an ancestor in
  // the old skin becomes the ancestor at its place in the new one) and the
  // visibility of its layer.
  void TakeOverCommon(SkinElement* previous);
  // Whether previous is of this element's own kind, so that the kind's own
  // state can be taken over; an element of the same name may be of another
  // kind in the new skin.
  bool IsSameKind(const SkinElement* previous) const { return previous && previous->m_kind == m_kind; }

  char* m_name;
  SkinContext* m_context;
  SkinElement* m_parent;
  SkinListener* m_listener;
  unsigned char m_enabled;
  SkinElementKind* m_kind;
  SkinMessageHandler m_messageHandler;
  SkinContainer* m_container;
};

// The only index SkinElement::SetLong and GetLong know.
const int kSkinLongMessageHandler = -4;

// Makes an element of a kind and initialises it with its parent and name
// (the first steps of every kind's create function); null when either
// fails.
template <typename Element>
Element* NewSkinElement(SkinElementType* type, SkinContext* context, SkinContainer* container, SkinElement* parent,
                        const char* name) {
  Element* element = new (std::nothrow) Element(context, container);
  if (element && !element->Init(type, parent, name)) {
    element->Destroy();
    return nullptr;
  }
  return element;
}
