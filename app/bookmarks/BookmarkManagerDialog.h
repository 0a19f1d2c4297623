// The bookmark manager: every recording with bookmarks as a row, one of them
// expanded to show its bookmarks; opening, re-texting and deleting
// bookmarks, deleting all of them and cleaning up those of missing files.
// It works on a copy of the collection that the caller owns and stores only
// when the dialog ends with Open or Done. UI thread only.
#pragma once

#include <commctrl.h>

#include "app/bookmarks/BookmarkListView.h"
#include "foundation/Dialog.h"
#include "foundation/RecordArray.h"

class Bookmark;
class BookmarkCollection;
class RecordingBookmarks;

// Results of DoModal besides IDOK (Done) and IDCANCEL.
constexpr int kBookmarkOpenResult = 13002;

class BookmarkManagerDialog : public Dialog {
 public:
  // collection: the working copy, borrowed for the dialog's life.
  BookmarkManagerDialog(HWND parent, BookmarkCollection* collection);
  ~BookmarkManagerDialog() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int GetCommandState(UINT commandId, int* position, PopupMenu* menu) override;
  void OnDestroy() override;
  void Layout() override;

  // The bookmark chosen with Open (in the working copy), else null.
  Bookmark* GetChosenBookmark() const { return m_chosen; }
  BOOL IsModified() const { return m_modified; }

  // Row kinds: an entry (a recording), the expanded entry, a bookmark.
  static constexpr UINT kEntryRow = 1;
  static constexpr UINT kBookmarkRow = 2;
  static constexpr UINT kExpandedFlag = 8;

  struct Row {
    UINT kind;
    RecordingBookmarks* entry;
    Bookmark* bookmark;  // null in entry rows
  };
  int RowCount() const { return m_rows.count; }
  const Row* RowAt(int index) const;
  int SelectedRow() const;

  // Ends with result, after asking to save when something changed (No ends
  // with IDCANCEL).
  void Close(int result);
  void Expand();
  void Collapse();

 private:
  static constexpr int kRememberSelection = -2;

  BOOL CreateDrawingTools();
  BOOL CreateList();
  // Rebuilds the rows; selects selectIndex, or with kRememberSelection the
  // row of what was selected (while expanding: the row after it).
  void Refill(int selectIndex);
  int FindRow(const Row& wanted) const;
  void InsertRows(int selected);
  void RevealFrom(int first);
  void ActOnSelection();
  void OpenSelected();
  void EditSelectedText();
  void DeleteSelected();
  void DeleteAll();
  void CleanUp();
  BOOL Ask(UINT stringId, UINT icon) const;
  void RowText(const Row& row, int column, WCHAR* buffer, int chars) const;
  void DrawRow(const DRAWITEMSTRUCT* draw);
  void DrawRowText(HDC dc, const Row& row, int column, RECT area) const;
  void UpdateColumns();

  BookmarkCollection* m_collection;
  BookmarkListView m_list;
  RecordArray<Row> m_rows;
  HBRUSH m_entryBrush = nullptr;
  HBRUSH m_bookmarkBrush = nullptr;
  HBRUSH m_selectedBrush = nullptr;
  HPEN m_lightPen = nullptr;
  HPEN m_darkPen = nullptr;
  HFONT m_font = nullptr;
  HIMAGELIST m_images = nullptr;
  BOOL m_expanding = FALSE;
  RecordingBookmarks* m_expanded = nullptr;
  Bookmark* m_chosen = nullptr;
  BOOL m_modified = FALSE;
};
