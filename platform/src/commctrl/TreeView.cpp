// The tree view's state and messages.

#include "commctrl/TreeView.h"

#include "commctrl/TreeViewPainter.h"

#include <algorithm>
#include <cstring>

namespace platform::commctrl {

namespace {

// Turns window messages into changes of the node tree, and those into notifications to the parent,
// scroll bar settings and invalidated areas. Handle splits tree messages from window messages;
// both end in shared steps such as Expand, Select and DeleteNodes. A notification runs the
// parent's code, which may delete nodes or the window, so these steps keep handles across it, find
// the node again and check m_lifetime. Row numbers index the model's list of open rows and hold
// just until that list changes. The top row and the horizontal offset turn them into client
// coordinates.
constexpr int kMaxItemHeight = 1024;

HTREEITEM HandleOf(LPARAM lParam) {
  return reinterpret_cast<HTREEITEM>(lParam);
}

// The callback value is negative, so it is tested before the sign. Otherwise a count becomes a
// flag: 5 gives 1, and 0 gives 0.
int ChildrenValue(int value) {
  return value == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : value > 0 ? 1 : 0;
}

// With a null node just the mask is set; the callers pass zeroed records, so the handle, state and
// param then read as zero.
void FillRecord(TVITEMW* record, const TreeModel::Node* node) {
  record->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  if (!node)
    return;
  record->hItem = node->handle;
  record->state = node->state;
  record->stateMask = 0xFFFF;
  record->lParam = node->param;
}

}  // namespace

TreeView::TreeView(HWND window) : m_window(window) {}

TreeView::~TreeView() = default;

DWORD TreeView::Style() const {
  return static_cast<DWORD>(GetWindowLongW(m_window, GWL_STYLE));
}

COLORREF TreeView::BackgroundColor() const {
  return m_background == CLR_NONE ? GetSysColor(COLOR_WINDOW) : m_background;
}

COLORREF TreeView::TextColor() const {
  return m_textColor == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : m_textColor;
}

// A height set by the program wins. Otherwise the tallest of the text line and the two image lists
// counts, plus a border above and below: a 13 pixel line with 16 pixel icons and a 1 pixel border
// gives 18.
int TreeView::RowHeight() const {
  if (m_itemHeight > 0)
    return m_itemHeight;
  int height = user::LineHeight(m_font);
  for (HIMAGELIST list : {m_images, m_stateImages}) {
    int cx = 0;
    int cy = 0;
    if (list && ImageList_GetIconSize(list, &cx, &cy))
      height = std::max(height, cy);
  }
  return height + 2 * GetSystemMetrics(SM_CYBORDER);
}

// Without a set indent, one level is as wide as an icon plus two edges, for example 16 + 2 * 2 =
// 20. The small icon width stands in when there is no image list.
int TreeView::Indent() const {
  if (m_indent > 0)
    return m_indent;
  int cx = 0;
  int cy = 0;
  if (!m_images || !ImageList_GetIconSize(m_images, &cx, &cy))
    cx = GetSystemMetrics(SM_CXSMICON);
  return cx + 2 * GetSystemMetrics(SM_CXEDGE);
}

// Counts whole rows, so 100 pixels at 18 a row give 5. The minimum of 1 keeps paging and scrolling
// moving in a window lower than one row.
int TreeView::VisibleRows() const {
  RECT client;
  GetClientRect(m_window, &client);
  return std::max(1, static_cast<int>(client.bottom) / RowHeight());
}

// Lays a row out from left to right in client coordinates: button, state image, icon, label. A
// part that is absent stays an empty rectangle, which PtInRect never hits.
TreeView::Parts TreeView::PartsOf(const Node* node, int row) const {
  RECT client;
  GetClientRect(m_window, &client);
  const int height = RowHeight();
  const int indent = Indent();
  const int top = (row - m_topRow) * height;
  Parts parts{};
  parts.row = RECT{0, top, client.right, top + height};
  const DWORD style = Style();
  // Roots get a column of their own for lines or buttons just when TVS_LINESATROOT comes with one
  // of them; every level then moves right by one indent.
  const bool rootColumn = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
  int x = (node->level + (rootColumn ? 1 : 0)) * indent - m_scrollX;
  if ((style & TVS_HASBUTTONS) && (node->level > 0 || rootColumn)) {
    // The lowest bit makes the side odd, so the box has a middle pixel. With x 40, indent 20 and
    // 16 pixel small icons the side is 9 and the left edge 40 - 20 + 11 / 2 = 25.
    const int side = (GetSystemMetrics(SM_CXSMICON) / 2) | 1;
    const int left = x - indent + (indent - side) / 2;
    const int boxTop = top + (height - side) / 2;
    parts.button = RECT{left, boxTop, left + side, boxTop + side};
  }
  const int margin = GetSystemMetrics(SM_CXEDGE);
  int cx = 0;
  int cy = 0;
  if (m_stateImages && ImageList_GetIconSize(m_stateImages, &cx, &cy)) {
    parts.state = RECT{x, top + (height - cy) / 2, x + cx, top + (height - cy) / 2 + cy};
    x += cx;
  }
  if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) {
    parts.icon = RECT{x, top + (height - cy) / 2, x + cx, top + (height - cy) / 2 + cy};
    x += cx + margin;
  }
  // The label has no width yet, because measuring it may mean asking the parent for the text.
  // LabelWidth does that for the callers that need it.
  parts.label = RECT{x, top, x, top + height};
  return parts;
}

// Fills the view from the stored node and asks the parent, in one TVN_GETDISPINFOW, for the
// requested fields that are marked as callbacks. False means the node or the window is gone, and
// the caller must drop its node pointer.
bool TreeView::Describe(HTREEITEM handle, UINT mask, NodeView* view) {
  Node* node = m_model.Find(handle);
  if (!node)
    return false;
  view->text = node->text;
  view->image = node->image;
  view->selectedImage = node->selectedImage;
  view->hasChildren = !node->kids.empty() || node->children == 1;
  UINT ask = 0;
  if ((mask & TVIF_TEXT) && node->textCallback)
    ask |= TVIF_TEXT;
  if ((mask & TVIF_IMAGE) && node->image == I_IMAGECALLBACK)
    ask |= TVIF_IMAGE;
  if ((mask & TVIF_SELECTEDIMAGE) && node->selectedImage == I_IMAGECALLBACK)
    ask |= TVIF_SELECTEDIMAGE;
  // Kids that exist settle the question, so the parent is asked just about a node without any.
  if ((mask & TVIF_CHILDREN) && node->kids.empty() && node->children == I_CHILDRENCALLBACK)
    ask |= TVIF_CHILDREN;
  if (!ask)
    return true;
  WCHAR buffer[kMaxItemText + 1] = {};
  NMTVDISPINFOW info = {};
  info.item.mask = ask;
  info.item.hItem = handle;
  info.item.state = node->state;
  info.item.stateMask = 0xFFFF;
  info.item.lParam = node->param;
  info.item.pszText = buffer;
  info.item.cchTextMax = kMaxItemText + 1;
  SendNotify(m_window, TVN_GETDISPINFOW, &info.hdr);
  // The parent may have deleted the node while answering, so the old pointer must not be used
  // before this lookup.
  node = m_model.Find(handle);
  if (!node || m_lifetime.Destroyed())
    return false;
  if (ask & TVIF_TEXT)
    view->text = AnsweredText(info.item.pszText, buffer, kMaxItemText + 1);
  if (ask & TVIF_IMAGE)
    view->image = info.item.iImage;
  if (ask & TVIF_SELECTEDIMAGE)
    view->selectedImage = info.item.iSelectedImage;
  if (ask & TVIF_CHILDREN)
    view->hasChildren = info.item.cChildren > 0;
  // With TVIF_DI_SETITEM the answers are stored and the callback marks go away, so later calls do
  // not ask again. Without it they serve this call alone.
  if (info.item.mask & TVIF_DI_SETITEM) {
    if (ask & TVIF_TEXT) {
      node->text = view->text;
      node->textCallback = false;
    }
    if (ask & TVIF_IMAGE)
      node->image = view->image;
    if (ask & TVIF_SELECTEDIMAGE)
      node->selectedImage = view->selectedImage;
    if (ask & TVIF_CHILDREN)
      node->children = view->hasChildren ? 1 : 0;
  }
  return true;
}

// ---- Nodes ----

TreeView::Node* TreeView::NodeOrTop(HTREEITEM handle) {
  // Null and TVI_ROOT both mean the sentinel above the roots. A null result therefore stands for
  // an unknown handle, which callers refuse.
  if (!handle || handle == TVI_ROOT)
    return m_model.Top();
  return m_model.Find(handle);
}

HTREEITEM TreeView::InsertItem(const TVINSERTSTRUCTW* insert) {
  if (!insert)
    return nullptr;
  Node* parent = NodeOrTop(insert->hParent);
  if (!parent)
    return nullptr;
  const TVITEMW& item = insert->item;
  Node data;
  if (item.mask & TVIF_TEXT) {
    // LPSTR_TEXTCALLBACKW is a marker and not a readable string, so it is sorted out before the
    // text is read.
    if (item.pszText == LPSTR_TEXTCALLBACKW)
      data.textCallback = true;
    else
      data.text = AnsweredText(item.pszText, nullptr, 0x10000);
  }
  if (item.mask & TVIF_IMAGE)
    data.image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE)
    data.selectedImage = item.iSelectedImage;
  if (item.mask & TVIF_PARAM)
    data.param = item.lParam;
  if (item.mask & TVIF_CHILDREN)
    data.children = ChildrenValue(item.cChildren);
  // Selection is left to Select, which keeps the state bit and m_selection in step.
  // TVIS_EXPANDEDONCE is dropped too, so that the first expansion still notifies the parent.
  if (item.mask & TVIF_STATE)
    data.state = item.state & item.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDEDONCE);
  // With check boxes on, a node without a state image gets image 1. One that names its own image
  // keeps it.
  if ((Style() & TVS_CHECKBOXES) && !(data.state & TVIS_STATEIMAGEMASK))
    data.state |= INDEXTOSTATEIMAGEMASK(1);
  // The sentinel is passed on as null, which Insert takes as a request for a root.
  Node* node = m_model.Insert(parent == m_model.Top() ? nullptr : parent, insert->hInsertAfter, std::move(data));
  if (!node)
    return nullptr;
  // A node under a closed branch adds no row, so the scroll bars stay and at most the parent's row
  // needs painting.
  if (TreeModel::IsShown(node)) {
    UpdateScrollBars();
    InvalidateAll();
  } else if (parent != m_model.Top() && TreeModel::IsShown(parent)) {
    InvalidateNode(parent);  // its button may show now
  }
  return node->handle;
}

// Deletes in two passes: first each node is announced, then each is removed. During the notices
// the parent can thus still look up the other nodes. For the sentinel all nodes go and the
// sentinel stays.
void TreeView::DeleteNodes(Node* node, bool moveSelection) {
  const bool all = node == m_model.Top();
  Node* selection = Selection();
  // The selection is lost when it is the node itself or lies anywhere below it.
  const bool selectionGoes = selection && (all || selection == node || TreeModel::IsUnder(selection, node));
  HTREEITEM replacement = nullptr;
  if (selectionGoes && moveSelection && !all) {
    Node* next = m_model.NextSibling(node);
    Node* previous = m_model.PreviousSibling(node);
    // The replacement is the next sibling, else the previous one, else the parent. It is picked
    // now, while the node's links still exist, and kept as a handle because the notices below may
    // delete it.
    replacement = next ? next->handle : previous ? previous->handle : node->parent ? node->parent->handle : nullptr;
  }
  if (m_editor.IsOpen()) {
    Node* edited = m_model.Find(m_edited);
    // The edit is cancelled before the node goes, so the closing notification can still carry the
    // node's state and param.
    if (edited && (all || edited == node || TreeModel::IsUnder(edited, node)))
      EndLabelEdit(false);
  }
  // Handles are collected first, since a handler may delete nodes from the list. A handle is not
  // used again for another node, so a failed lookup reliably means it is gone.
  std::vector<HTREEITEM> handles;
  for (Node* each : m_model.Subtree(node)) {
    if (each != m_model.Top())
      handles.push_back(each->handle);
  }
  for (HTREEITEM handle : handles) {
    Node* each = m_model.Find(handle);
    if (!each)
      continue;
    NMTREEVIEWW notice = {};
    FillRecord(&notice.itemOld, each);
    SendNotify(m_window, TVN_DELETEITEMW, &notice.hdr);
  }
  for (HTREEITEM handle : handles) {
    if (Node* each = m_model.Find(handle))
      m_model.Remove(each);
  }
  // Cleared before the replacement is selected, so Select does not report a deleted node as the
  // old selection.
  if (selectionGoes)
    m_selection = nullptr;
  if (!m_model.Find(m_dropTarget))
    m_dropTarget = nullptr;
  // During WM_DESTROY the view is already marked destroyed, and the nodes are freed without
  // selecting, scrolling or painting.
  if (!m_lifetime.Destroyed()) {
    if (replacement && m_model.Find(replacement))
      Select(replacement, TVC_UNKNOWN);
    UpdateScrollBars();
    InvalidateAll();
  }
}

BOOL TreeView::DeleteItem(HTREEITEM handle) {
  // Null and TVI_ROOT lead to the sentinel here, so deleting either one empties the whole tree.
  Node* node = NodeOrTop(handle);
  if (!node)
    return FALSE;
  DeleteNodes(node, true);
  return TRUE;
}

BOOL TreeView::GetItem(TVITEMW* item) {
  if (!item)
    return FALSE;
  Node* node = m_model.Find(item->hItem);
  if (!node)
    return FALSE;
  if (item->mask & TVIF_TEXT) {
    // A callback text is reported as the marker, and the parent is not asked. The caller's buffer
    // is left alone in that case.
    if (node->textCallback)
      item->pszText = LPSTR_TEXTCALLBACKW;
    else
      CopyOut(node->text, item->pszText, item->cchTextMax);
  }
  if (item->mask & TVIF_IMAGE)
    item->iImage = node->image;
  if (item->mask & TVIF_SELECTEDIMAGE)
    item->iSelectedImage = node->selectedImage;
  if (item->mask & TVIF_PARAM)
    item->lParam = node->param;
  if (item->mask & TVIF_STATE)
    item->state = node->state & item->stateMask;
  // The callback value is returned as it was stored; otherwise the answer is 1 when the program
  // said so or kids exist.
  if (item->mask & TVIF_CHILDREN)
    item->cChildren = node->children == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : (node->children || !node->kids.empty());
  return TRUE;
}

BOOL TreeView::SetItem(const TVITEMW* item) {
  if (!item)
    return FALSE;
  Node* node = m_model.Find(item->hItem);
  if (!node)
    return FALSE;
  if (item->mask & TVIF_TEXT) {
    node->textCallback = item->pszText == LPSTR_TEXTCALLBACKW;
    // The stored text is emptied when the parent takes over supplying it, so no old label remains
    // behind the callback.
    node->text = node->textCallback ? std::u16string() : AnsweredText(item->pszText, nullptr, 0x10000);
  }
  if (item->mask & TVIF_IMAGE)
    node->image = item->iImage;
  if (item->mask & TVIF_SELECTEDIMAGE)
    node->selectedImage = item->iSelectedImage;
  if (item->mask & TVIF_PARAM)
    node->param = item->lParam;
  if (item->mask & TVIF_CHILDREN)
    node->children = ChildrenValue(item->cChildren);
  if (item->mask & TVIF_STATE) {
    const UINT mask = item->stateMask & ~TVIS_SELECTED;  // the selection moves only by selecting
    // Bits outside the mask keep their value: state 0x0020 with mask 0xF000 and new state 0x2000
    // becomes 0x2020.
    node->state = (node->state & ~mask) | (item->state & mask);
    if (mask & TVIS_EXPANDED)
      m_model.RowsChanged();
  }
  UpdateScrollBars();
  InvalidateAll();
  return TRUE;
}

HTREEITEM TreeView::NextItem(UINT code, HTREEITEM handle) {
  const std::vector<Node*>& rows = m_model.Rows();
  auto handleOf = [](const Node* node) { return node ? node->handle : nullptr; };
  // These codes work without a valid handle, so they are answered before the lookup that would
  // refuse it. TVGN_CHILD with null or TVI_ROOT gives the first root.
  switch (code) {
    case TVGN_ROOT: return m_model.Roots().empty() ? nullptr : m_model.Roots().front()->handle;
    case TVGN_CARET: return handleOf(Selection());
    case TVGN_DROPHILITE: return handleOf(DropTarget());
    case TVGN_FIRSTVISIBLE: return m_topRow < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(m_topRow)]->handle : nullptr;
    // This is the last row of the open branches, whether or not it is scrolled into the window.
    case TVGN_LASTVISIBLE: return rows.empty() ? nullptr : rows.back()->handle;
    case TVGN_CHILD: {
      Node* node = NodeOrTop(handle);
      return node && !node->kids.empty() ? node->kids.front()->handle : nullptr;
    }
    default: break;
  }
  Node* node = m_model.Find(handle);
  if (!node)
    return nullptr;
  switch (code) {
    case TVGN_NEXT: return handleOf(m_model.NextSibling(node));
    case TVGN_PREVIOUS: return handleOf(m_model.PreviousSibling(node));
    case TVGN_PARENT: return handleOf(node->parent);
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      const int row = m_model.RowOf(node);
      // A node hidden in a closed branch has row -1 and therefore no visible neighbour; the range
      // check below handles both ends of the list.
      const int next = row < 0 ? -1 : code == TVGN_NEXTVISIBLE ? row + 1 : row - 1;
      return next >= 0 && next < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(next)]->handle : nullptr;
    }
    default: return nullptr;
  }
}

int TreeView::LabelWidth(const Node* node) {
  NodeView view;
  if (!Describe(node->handle, TVIF_TEXT, &view))
    return 0;
  return TextWidth(m_font, view.text) + 2 * GetSystemMetrics(SM_CXEDGE);
}

BOOL TreeView::GetItemRect(BOOL textOnly, RECT* rect) {
  if (!rect)
    return FALSE;
  HTREEITEM handle;
  // The caller puts the item's handle into the first bytes of the rectangle that later receives
  // the answer. It is copied out before anything is written there.
  std::memcpy(&handle, rect, sizeof handle);
  Node* node = m_model.Find(handle);
  if (!node)
    return FALSE;
  const int row = m_model.RowOf(node);
  if (row < 0)
    return FALSE;
  const Parts parts = PartsOf(node, row);
  if (!textOnly) {
    *rect = parts.row;
    return TRUE;
  }
  const int width = LabelWidth(node);
  // Measuring the label may have asked the parent, who may have deleted the node.
  if (!m_model.Find(handle))
    return FALSE;
  *rect = RECT{parts.label.left, parts.row.top, parts.label.left + width, parts.row.bottom};
  return TRUE;
}

HTREEITEM TreeView::HitTest(TVHITTESTINFO* info) {
  if (!info)
    return nullptr;
  info->flags = 0;
  info->hItem = nullptr;
  RECT client;
  GetClientRect(m_window, &client);
  const POINT point = info->pt;
  if (point.y < 0)
    info->flags |= TVHT_ABOVE;
  if (point.y >= client.bottom)
    info->flags |= TVHT_BELOW;
  if (point.x < 0)
    info->flags |= TVHT_TOLEFT;
  if (point.x >= client.right)
    info->flags |= TVHT_TORIGHT;
  // A point outside the client area can carry two flags, such as above and to the left, and
  // belongs to no item.
  if (info->flags)
    return nullptr;
  const std::vector<Node*>& rows = m_model.Rows();
  // With top row 5, rows of 18 pixels and y at 40 this is 5 + 2 = 7.
  const int row = m_topRow + point.y / RowHeight();
  if (row >= static_cast<int>(rows.size())) {
    info->flags = TVHT_NOWHERE;
    return nullptr;
  }
  Node* node = rows[static_cast<size_t>(row)];
  const HTREEITEM handle = node->handle;
  const Parts parts = PartsOf(node, row);
  // The parts are tried from left to right. A button box on a node without children does not count
  // and falls through to the indent. HasChildren and LabelWidth may call the parent, so the label
  // test finds the node anew.
  if (PtInRect(&parts.button, point) && HasChildren(node))
    info->flags = TVHT_ONITEMBUTTON;
  else if (PtInRect(&parts.state, point))
    info->flags = TVHT_ONITEMSTATEICON;
  else if (PtInRect(&parts.icon, point))
    info->flags = TVHT_ONITEMICON;
  else if (point.x < parts.label.left)
    info->flags = TVHT_ONITEMINDENT;
  else if (m_model.Find(handle) && point.x < parts.label.left + LabelWidth(m_model.Find(handle)))
    info->flags = TVHT_ONITEMLABEL;
  else
    info->flags = TVHT_ONITEMRIGHT;
  if (!m_model.Find(handle)) {
    info->flags = TVHT_NOWHERE;
    return nullptr;
  }
  info->hItem = handle;
  return handle;
}

// ---- Expanding and selecting ----

bool TreeView::HasChildren(Node* node) {
  NodeView view;
  return Describe(node->handle, TVIF_CHILDREN, &view) && view.hasChildren;
}

LRESULT TreeView::NotifyTree(UINT code, UINT action, Node* oldNode, Node* newNode) {
  NMTREEVIEWW notice = {};
  notice.action = action;
  FillRecord(&notice.itemOld, oldNode);
  FillRecord(&notice.itemNew, newNode);
  return SendNotify(m_window, code, &notice.hdr);
}

// True means go on: the parent answered zero and the window still exists. A nonzero answer to
// TVN_ITEMEXPANDINGW thus refuses the change.
bool TreeView::NotifyExpand(UINT code, Node* node, UINT action) {
  return NotifyTree(code, action, nullptr, node) == 0 && !m_lifetime.Destroyed();
}

// Carries out expanding, collapsing and toggling. The ITEMEXPANDING notice comes before the state
// changes and can stop it; ITEMEXPANDED comes after, when rows and scroll bars are already up to
// date.
BOOL TreeView::Expand(HTREEITEM handle, UINT code, bool byUser) {
  Node* node = m_model.Find(handle);
  if (!node)
    return FALSE;
  UINT action = code & TVE_ACTIONMASK;
  if (action == TVE_TOGGLE)
    action = (node->state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
  if (action == TVE_EXPAND) {
    if (node->state & TVIS_EXPANDED)
      return TRUE;
    if (!HasChildren(node))
      return FALSE;
    node = m_model.Find(handle);
    // Expansion by program is announced just the first time, while the user's is announced each
    // time. Programs often fill a branch on that first notice.
    const bool tell = byUser || !(node->state & TVIS_EXPANDEDONCE);
    if (tell && !NotifyExpand(TVN_ITEMEXPANDINGW, node, TVE_EXPAND))
      return FALSE;
    node = m_model.Find(handle);
    if (!node)
      return FALSE;
    node->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    m_model.RowsChanged();
    UpdateScrollBars();
    InvalidateAll();
    if (tell)
      NotifyExpand(TVN_ITEMEXPANDEDW, node, TVE_EXPAND);
    return TRUE;
  }
  if (action != TVE_COLLAPSE)
    return FALSE;
  // A closed node needs no work, except that TVE_COLLAPSERESET still has its kids to remove.
  if (!(node->state & TVIS_EXPANDED) && !(code & TVE_COLLAPSERESET))
    return TRUE;
  if (!NotifyExpand(TVN_ITEMEXPANDINGW, node, TVE_COLLAPSE))
    return FALSE;
  node = m_model.Find(handle);
  if (!node)
    return FALSE;
  node->state &= ~TVIS_EXPANDED;
  m_model.RowsChanged();
  if (code & TVE_COLLAPSERESET) {
    // With the mark cleared, the next expansion notifies the parent again, who can then fill the
    // emptied branch anew.
    node->state &= ~TVIS_EXPANDEDONCE;
    std::vector<HTREEITEM> kids;
    for (Node* kid : node->kids)
      kids.push_back(kid->handle);
    for (HTREEITEM kid : kids) {
      // The selection is not moved from kid to kid here. One that was in the removed branch ends
      // up null, and no replacement is picked.
      if (Node* each = m_model.Find(kid))
        DeleteNodes(each, false);
    }
    node = m_model.Find(handle);
    if (!node)
      return FALSE;
  }
  Node* selection = Selection();
  // A selection left inside the closed branch would have no row, so it moves up to the collapsed
  // node.
  if (selection && TreeModel::IsUnder(selection, node))
    Select(handle, TVC_UNKNOWN);
  // Fewer rows may leave the old top row beyond the end: with 12 rows left and 5 visible it can be
  // 7 at most.
  m_topRow = std::min(m_topRow, std::max(0, static_cast<int>(m_model.Rows().size()) - VisibleRows()));
  UpdateScrollBars();
  InvalidateAll();
  if (Node* collapsed = m_model.Find(handle))
    NotifyExpand(TVN_ITEMEXPANDEDW, collapsed, TVE_COLLAPSE);
  return TRUE;
}

// Opens the closed ancestors from the outermost inwards, walking the collected handles backwards.
// It fails when the parent refuses an expansion or deletes the node on the way.
bool TreeView::ShowNode(Node* node) {
  std::vector<HTREEITEM> closed;
  for (Node* above = node->parent; above; above = above->parent) {
    if (!(above->state & TVIS_EXPANDED))
      closed.push_back(above->handle);
  }
  const HTREEITEM handle = node->handle;
  for (auto at = closed.rbegin(); at != closed.rend(); ++at) {
    if (!Expand(*at, TVE_EXPAND, false))
      return false;
  }
  Node* shown = m_model.Find(handle);
  return shown && TreeModel::IsShown(shown);
}

BOOL TreeView::EnsureVisible(HTREEITEM handle) {
  Node* node = m_model.Find(handle);
  if (!node || !ShowNode(node))
    return FALSE;
  node = m_model.Find(handle);
  const int row = node ? m_model.RowOf(node) : -1;
  if (row < 0)
    return FALSE;
  const int visible = VisibleRows();
  // Scrolls as little as possible: a row above becomes the top one and a row below becomes the
  // last whole one. With 10 visible rows, row 25 puts the top at 16.
  if (row < m_topRow)
    ScrollTo(row, m_scrollX);
  else if (row >= m_topRow + visible)
    ScrollTo(row - visible + 1, m_scrollX);
  return TRUE;
}

// Moves the selection, or clears it for a null handle. The parent can refuse through
// TVN_SELCHANGINGW, which is sent before the state changes; TVN_SELCHANGEDW follows once the bits
// and m_selection agree.
BOOL TreeView::Select(HTREEITEM handle, UINT cause) {
  Node* node = m_model.Find(handle);
  if (handle && !node)
    return FALSE;
  // Selecting the current node sends no notification and just brings it back into view.
  if (handle == m_selection) {
    if (node)
      EnsureVisible(handle);
    return TRUE;
  }
  const HTREEITEM oldHandle = m_selection;
  if (NotifyTree(TVN_SELCHANGINGW, cause, m_model.Find(oldHandle), node) || m_lifetime.Destroyed())
    return FALSE;
  node = m_model.Find(handle);
  // The closed ancestors are opened before the old selection is cleared, so a refused expansion
  // leaves the old selection in place.
  if (handle && (!node || !ShowNode(node)))
    return FALSE;
  Node* old = m_model.Find(oldHandle);
  if (old) {
    old->state &= ~TVIS_SELECTED;
    InvalidateNode(old);
  }
  // Looked up again because opening the ancestors may have notified the parent.
  node = m_model.Find(handle);
  if (node) {
    node->state |= TVIS_SELECTED;
    InvalidateNode(node);
  }
  m_selection = node ? handle : nullptr;
  if (node)
    EnsureVisible(handle);
  NotifyTree(TVN_SELCHANGEDW, cause, m_model.Find(oldHandle), m_model.Find(m_selection));
  return TRUE;
}

BOOL TreeView::SelectItem(UINT code, HTREEITEM handle) {
  switch (code) {
    case TVGN_CARET: return Select(handle, TVC_UNKNOWN);
    case TVGN_DROPHILITE:
      if (handle && !m_model.Find(handle))
        return FALSE;
      // Repainted before and after the change, so the old target loses its highlight and the new
      // one gains it. A null handle just clears the target.
      InvalidateNode(DropTarget());
      m_dropTarget = handle;
      InvalidateNode(DropTarget());
      return TRUE;
    case TVGN_FIRSTVISIBLE: {
      Node* node = m_model.Find(handle);
      if (!node || !ShowNode(node))
        return FALSE;
      node = m_model.Find(handle);
      // ScrollTo clamps the row, so a node near the end may come to rest below the top of the
      // window.
      if (node)
        ScrollTo(m_model.RowOf(node), m_scrollX);
      return node != nullptr;
    }
    default: return FALSE;
  }
}

// ---- Geometry and scrolling ----

void TreeView::ScrollTo(int topRow, int scrollX) {
  const int rows = static_cast<int>(m_model.Rows().size());
  // The last page stays full: with 30 rows and 10 visible, a request for row 25 gives 20. When the
  // rows all fit, the result is 0.
  topRow = std::clamp(topRow, 0, std::max(0, rows - VisibleRows()));
  RECT client;
  GetClientRect(m_window, &client);
  scrollX = (Style() & TVS_NOHSCROLL) ? 0 : std::clamp(scrollX, 0, std::max(0, m_contentWidth - static_cast<int>(client.right)));
  if (topRow == m_topRow && scrollX == m_scrollX)
    return;
  // The edit box was placed for the old scroll position, so the edit is committed before the rows
  // move beneath it.
  if (m_editor.IsOpen())
    EndLabelEdit(true);
  m_topRow = topRow;
  m_scrollX = scrollX;
  UpdateScrollBars();
  InvalidateAll();
}

void TreeView::OnScroll(int bar, WORD code) {
  if (bar == SB_VERT) {
    ScrollTo(ScrollRequest(m_window, SB_VERT, code, m_topRow, 1, VisibleRows()), m_scrollX);
    return;
  }
  RECT client;
  GetClientRect(m_window, &client);
  ScrollTo(m_topRow, ScrollRequest(m_window, SB_HORZ, code, m_scrollX, Indent(), client.right));
}

void TreeView::UpdateScrollBars() {
  if (m_lifetime.Destroyed())
    return;
  SettleScrollBars(m_window, [this](const RECT& client) {
    const int rows = static_cast<int>(m_model.Rows().size());
    // Rows may have gone since the last call, so the top row is brought back into range before the
    // bars are set. This also runs inside SettleScrollBars, where the client size can change as
    // bars come and go.
    m_topRow = std::clamp(m_topRow, 0, std::max(0, rows - VisibleRows()));
    const bool scrolls = !(Style() & TVS_NOSCROLL);
    SetScrollBar(m_window, SB_VERT, scrolls ? rows : 0, VisibleRows(), m_topRow);
    const bool horizontal = scrolls && !(Style() & TVS_NOHSCROLL);
    SetScrollBar(m_window, SB_HORZ, horizontal ? m_contentWidth : 0, client.right, m_scrollX);
  });
}

void TreeView::NoteContentWidth(int width) {
  // Each paint reports a width; an unchanged one stops here, so painting does not set the scroll
  // bars again every time.
  if (width == m_contentWidth)
    return;
  m_contentWidth = width;
  UpdateScrollBars();
}

void TreeView::InvalidateNode(const Node* node) {
  // Accepts null, so callers can pass a lookup result straight in. With redraw off nothing is
  // invalidated, and WM_SETREDRAW repaints everything when it is turned on again.
  if (!node || !m_redraw)
    return;
  const int row = m_model.RowOf(node);
  if (row < 0)
    return;
  RECT rect = PartsOf(node, row).row;
  InvalidateRect(m_window, &rect, TRUE);
}

void TreeView::InvalidateAll() {
  if (m_redraw)
    InvalidateRect(m_window, nullptr, TRUE);
}

// ---- Input ----

void TreeView::ShowCheckBoxes() {
  m_stateImages = m_checkBoxes.Get();
  for (Node* node : m_model.Subtree(m_model.Top())) {
    // Nodes that already show a state image keep it, so turning the style on does not reset marks
    // the program has set.
    if (node != m_model.Top() && !(node->state & TVIS_STATEIMAGEMASK))
      node->state |= INDEXTOSTATEIMAGEMASK(1);
  }
}

void TreeView::ToggleCheck(Node* node) {
  // The old image bits are cleared first, because or-ing two image numbers together would name a
  // third one.
  node->state = (node->state & ~TVIS_STATEIMAGEMASK) | CheckBoxImages::Toggled(node->state);
  InvalidateNode(node);
}

void TreeView::OnKeyDown(WPARAM key) {
  NMTVKEYDOWN notice = {};
  notice.wVKey = static_cast<WORD>(key);
  SendNotify(m_window, TVN_KEYDOWN, &notice.hdr);
  if (m_lifetime.Destroyed())
    return;
  // Fetched after the notification, whose handler may have changed the tree.
  const std::vector<Node*>& rows = m_model.Rows();
  if (rows.empty())
    return;
  Node* selection = Selection();
  const int row = selection ? m_model.RowOf(selection) : -1;
  const int last = static_cast<int>(rows.size()) - 1;
  int target = -1;
  switch (key) {
    case VK_UP: target = row < 0 ? 0 : std::max(0, row - 1); break;
    case VK_DOWN: target = row < 0 ? 0 : std::min(last, row + 1); break;
    // A page is one row less than fits, so one row stays in sight. With 10 visible rows, row 12
    // goes up to 3. Without a selection row is -1, and the result is 0.
    case VK_PRIOR: target = std::max(0, row - std::max(1, VisibleRows() - 1)); break;
    case VK_NEXT: target = std::min(last, std::max(0, row) + std::max(1, VisibleRows() - 1)); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = last; break;
    case VK_LEFT:
      if (!selection)
        return;
      // The first press closes an open branch and the next one moves to the parent. A node that is
      // open but has no kids goes to the parent at once.
      if ((selection->state & TVIS_EXPANDED) && !selection->kids.empty())
        Expand(selection->handle, TVE_COLLAPSE, true);
      else if (selection->parent)
        Select(selection->parent->handle, TVC_BYKEYBOARD);
      return;
    case VK_RIGHT:
      if (!selection)
        return;
      // The mirror of the left key: a closed branch opens, and an open one passes the selection to
      // its first kid.
      if (!(selection->state & TVIS_EXPANDED))
        Expand(selection->handle, TVE_EXPAND, true);
      else if (!selection->kids.empty())
        Select(selection->kids.front()->handle, TVC_BYKEYBOARD);
      return;
    case VK_ADD:
    case VK_SUBTRACT:
      if (selection)
        Expand(selection->handle, key == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE, true);
      return;
    case VK_RETURN:
      SendNotify(m_window, NM_RETURN);
      return;
    case VK_SPACE:
      if (selection && (Style() & TVS_CHECKBOXES))
        ToggleCheck(selection);
      return;
    case VK_F2:
      if (selection && (Style() & TVS_EDITLABELS))
        EditLabel(selection->handle);
      return;
    default: return;
  }
  Select(rows[static_cast<size_t>(target)]->handle, TVC_BYKEYBOARD);
}

void TreeView::OnChar(WCHAR character) {
  // Control characters such as Enter, Tab and Escape also arrive here and are not part of a
  // search.
  if (character < u' ')
    return;
  const std::u16string& typed = m_typeAhead.Add(character, GetTickCount());
  // Describe may ask the parent for texts, and the parent may change the rows meanwhile. The
  // search therefore walks a copy of handles and skips those that are gone.
  std::vector<HTREEITEM> rows;
  for (Node* node : m_model.Rows())
    rows.push_back(node->handle);
  if (rows.empty())
    return;
  Node* selection = Selection();
  const int current = selection ? m_model.RowOf(selection) : -1;
  // A new search starts after the current row, so it moves on to the next match; further letters
  // start at the current row, which may still fit. The search wraps: from row 4 of 5, start is 5
  // and 5 % 5 gives row 0.
  const int start = m_typeAhead.JustStarted() ? current + 1 : std::max(0, current);
  for (size_t step = 0; step < rows.size(); ++step) {
    const HTREEITEM handle = rows[(static_cast<size_t>(start) + step) % rows.size()];
    NodeView view;
    if (!Describe(handle, TVIF_TEXT, &view))
      continue;
    if (StartsWithIgnoringCase(view.text, typed.c_str())) {
      Select(handle, TVC_BYKEYBOARD);
      return;
    }
  }
}

// Ends an open edit and takes the focus before the hit test, since both can run the parent's code
// and change what lies under the point.
void TreeView::OnPress(POINT point, bool doubleTap) {
  if (m_editor.IsOpen())
    EndLabelEdit(true);
  if (GetFocus() != m_window)
    SetFocus(m_window);
  if (m_lifetime.Destroyed())
    return;
  TVHITTESTINFO hit = {};
  hit.pt = point;
  const HTREEITEM handle = HitTest(&hit);
  m_pressed = handle;
  m_stylusDown = true;
  // Capture brings the release to this window even when it happens outside, so OnRelease can end
  // the press.
  SetCapture(m_window);
  if (!handle)
    return;
  // The button and the check box act without moving the selection; a press elsewhere on the row
  // selects it.
  if (hit.flags & TVHT_ONITEMBUTTON) {
    Expand(handle, TVE_TOGGLE, true);
    return;
  }
  if ((hit.flags & TVHT_ONITEMSTATEICON) && (Style() & TVS_CHECKBOXES)) {
    if (Node* node = m_model.Find(handle))
      ToggleCheck(node);
    return;
  }
  Select(handle, TVC_BYMOUSE);
  if (!doubleTap || m_lifetime.Destroyed())
    return;
  // A nonzero answer to NM_DBLCLK means the parent dealt with it, so the branch is not toggled.
  if (!SendNotify(m_window, NM_DBLCLK) && !m_lifetime.Destroyed())
    Expand(handle, TVE_TOGGLE, true);
}

void TreeView::OnRelease(POINT) {
  if (!m_stylusDown)
    return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window while the call is
  // still running.
  m_stylusDown = false;
  if (GetCapture() == m_window)
    ReleaseCapture();
  SendNotify(m_window, NM_CLICK);
}

// ---- Label editing ----

HWND TreeView::EditLabel(HTREEITEM handle) {
  if (m_editor.IsOpen())
    EndLabelEdit(true);
  Node* node = m_model.Find(handle);
  if (!node || m_lifetime.Destroyed())
    return nullptr;
  if (GetFocus() != m_window)
    SetFocus(m_window);
  if (!EnsureVisible(handle))
    return nullptr;
  NodeView view;
  if (!Describe(handle, TVIF_TEXT, &view))
    return nullptr;
  WCHAR buffer[kMaxItemText + 1];
  CopyOut(view.text, buffer, kMaxItemText + 1);
  NMTVDISPINFOW begin = {};
  FillRecord(&begin.item, m_model.Find(handle));
  begin.item.mask |= TVIF_TEXT;
  begin.item.pszText = buffer;
  begin.item.cchTextMax = kMaxItemText + 1;
  // A nonzero answer to TVN_BEGINLABELEDITW refuses the edit, before the edit box is opened.
  if (SendNotify(m_window, TVN_BEGINLABELEDITW, &begin.hdr) || m_lifetime.Destroyed())
    return nullptr;
  node = m_model.Find(handle);
  const int row = node ? m_model.RowOf(node) : -1;
  if (row < 0)
    return nullptr;
  const Parts parts = PartsOf(node, row);
  // The box runs from the label to the right end of the row, which leaves room for a longer text.
  RECT rect{parts.label.left, parts.row.top, parts.row.right, parts.row.bottom};
  if (!m_editor.Open(m_window, rect, view.text, Font(), kMaxItemText))
    return nullptr;
  // Set just once the box is open, so a failed opening leaves no edited node behind.
  m_edited = handle;
  InvalidateNode(node);
  return m_editor.Edit();
}

void TreeView::EndLabelEdit(bool commit) {
  std::u16string text;
  // Closing comes before the notification, so a handler that ends the edit again finds nothing
  // open and no second notice goes out.
  if (!m_editor.Close(&text))
    return;
  const HTREEITEM handle = m_edited;
  m_edited = nullptr;
  WCHAR buffer[kMaxItemText + 1];
  CopyOut(text, buffer, kMaxItemText + 1);
  NMTVDISPINFOW end = {};
  FillRecord(&end.item, m_model.Find(handle));
  // Set separately because FillRecord leaves the handle null when the node was deleted during the
  // edit.
  end.item.hItem = handle;
  end.item.mask |= TVIF_TEXT;
  // A null text tells the parent that the edit was cancelled.
  end.item.pszText = commit ? buffer : nullptr;
  end.item.cchTextMax = kMaxItemText + 1;
  const LRESULT keep = SendNotify(m_window, TVN_ENDLABELEDITW, &end.hdr);
  if (m_lifetime.Destroyed())
    return;
  Node* node = m_model.Find(handle);
  // The text is stored just when the edit was committed and the parent answered nonzero. With
  // callback text the label belongs to the parent, who has to keep the new text.
  if (commit && keep && node && !node->textCallback)
    node->text = text;
  InvalidateNode(node);
}

// ---- Messages ----

LRESULT TreeView::Paint() {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(m_window, &paint);
  if (!hdc)
    return 0;
  const int width = TreeViewPainter(*this, hdc, paint.rcPaint).Paint();
  EndPaint(m_window, &paint);
  // The painter measures the content as it draws. The width is noted after EndPaint, because it
  // can change the scroll bars and with them the client area.
  if (!m_lifetime.Destroyed())
    NoteContentWidth(width);
  return 0;
}

LRESULT TreeView::HandleTreeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(InsertItem(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: return DeleteItem(HandleOf(lParam));
    case TVM_EXPAND: return Expand(HandleOf(lParam), static_cast<UINT>(wParam), false);
    case TVM_GETITEMRECT: return GetItemRect(static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_GETCOUNT: return m_model.Count();
    case TVM_GETINDENT: return Indent();
    case TVM_SETINDENT:
      m_indent = std::max(0, static_cast<int>(wParam));
      InvalidateAll();
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? m_stateImages : wParam == TVSIL_NORMAL ? m_images : nullptr);
    case TVM_SETIMAGELIST: {
      HIMAGELIST list = reinterpret_cast<HIMAGELIST>(lParam);
      HIMAGELIST* slot = wParam == TVSIL_STATE ? &m_stateImages : wParam == TVSIL_NORMAL ? &m_images : nullptr;
      if (!slot)
        return 0;
      HIMAGELIST previous = *slot;
      *slot = list;
      // This slot may hold the view's own check box images, so m_checkBoxes takes part in the
      // exchange and settles which list is returned as the previous one.
      if (slot == &m_stateImages)
        previous = m_checkBoxes.Replace(previous, list);
      UpdateScrollBars();
      InvalidateAll();
      return reinterpret_cast<LRESULT>(previous);
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(NextItem(static_cast<UINT>(wParam), HandleOf(lParam)));
    case TVM_SELECTITEM: return SelectItem(static_cast<UINT>(wParam), HandleOf(lParam));
    case TVM_GETITEMW: return GetItem(reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: return SetItem(reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(m_editor.Edit());
    case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(EditLabel(HandleOf(lParam)));
    case TVM_ENDEDITLABELNOW:
      if (!m_editor.IsOpen())
        return FALSE;
      // wParam says whether to cancel, so zero commits the text.
      EndLabelEdit(wParam == 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT: return VisibleRows();
    case TVM_HITTEST: return reinterpret_cast<LRESULT>(HitTest(reinterpret_cast<TVHITTESTINFO*>(lParam)));
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      const TVSORTCB* sort = message == TVM_SORTCHILDRENCB ? reinterpret_cast<const TVSORTCB*>(lParam) : nullptr;
      if (message == TVM_SORTCHILDRENCB && !sort)
        return FALSE;
      Node* parent = NodeOrTop(sort ? sort->hParent : HandleOf(lParam));
      if (!parent)
        return FALSE;
      // Recursion applies to the text sort alone. A callback sort without a function falls back to
      // comparing texts. The row count stays the same, so the scroll bars need no update.
      m_model.SortChildren(parent, message == TVM_SORTCHILDREN && wParam, sort ? sort->lpfnCompare : nullptr,
                           sort ? sort->lParam : 0);
      InvalidateAll();
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: return EnsureVisible(HandleOf(lParam));
    case TVM_SETITEMHEIGHT: {
      const int previous = RowHeight();
      // Read as a signed 16-bit value, so -1 is negative and brings back the measured height,
      // while 2000 is cut to 1024.
      const int height = static_cast<short>(LOWORD(wParam));
      m_itemHeight = height <= 0 ? 0 : std::min(height, kMaxItemHeight);
      UpdateScrollBars();
      InvalidateAll();
      return previous;
    }
    case TVM_GETITEMHEIGHT: return RowHeight();
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
      COLORREF& color = message == TVM_SETBKCOLOR ? m_background : m_textColor;
      const COLORREF previous = color;
      // -1 returns to the system colour, which is then looked up at each use and so follows a
      // change of the system's colours.
      color = static_cast<COLORREF>(lParam) == static_cast<COLORREF>(-1) ? CLR_NONE : static_cast<COLORREF>(lParam);
      InvalidateAll();
      // Spelled out as -1 because CLR_NONE is unsigned and would widen to a positive number in a
      // 64-bit LRESULT.
      return previous == CLR_NONE ? -1 : static_cast<LRESULT>(previous);
    }
    case TVM_GETBKCOLOR: return m_background == CLR_NONE ? -1 : static_cast<LRESULT>(m_background);
    case TVM_GETTEXTCOLOR: return m_textColor == CLR_NONE ? -1 : static_cast<LRESULT>(m_textColor);
    case TVM_GETITEMSTATE: {
      Node* node = m_model.Find(reinterpret_cast<HTREEITEM>(wParam));
      return node ? node->state & static_cast<UINT>(lParam) : 0;
    }
    default: return DefWindowProcW(m_window, message, wParam, lParam);
  }
}

LRESULT TreeView::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (Style() & TVS_CHECKBOXES)
        ShowCheckBoxes();
      UpdateScrollBars();
      return 0;
    case WM_STYLECHANGED: {
      // Check boxes are usually asked for after creation.
      const STYLESTRUCT* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
      // Acts just when the bit goes from off to on, so other style changes do not touch the check
      // marks.
      if (wParam == static_cast<WPARAM>(GWL_STYLE) && change && (change->styleNew & ~change->styleOld & TVS_CHECKBOXES))
        ShowCheckBoxes();
      InvalidateAll();
      return 0;
    }
    case WM_DESTROY:
      if (m_editor.IsOpen()) {
        // The edit is dropped without TVN_ENDLABELEDITW, as EndLabelEdit is passed by.
        m_edited = nullptr;
        m_editor.Close(nullptr);
      }
      m_redraw = false;
      // Marked before the nodes are deleted: the parent still gets TVN_DELETEITEMW for each and
      // can free its data, but nothing selects or scrolls any more.
      m_lifetime.MarkDestroyed();
      DeleteNodes(m_model.Top(), false);
      m_checkBoxes.Free();
      return 0;
    case WM_PAINT: return Paint();
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(m_window, &client);
      user::FillColor(reinterpret_cast<HDC>(wParam), client, BackgroundColor());
      // Nonzero tells the system that the background has been erased.
      return 1;
    }
    case WM_SIZE:
      UpdateScrollBars();
      InvalidateAll();
      return 0;
    case WM_SETFONT:
      m_font = reinterpret_cast<HFONT>(wParam);
      // The row height may follow the font, so the number of visible rows and the scroll range can
      // change even when no repaint is asked for.
      UpdateScrollBars();
      if (lParam)
        InvalidateAll();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      m_focused = message == WM_SETFOCUS;
      SendNotify(m_window, m_focused ? NM_SETFOCUS : NM_KILLFOCUS);
      // The selected row is repainted on both changes, so its look can follow m_focused.
      InvalidateNode(Selection());
      return 0;
    // In a dialog the arrow keys and characters would otherwise go to moving between controls and
    // to mnemonics.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_CHAR: OnChar(static_cast<WCHAR>(wParam)); return 0;
    case WM_LBUTTONDOWN: OnPress(user::PointOf(lParam), false); return 0;
    case WM_LBUTTONDBLCLK: OnPress(user::PointOf(lParam), true); return 0;
    case WM_LBUTTONUP: OnRelease(user::PointOf(lParam)); return 0;
    case WM_CAPTURECHANGED:
      // When another window takes the capture the press is over, and a later release sends no
      // NM_CLICK.
      m_stylusDown = false;
      return 0;
    case WM_VSCROLL: OnScroll(SB_VERT, LOWORD(wParam)); return 0;
    case WM_HSCROLL: OnScroll(SB_HORZ, LOWORD(wParam)); return 0;
    case WM_SETREDRAW:
      m_redraw = wParam != 0;
      // Does nothing when redraw was just turned off, since InvalidateAll checks the flag; turning
      // it on repaints what changed in between.
      InvalidateAll();
      return 0;
    case WM_COMMAND: {
      bool commit = false;
      // The edit box reports to its parent, this window, by WM_COMMAND. IsCommand picks out the
      // reports that end the edit and says whether to keep the text.
      if (m_editor.IsCommand(wParam, lParam, &commit)) {
        EndLabelEdit(commit);
        return 0;
      }
      return DefWindowProcW(m_window, message, wParam, lParam);
    }
    default: return DefWindowProcW(m_window, message, wParam, lParam);
  }
}

LRESULT TreeView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The tree messages fill the 0x100 values from TV_FIRST on; whatever neither handler knows goes
  // to DefWindowProcW.
  if (message >= TV_FIRST && message < TV_FIRST + 0x100)
    return HandleTreeMessage(message, wParam, lParam);
  return HandleWindowMessage(message, wParam, lParam);
}

}  // namespace platform::commctrl
