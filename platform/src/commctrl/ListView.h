// The list view control "SysListView32": its state and every message it
// answers. Items live in a ListViewModel, their places come from a
// ListViewLayout, and ListViewPainter draws from what this class holds;
// texts and images the parent keeps (owner data, callbacks) are asked for
// with LVN_GETDISPINFOW only for the rows drawn.
#pragma once

#include "commctrl/CheckBoxImages.h"
#include "commctrl/LabelEditor.h"
#include "commctrl/ListViewLayout.h"
#include "commctrl/ListViewModel.h"
#include "commctrl/TypeAhead.h"
#include "commctrl/commctrl_private.h"

#include <string>
#include <vector>

namespace platform::commctrl {

class ListView {
 public:
  // LVS_OWNERDATA is read from the window's style at creation.
  explicit ListView(HWND window);
  ~ListView();
  ListView(const ListView&) = delete;
  ListView& operator=(const ListView&) = delete;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  ControlLifetime& Lifetime() { return m_lifetime; }

  // ---- What the painter reads ----

  struct Column {
    int format = LVCFMT_LEFT;
    int width = 0;
    std::u16string text;
    int image = -1;
    int order = 0;
    int subItem = 0;  // the item text the column shows
  };
  // One item as it is to be drawn or reported.
  struct ItemView {
    std::u16string text;
    int image = -1;
    UINT state = 0;
    int indent = 0;
    LPARAM param = 0;
  };

  HWND Window() const { return m_window; }
  DWORD Style() const;
  DWORD ExtendedStyle() const { return m_extendedStyle; }
  int View() const { return static_cast<int>(Style() & LVS_TYPEMASK); }
  bool OwnerData() const { return m_model.OwnerData(); }
  const ListViewModel& Model() const { return m_model; }
  const std::vector<Column>& Columns() const { return m_columns; }
  HFONT Font() const { return user::FontOr(m_font); }
  HIMAGELIST ImageListOf(int which) const;
  COLORREF BackgroundColor() const { return m_background; }
  COLORREF TextColor() const { return m_textColor; }
  COLORREF TextBackgroundColor() const { return m_textBackground; }
  bool HasFocus() const { return m_focused; }
  bool HasHeader() const;
  int RowHeight() const;
  int EditedItem() const { return m_editedItem; }
  ListViewLayout Layout() const;
  // The item's text (for a column), image, state and data, asking the
  // parent for what it keeps; false when the index is no longer valid.
  bool Describe(int index, int column, UINT mask, ItemView* view);
  // Tells the parent which rows come next (owner data).
  void HintCache(int first, int last);

 private:
  // ---- Messages ----
  LRESULT HandleListMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // ---- Items ----
  int InsertItem(const LVITEMW* item);
  BOOL SetItem(const LVITEMW* item);
  BOOL GetItem(LVITEMW* item);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemText(int index, LVITEMW* item);
  BOOL SetItemText(int index, const LVITEMW* item);
  BOOL SetItemCount(int count, DWORD flags);
  int FindItem(int start, const LVFINDINFOW* find);
  BOOL SortItems(PFNLVCOMPARE compare, LPARAM value);

  // ---- States ----
  // Changes the state bits of mask to state, with LVN_ITEMCHANGING /
  // LVN_ITEMCHANGED; index -1: every item. False when refused.
  bool ChangeState(int index, UINT state, UINT mask);
  bool ChangeOneState(int index, UINT state, UINT mask);
  UINT StateOf(int index, UINT mask);
  int NextItem(int start, UINT flags);
  void DeselectAllBut(int keep);
  // Moves the focus (and, unless only the focus moves, the selection) to
  // the index, as keys and taps do.
  void MoveFocus(int index, bool select);
  void ToggleCheck(int index);

  // ---- Columns ----
  int InsertColumn(int index, const LVCOLUMNW* column);
  BOOL SetColumn(int index, const LVCOLUMNW* column);
  BOOL GetColumn(int index, LVCOLUMNW* column) const;
  BOOL DeleteColumn(int index);
  BOOL SetColumnWidth(int index, int width);
  int FitColumnWidth(int column, bool withHeader);

  // ---- Geometry and scrolling ----
  ListViewMetrics Metrics() const;
  BOOL GetItemRect(int index, RECT* rect);
  BOOL GetSubItemRect(int index, RECT* rect);
  int HitTest(LVHITTESTINFO* info, bool subItems);
  BOOL EnsureVisible(int index, bool partial);
  void ScrollTo(POINT origin);
  BOOL ScrollBy(int dx, int dy);
  void OnScroll(int bar, WORD code);
  void UpdateScrollBars();
  void InvalidateItem(int index);
  void InvalidateAll();
  void MeasureRows();

  // ---- Input ----
  void OnKeyDown(WPARAM key);
  void OnChar(WCHAR character);
  void OnPress(POINT point, bool doubleTap, UINT keyFlags);
  void OnRelease(POINT point);
  void OnStylusMove(POINT point);
  LRESULT NotifyItem(UINT code, int index, POINT point, UINT keyFlags);
  bool Activate(int index, POINT point, UINT keyFlags);

  // ---- Label editing ----
  HWND EditLabel(int index);
  void EndLabelEdit(bool commit);

  // ---- Image lists ----
  HIMAGELIST SetImageList(int which, HIMAGELIST list);
  void MakeCheckBoxImages();
  void DestroyOwnedImageLists();

  LRESULT Paint();
  void SendDeleteNotifications();

  HWND m_window;
  ControlLifetime m_lifetime;
  ListViewModel m_model;
  std::vector<Column> m_columns;
  DWORD m_extendedStyle = 0;
  UINT m_callbackMask = 0;
  HFONT m_font = nullptr;
  HIMAGELIST m_imageLists[3] = {};  // LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
  CheckBoxImages m_checkBoxes;
  COLORREF m_background;
  COLORREF m_textColor;
  COLORREF m_textBackground = CLR_DEFAULT;
  POINT m_origin = {};
  int m_listCellWidth = 0;  // 0: the default
  int m_ownerRowHeight = 0;  // from WM_MEASUREITEM
  bool m_focused = false;
  bool m_redraw = true;
  // The stylus: the item pressed, where, and whether it moved away.
  int m_pressedItem = -1;
  int m_pressedColumn = -1;
  bool m_stylusDown = false;
  TypeAhead m_typeAhead;
  LabelEditor m_editor;
  int m_editedItem = -1;
};

}  // namespace platform::commctrl
