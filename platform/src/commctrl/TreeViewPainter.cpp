// Tree-view drawing.

#include "commctrl/TreeViewPainter.h"

#include <algorithm>

namespace platform::commctrl {

namespace {

// Paint takes the handles of the rows that fit the client area, and PaintRow then describes,
// measures and draws each in turn, with DrawLines and DrawButton filling the columns left of the
// label. Describing a row and sending custom-draw notifications both run the parent's code, so
// after each of them the lifetime is checked and the node found anew before it is used. The
// parent's first answer is kept for the whole pass and decides which later stages it is told of.
constexpr UINT kLabelFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT;

void VerticalLine(HDC hdc, int x, int top, int bottom, COLORREF color) {
  user::FillColor(hdc, RECT{x, top, x + user::Density(), bottom}, color);
}

void HorizontalLine(HDC hdc, int left, int right, int y, COLORREF color) {
  user::FillColor(hdc, RECT{left, y, right, y + user::Density()}, color);
}

}  // namespace

TreeViewPainter::TreeViewPainter(TreeView& tree, HDC hdc, const RECT& area) : m_tree(tree), m_hdc(hdc), m_area(area) {}

int TreeViewPainter::Paint() {
  NMTVCUSTOMDRAW draw = {};
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  draw.nmcd.hdc = m_hdc;
  GetClientRect(m_tree.Window(), &draw.nmcd.rc);
  const LRESULT answer = SendNotify(m_tree.Window(), NM_CUSTOMDRAW, &draw.nmcd.hdr);
  if (m_tree.Lifetime().Destroyed() || (answer & CDRF_SKIPDEFAULT))
    return 0;
  RECT client;
  GetClientRect(m_tree.Window(), &client);
  const int height = m_tree.RowHeight();
  const int first = m_tree.TopRow();
  // Rounds up so that a row cut by the bottom edge counts: 100 pixels at a height of 16 give (100
  // + 15) / 16 = 7 rows. The height must not be 0.
  const int last = first + (client.bottom + height - 1) / height;
  // Handles are copied because a notification may change the model while rows are painted, which
  // would leave the row list or its node pointers stale.
  std::vector<HTREEITEM> handles;
  const std::vector<TreeModel::Node*>& rows = m_tree.Model().Rows();
  for (int row = first; row < last && row < static_cast<int>(rows.size()); ++row)
    handles.push_back(rows[static_cast<size_t>(row)]->handle);
  int widest = 0;
  for (size_t i = 0; i < handles.size(); ++i) {
    if (!PaintRow(handles[i], first + static_cast<int>(i), answer, &widest))
      break;
  }
  if (!m_tree.Lifetime().Destroyed() && (answer & CDRF_NOTIFYPOSTPAINT)) {
    draw.nmcd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(m_tree.Window(), NM_CUSTOMDRAW, &draw.nmcd.hdr);
  }
  return widest;
}

void TreeViewPainter::DrawLines(const TreeModel::Node* node, const TreeView::Parts& parts) {
  const DWORD style = m_tree.Style();
  if (!(style & TVS_HASLINES))
    return;
  const bool rootColumn = (style & TVS_LINESATROOT) != 0;
  if (node->level == 0 && !rootColumn)
    return;
  const COLORREF color = GetSysColor(COLOR_GRAYTEXT);
  const int indent = m_tree.Indent();
  const int middleY = (parts.row.top + parts.row.bottom) / 2;
  // The column of this node's own branch, then those of its ancestors.
  int column = parts.label.left - indent;
  // The branch column lies one indent left of the leftmost part present. The state image is tested
  // last because it stands before the icon, which stands before the label.
  if (!IsRectEmpty(&parts.icon))
    column = parts.icon.left - indent;
  if (!IsRectEmpty(&parts.state))
    column = parts.state.left - indent;
  const int x = column + indent / 2;
  TreeModel& model = m_tree.Model();
  const bool hasNext = model.NextSibling(node) != nullptr;
  // A child always joins its parent above, so only the first top-level node starts its line at the
  // middle. In a row from 0 to 16, a last child's line runs from 0 to 9.
  const bool hasPrevious = node->parent || model.PreviousSibling(node) != nullptr;
  VerticalLine(m_hdc, x, hasPrevious ? parts.row.top : middleY, hasNext ? parts.row.bottom : middleY + 1, color);
  HorizontalLine(m_hdc, x, column + indent, middleY, color);
  int ancestorX = x - indent;
  // Walks leftwards one indent per ancestor; a line passes through only where that ancestor has a
  // later sibling to reach. Without a root column, level 0 has no line, so the walk ends there.
  for (const TreeModel::Node* above = node->parent; above && (above->level > 0 || rootColumn); above = above->parent) {
    if (model.NextSibling(above))
      VerticalLine(m_hdc, ancestorX, parts.row.top, parts.row.bottom, color);
    ancestorX -= indent;
  }
}

void TreeViewPainter::DrawButton(const RECT& box, bool expanded) {
  user::FillColor(m_hdc, box, GetSysColor(COLOR_WINDOW));
  user::FrameColor(m_hdc, box, GetSysColor(COLOR_GRAYTEXT), user::Density());
  const int side = box.right - box.left;
  const int middleX = box.left + side / 2;
  const int middleY = box.top + side / 2;
  // With a side of 9 and density 1, the arm is 4 - 2 = 2 and each stroke covers 5 pixels; the + 1
  // makes up for the exclusive end.
  const int arm = side / 2 - 2 * user::Density();
  const COLORREF color = GetSysColor(COLOR_WINDOWTEXT);
  HorizontalLine(m_hdc, middleX - arm, middleX + arm + 1, middleY, color);
  if (!expanded)
    VerticalLine(m_hdc, middleX, middleY - arm, middleY + arm + 1, color);
}

bool TreeViewPainter::PaintRow(HTREEITEM handle, int row, LRESULT paintAnswer, int* widest) {
  TreeView::NodeView view;
  // A node that vanished is merely skipped and the next row follows; only a destroyed tree ends
  // the pass.
  if (!m_tree.Describe(handle, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN, &view))
    return !m_tree.Lifetime().Destroyed();
  TreeModel::Node* node = m_tree.Model().Find(handle);
  if (!node)
    return true;
  const TreeView::Parts parts = m_tree.PartsOf(node, row);
  const int margin = GetSystemMetrics(SM_CXEDGE);
  const int textWidth = TextWidth(m_hdc, m_tree.Font(), view.text);
  // Measured before the clip test, so rows outside the painted area still count towards the
  // widest. A right edge of 180 at a scroll of 40 counts as 220.
  RECT label{parts.label.left, parts.row.top, parts.label.left + textWidth + 2 * margin, parts.row.bottom};
  *widest = std::max(*widest, static_cast<int>(label.right) + m_tree.ScrollX());
  RECT visible;
  if (!IntersectRect(&visible, &parts.row, &m_area))
    return true;
  const bool selected = m_tree.Selection() == node || m_tree.DropTarget() == node;
  const bool showSelected = selected && (m_tree.HasFocus() || (m_tree.Style() & TVS_SHOWSELALWAYS) ||
                                         m_tree.DropTarget() == node);
  COLORREF text = showSelected && m_tree.HasFocus() ? GetSysColor(COLOR_HIGHLIGHTTEXT) : m_tree.TextColor();
  // CLR_NONE leaves the label unfilled. A selection kept visible without focus gets the button
  // face colour, while a drop target is highlighted either way.
  COLORREF background = !showSelected ? CLR_NONE
                        : m_tree.HasFocus() || m_tree.DropTarget() == node ? GetSysColor(COLOR_HIGHLIGHT)
                                                                           : GetSysColor(COLOR_BTNFACE);
  HFONT font = m_tree.Font();
  LRESULT itemAnswer = CDRF_DODEFAULT;
  NMTVCUSTOMDRAW draw = {};
  if (paintAnswer & CDRF_NOTIFYITEMDRAW) {
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.hdc = m_hdc;
    draw.nmcd.rc = parts.row;
    draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(handle);
    draw.nmcd.lItemlParam = node->param;
    draw.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (selected && m_tree.HasFocus() ? CDIS_FOCUS : 0);
    draw.clrText = text;
    draw.clrTextBk = background;
    draw.iLevel = node->level;
    itemAnswer = SendNotify(m_tree.Window(), NM_CUSTOMDRAW, &draw.nmcd.hdr);
    if (m_tree.Lifetime().Destroyed())
      return false;
    node = m_tree.Model().Find(handle);
    if (!node)
      return true;
    // Colours are taken back only along with CDRF_NEWFONT; the font is read from the DC, where the
    // parent selected it.
    if (itemAnswer & CDRF_NEWFONT) {
      text = draw.clrText;
      background = draw.clrTextBk;
      font = static_cast<HFONT>(GetCurrentObject(m_hdc, OBJ_FONT));
    }
  }
  if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
    DrawLines(node, parts);
    if (!IsRectEmpty(&parts.button) && view.hasChildren)
      DrawButton(parts.button, (node->state & TVIS_EXPANDED) != 0);
    // State images count from 1, and 0 means none: a state of 0x2000 gives 2, which draws list
    // index 1.
    const int stateImage = static_cast<int>((node->state & TVIS_STATEIMAGEMASK) >> 12);
    if (stateImage > 0 && !IsRectEmpty(&parts.state))
      ImageList_Draw(m_tree.StateImages(), stateImage - 1, m_hdc, parts.state.left, parts.state.top, ILD_TRANSPARENT);
    if (!IsRectEmpty(&parts.icon)) {
      const int image = m_tree.Selection() == node ? view.selectedImage : view.image;
      // The overlay bits of the node state sit where the image list expects them, so they pass
      // through unshifted.
      ImageList_Draw(m_tree.Images(), image, m_hdc, parts.icon.left, parts.icon.top,
                     ILD_TRANSPARENT | (node->state & TVIS_OVERLAYMASK));
    }
    // While its label is edited, a node keeps its lines, button and images, but text, fill and
    // focus rectangle are left out.
    if (m_tree.EditedNode() != node) {
      if (background != CLR_NONE)
        user::FillColor(m_hdc, label, background);
      RECT textRect{label.left + margin, label.top, label.right, label.bottom};
      user::DrawTextColored(m_hdc, view.text, textRect, kLabelFormat, text, font);
      if (m_tree.Selection() == node && m_tree.HasFocus())
        DrawFocusRect(m_hdc, &label);
    }
  }
  // Sent even when the parent skipped the default drawing, and it may destroy the tree, hence the
  // last check.
  if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
    draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    SendNotify(m_tree.Window(), NM_CUSTOMDRAW, &draw.nmcd.hdr);
  }
  return !m_tree.Lifetime().Destroyed();
}

}  // namespace platform::commctrl
