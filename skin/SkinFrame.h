// One window of a skin with its canvas and the elements that live in it.
// Elements reach it as their SkinContainer (window, canvas, capture, timers,
// look-ups); its window hands it every message (SkinMessageSink): it
// paints, dispatches mouse and timer messages to the right element and
// offers the rest to the elements in turn. Everything goes through the
// container's canvas pointer, which is the frame's own canvas unless a test
// points it at one that records the drawing.
#pragma once

#include "foundation/PtrArray.h"
#include "skin/SkinCanvas.h"
#include "skin/SkinComponent.h"
#include "skin/SkinContainer.h"
#include "skin/SkinMessageSink.h"
#include "skin/SkinWindow.h"

class SkinFrame : public SkinComponent, public SkinContainer, public SkinMessageSink {
 public:
  explicit SkinFrame(SkinContext* context);
  // Destroys the elements (in creation order), the canvas, the window and
  // the timer table.
  ~SkinFrame() override;

  // Makes the frame's window (at 0, 0) with this frame as its message sink,
  // and the canvas of the same size; false when either fails.
  [[nodiscard]] bool Create(DWORD style, int width, int height, HWND parent, UINT id);

  void SetName(const char* name) override;
  const char* GetName() override;
  // The frame owns the element from here on. When the list cannot grow the
  // element is destroyed at once and the count stays as it was.
  void AddElement(SkinElement* element) override;
  void SetCapture(SkinElement* element) override;
  void ReleaseCapture() override;
  UINT_PTR AddTimer(SkinElement* element, DWORD milliseconds) override;
  void RemoveTimer(UINT_PTR id) override;
  SkinElement* FindByName(const char* name) override;
  SkinElement* GetRelative(SkinElement* element, int relation) override;
  void EnableSharedTimer(bool enable) override;

  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  int ElementCount() const { return m_elements.count; }
  SkinElement* ElementAt(int index) const { return static_cast<SkinElement*>(m_elements.At(index)); }
  HWND Handle() const { return m_window.Handle(); }

  SkinFrame(const SkinFrame&) = delete;
  SkinFrame& operator=(const SkinFrame&) = delete;

 private:
  bool DispatchMouse(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void CancelHeldElement(HWND newHolder);
  bool DispatchTimer(WPARAM id, LPARAM lParam, LRESULT* result);
  bool OfferToAll(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, bool untilHandled);
  void StartSharedTimer();

  PtrArray m_timers;  // element at index i owns timer 100 + i; null once removed
  int m_sharedUsers;
  SkinWindow m_window;
  SkinCanvas m_canvas;
  char* m_name;
  PtrArray m_elements;
  SkinElement* m_captured;
  POINT m_captureOrigin;
  bool m_sharedEnabled;
};

// The period of the shared timer that drives animated elements.
const UINT kSkinSharedTimerPeriod = 150;
