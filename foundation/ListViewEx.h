// A list view for pen devices: a tap selects and activates, a double tap
// and a tap-and-hold tell the parent, and dragging the stylus selects a
// range. Bound to a list view with Attach or AttachDlgItem. UI thread only.
#pragma once

#include "foundation/Window.h"

// Notification codes to the parent (WM_NOTIFY with an NMLISTVIEW).
constexpr UINT kListTap = static_cast<UINT>(-190);
constexpr UINT kListTapAndHold = static_cast<UINT>(-191);
constexpr UINT kListActivate = static_cast<UINT>(-192);

// Behaviour bits.
constexpr UINT kActivateOnTap = 0x20000000;   // a single tap sends kListActivate (else kListTap)
constexpr UINT kTapToggles = 0x40000000;      // a tap toggles the item and keeps the others

class ListViewEx : public Window {
 public:
  ListViewEx() = default;
  ~ListViewEx() override = default;

  // Slot 1.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void SetBehaviour(UINT behaviour) { m_behaviour = behaviour; }
  UINT Behaviour() const { return m_behaviour; }

 private:
  LRESULT StylusDown(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT StylusUp(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DoubleTap(UINT message, WPARAM wParam, LPARAM lParam);
  void StylusMove(LPARAM lParam);
  void DragTo(int item);
  int ItemAt(POINT point) const;
  bool IsEditingLabel() const;
  LRESULT Notify(UINT code);

  int m_anchorItem = -1;
  int m_lastDragItem = -1;
  UINT m_dragging = 0;
  UINT m_anchorWasSelected = 0;
  UINT m_passThrough = 1;
  UINT m_tracking = 0;
  POINT m_tapPoint = {};
  UINT m_behaviour = 0x30000000;
};
