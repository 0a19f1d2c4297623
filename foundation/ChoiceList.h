// A full-window menu of numbered rows for one-handed use: up to nine rows a
// page, each with its key ('1'-'9', or 'A'-'I' on landscape screens; both
// sets work everywhere), an optional small icon and a text. A longer list
// pages by eight with a "More..." row. Up/Down and Enter, or the row's key,
// choose; Backspace goes a page back or cancels. The choice is posted to
// the parent as kChoiceMessage (wParam the item's index, lParam the list).
// UI thread only.
#pragma once

#include "foundation/PtrArray.h"
#include "foundation/Window.h"

constexpr UINT kChoiceMessage = 0x4AE;

// One row: its text (an owned copy) and an icon drawn 16 x 16 (not owned).
struct ChoiceItem {
  WCHAR* text;
  HICON icon;
};

class ChoiceList : public Window {
 public:
  ChoiceList();
  ~ChoiceList() override;

  // Slot 1.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Slot 9: the parent becomes the one told; the first page is shown.
  int OnCreate(CREATESTRUCTW* create) override;

  // Appends a row with a copy of text; the new item, or null.
  ChoiceItem* AddItem(const WCHAR* text, HICON icon);

  int Count() const { return m_items.count; }
  int FirstIndex() const { return m_firstIndex; }
  int SelectedRow() const { return m_selectedRow; }
  int RowHeight() const { return m_rowHeight; }

 private:
  static constexpr int kRowsPerPage = 9;
  static constexpr int kPageStep = 8;
  static constexpr int kMoreRow = 8;

  ChoiceItem* ItemAt(int index) const { return static_cast<ChoiceItem*>(m_items.At(index)); }
  // Whether row 8 shows "More..." (two or more items from row 8 on).
  bool ShowsMore() const;
  // The rows of the page that hold an item.
  int RowsOnPage() const;
  void Select(int row);
  void ChooseSelected();
  void ShowPage(int firstIndex);
  void OnKeyDown(WPARAM key);
  int RowAt(LPARAM point) const;
  void OnPress(int row);
  void OnRelease(int row);
  void BuildBackground();
  void InvalidateRow(int row);
  void Paint();
  void PaintRow(HDC hdc, int row, bool landscape);

  PtrArray m_items;
  int m_firstIndex = 0;
  int m_selectedRow = 0;
  int m_pressedRow = -1;  // the row the stylus went down on, while it is down
  HFONT m_font = nullptr;
  HBITMAP m_background = nullptr;
  HDC m_memoryDc = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
  int m_rowHeight = 0;
  int m_rowWidth = 0;
  HWND m_notifyWindow = nullptr;
};
