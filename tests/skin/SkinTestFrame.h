// A minimal frame for element and canvas tests: a real skin window and
// canvas, the elements it owns, and painting on WM_PAINT.
#pragma once

#include "skin/SkinCanvas.h"
#include "skin/SkinContainer.h"
#include "skin/SkinElement.h"
#include "skin/SkinWindow.h"

#include <vector>

namespace skintest {

class TestFrame : public SkinContainer, public SkinMessageSink {
 public:
  // The window may be larger than the canvas (windowWidth/Height > 0).
  TestFrame(int width, int height, int windowWidth = 0, int windowHeight = 0) : m_canvas(nullptr) {
    window = &m_window;
    canvas = &m_canvas;
    m_canvas.Create(width, height);
    m_window.Create(WS_POPUP | WS_VISIBLE, 0, 0, windowWidth > 0 ? windowWidth : width,
                    windowHeight > 0 ? windowHeight : height, nullptr, 0);
    m_window.owner = this;
  }
  ~TestFrame() override {
    for (SkinElement* element : m_elements)
      element->Destroy();
  }

  bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) override {
    if (msg == WM_PAINT) {
      m_canvas.Paint(m_window.Handle());
      *result = 0;
      return true;
    }
    return false;
  }

  void SetName(const char*) override {}
  const char* GetName() override { return ""; }
  void AddElement(SkinElement* element) override { m_elements.push_back(element); }
  void SetCapture(SkinElement*) override {}
  void ReleaseCapture() override {}
  UINT_PTR AddTimer(SkinElement*, DWORD) override { return 0xFFFFFFFF; }
  void RemoveTimer(UINT_PTR) override {}
  SkinElement* FindByName(const char*) override { return nullptr; }
  SkinElement* GetRelative(SkinElement*, int) override { return nullptr; }
  void EnableSharedTimer(bool) override {}

  // Makes an element of a kind, adds a layer when asked, and keeps it.
  SkinElement* Add(SkinElementKind* kind, SkinElement* parent, const char* name, const RECT* layer = nullptr,
                   HBITMAP mask = nullptr) {
    SkinElement* element = new SkinElement(nullptr, this);
    element->Init(kind, parent, name);
    if (layer) {
      CanvasLayerDesc desc = {element, layer->left, layer->top, layer->right, layer->bottom, mask};
      m_canvas.AddLayer(&desc);
    }
    AddElement(element);
    return element;
  }

  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
  }

  HWND Handle() const { return m_window.Handle(); }
  SkinCanvas& Canvas() { return m_canvas; }

 private:
  SkinWindow m_window;
  SkinCanvas m_canvas;
  std::vector<SkinElement*> m_elements;
};

}  // namespace skintest
