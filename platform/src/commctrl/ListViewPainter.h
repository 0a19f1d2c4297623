// Draws a list view from its state: the report view's header, then each row
// that shows in the area being painted, with the parent's custom drawing
// (NM_CUSTOMDRAW) or owner drawing (WM_DRAWITEM) where it asked for them.
// The parent may change or destroy the list while it answers; each row is
// looked up again, and painting stops when the list is gone.
#pragma once

#include "commctrl/ListView.h"

namespace platform::commctrl {

class ListViewPainter {
 public:
  ListViewPainter(ListView& list, HDC hdc, const RECT& area);
  void Paint();

 private:
  struct Colors {
    COLORREF text;
    COLORREF background;  // CLR_NONE: leave the background
  };

  void PaintHeader(const ListViewLayout& layout);
  // False when painting must stop (the list was changed away under it).
  bool PaintItem(const ListViewLayout& layout, int index, LRESULT paintAnswer);
  void OwnerDrawItem(const ListViewLayout& layout, int index, const ListView::ItemView& item);
  LRESULT CustomDraw(DWORD stage, const RECT& rect, int index, int column, const ListView::ItemView& item,
                     Colors* colors);
  Colors DefaultColors(int index, const ListView::ItemView& item) const;
  void DrawImages(const ListViewLayout::Parts& parts, const ListView::ItemView& item, bool showSelected);
  void DrawLabel(const RECT& rect, const std::u16string& text, int format, const Colors& colors, HFONT font);
  void PaintSubItems(const ListViewLayout& layout, int index, const ListView::ItemView& item, LRESULT itemAnswer,
                     const Colors& rowColors, HFONT font);
  bool ShowsSelected(const ListView::ItemView& item) const;
  COLORREF StripeColor() const;

  ListView& m_list;
  HDC m_hdc;
  RECT m_area;
};

}  // namespace platform::commctrl
