// Draws a tree view from its state: each shown row with its lines, button,
// state image, image and text, with the parent's custom drawing where it
// asked for it. The parent may change or destroy the tree while it answers:
// rows are looked up by handle again and painting stops when the tree is
// gone.
#pragma once

#include "commctrl/TreeView.h"

#include <vector>

namespace platform::commctrl {

class TreeViewPainter {
 public:
  TreeViewPainter(TreeView& tree, HDC hdc, const RECT& area);
  // Returns how far right the widest drawn row reaches, scrolling included.
  int Paint();

 private:
  // False when painting must stop.
  bool PaintRow(HTREEITEM handle, int row, LRESULT paintAnswer, int* widest);
  void DrawLines(const TreeModel::Node* node, const TreeView::Parts& parts);
  void DrawButton(const RECT& box, bool expanded);

  TreeView& m_tree;
  HDC m_hdc;
  RECT m_area;
};

}  // namespace platform::commctrl
