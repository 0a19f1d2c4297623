// A full-screen dialog laid out in code whose controls may run below the
// screen: it then gets a vertical scroll bar, and a control that takes the
// focus scrolls into view. UI thread only.
#pragma once

#include "foundation/Dialog.h"

class ScrollingDialog : public Dialog {
 public:
  using Dialog::Dialog;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Sets the scroll range from the rows' height, then places them.
  void Layout() override;

 protected:
  // Slot 17: places the controls from the top, shifted up by scroll
  // pixels, across width (or only measures with place false); the height
  // they take without the shift.
  virtual int PlaceControls(int width, int scroll, bool place) = 0;
  // Scrolls so that the controls from first to last (their union) show.
  void Reveal(int firstId, int lastId);
  int ScrollPosition() const { return m_scroll; }

 private:
  // The range for rows height pixels high in a page pixels high; the
  // position kept within it.
  void FitScrollRange(int height, int page);
  void ScrollTo(int position);
  void OnScroll(WPARAM wParam);

  int m_scroll = 0;
};
