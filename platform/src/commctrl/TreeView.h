// The tree view control "SysTreeView32": its state and every message it
// answers. Nodes live in a TreeModel; TreeViewPainter draws the rows of the
// open branches. Texts, images and whether a node has children may be left
// to the parent (TVN_GETDISPINFOW), which is then asked only for the rows
// drawn and the nodes opened.
#pragma once

#include "commctrl/CheckBoxImages.h"
#include "commctrl/LabelEditor.h"
#include "commctrl/TreeModel.h"
#include "commctrl/TypeAhead.h"
#include "commctrl/commctrl_private.h"

namespace platform::commctrl {

class TreeView {
 public:
  using Node = TreeModel::Node;

  explicit TreeView(HWND window);
  ~TreeView();
  TreeView(const TreeView&) = delete;
  TreeView& operator=(const TreeView&) = delete;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  ControlLifetime& Lifetime() { return m_lifetime; }

  // ---- What the painter reads ----

  // A node as it is to be drawn.
  struct NodeView {
    std::u16string text;
    int image = 0;
    int selectedImage = 0;
    bool hasChildren = false;
  };
  // Where a row's parts lie (client coordinates).
  struct Parts {
    RECT row;
    RECT button;  // empty without a button column for the node's level
    RECT state;   // empty without state images
    RECT icon;    // empty without an image list
    RECT label;   // left edge; the painter measures the text
  };

  HWND Window() const { return m_window; }
  DWORD Style() const;
  TreeModel& Model() { return m_model; }
  HFONT Font() const { return user::FontOr(m_font); }
  HIMAGELIST Images() const { return m_images; }
  HIMAGELIST StateImages() const { return m_stateImages; }
  COLORREF BackgroundColor() const;
  COLORREF TextColor() const;
  bool HasFocus() const { return m_focused; }
  Node* Selection() const { return m_model.Find(m_selection); }
  Node* DropTarget() const { return m_model.Find(m_dropTarget); }
  const Node* EditedNode() const { return m_model.Find(m_edited); }
  int RowHeight() const;
  int Indent() const;
  int TopRow() const { return m_topRow; }
  int ScrollX() const { return m_scrollX; }
  Parts PartsOf(const Node* node, int row) const;
  // Asks the parent for what it keeps; false when the node went meanwhile.
  bool Describe(HTREEITEM handle, UINT mask, NodeView* view);

 private:
  // ---- Nodes ----
  HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert);
  BOOL DeleteItem(HTREEITEM handle);
  void DeleteNodes(Node* node, bool moveSelection);
  BOOL GetItem(TVITEMW* item);
  BOOL SetItem(const TVITEMW* item);
  HTREEITEM NextItem(UINT code, HTREEITEM handle);
  BOOL GetItemRect(BOOL textOnly, RECT* rect);
  HTREEITEM HitTest(TVHITTESTINFO* info);
  // Node is TVI_ROOT / null for the top.
  Node* NodeOrTop(HTREEITEM handle);

  // ---- Expanding and selecting ----
  // byUser: the stylus or a key did it (always told); TVM_EXPAND does not
  // tell of re-opening a node that was open before.
  BOOL Expand(HTREEITEM handle, UINT code, bool byUser);
  bool HasChildren(Node* node);
  bool NotifyExpand(UINT code, Node* node, UINT action);
  BOOL Select(HTREEITEM handle, UINT cause);
  BOOL SelectItem(UINT code, HTREEITEM handle);
  bool ShowNode(Node* node);
  BOOL EnsureVisible(HTREEITEM handle);
  LRESULT NotifyTree(UINT code, UINT action, Node* oldNode, Node* newNode);

  // ---- Geometry and scrolling ----
  int VisibleRows() const;
  void ScrollTo(int topRow, int scrollX);
  void OnScroll(int bar, WORD code);
  void UpdateScrollBars();
  // The painter measured how wide the shown rows are (for the horizontal bar).
  void NoteContentWidth(int width);
  void InvalidateNode(const Node* node);
  void InvalidateAll();
  int LabelWidth(const Node* node);

  // ---- Input ----
  void OnKeyDown(WPARAM key);
  void OnChar(WCHAR character);
  void OnPress(POINT point, bool doubleTap);
  void OnRelease(POINT point);
  void ToggleCheck(Node* node);
  // TVS_CHECKBOXES: the check-box state images, every node unchecked that
  // has no state image yet.
  void ShowCheckBoxes();

  // ---- Label editing ----
  HWND EditLabel(HTREEITEM handle);
  void EndLabelEdit(bool commit);

  LRESULT HandleTreeMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Paint();

  HWND m_window;
  ControlLifetime m_lifetime;
  TreeModel m_model;
  HTREEITEM m_selection = nullptr;
  HTREEITEM m_dropTarget = nullptr;
  HIMAGELIST m_images = nullptr;
  HIMAGELIST m_stateImages = nullptr;
  CheckBoxImages m_checkBoxes;  // TVS_CHECKBOXES
  HFONT m_font = nullptr;
  COLORREF m_background = CLR_NONE;  // CLR_NONE: the system's
  COLORREF m_textColor = CLR_NONE;
  int m_indent = 0;                  // 0: the default
  int m_itemHeight = 0;              // 0: the default
  int m_topRow = 0;
  int m_scrollX = 0;
  int m_contentWidth = 0;
  bool m_focused = false;
  bool m_redraw = true;
  bool m_stylusDown = false;
  HTREEITEM m_pressed = nullptr;
  TypeAhead m_typeAhead;
  LabelEditor m_editor;
  HTREEITEM m_edited = nullptr;
};

}  // namespace platform::commctrl
