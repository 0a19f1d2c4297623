// The library's list of one folder's items: an owner-data list view whose
// rows are ShellItems held here, with texts asked of the items' handler on
// demand. It sorts with folders first, resolves types only for the rows
// about to be drawn, keeps marks in the items in mark mode, offers a
// quick-find edit for keypads, paints striped rows and coloured names, and
// tells its parent about item changes, renames and focus. The parent
// forwards the list's WM_NOTIFY to HandleNotify. UI thread only.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "filemanager/views/NoticeQueue.h"
#include "foundation/PtrArray.h"

struct ShellItem;

// Private messages of the list window.
constexpr UINT kFileListSetDlgCode = static_cast<UINT>(-214);  // wParam: WM_GETDLGCODE answer (0 = default)
constexpr UINT kFileListMarkMode = static_cast<UINT>(-213);    // wParam 0 toggle, 1 on, 2 off
constexpr UINT kFileListSetColors = static_cast<UINT>(-212);   // lParam: colour table (taken over) or null
constexpr UINT kFileListSetStripe = static_cast<UINT>(-211);   // wParam: stripe colour, -1 derived
constexpr UINT kFileListQuickFind = static_cast<UINT>(-209);   // wParam 0 close, other open
constexpr UINT kFileListAppend = static_cast<UINT>(-206);      // lParam: item (taken over)
constexpr UINT kFileListSystemImages = static_cast<UINT>(-205);
constexpr UINT kFileListGetSortKind = static_cast<UINT>(-204);
constexpr UINT kFileListSort = static_cast<UINT>(-203);        // wParam kind 1-254, lParam toggle flag

// Notifications to the parent (WM_NOTIFY).
constexpr UINT kFileListActivate = static_cast<UINT>(-190);    // NMLISTVIEW, lParam = the row's item
constexpr UINT kFileListItemChanged = static_cast<UINT>(-201); // NMLISTVIEW, lParam = the row's item
constexpr UINT kFileListRename = static_cast<UINT>(-202);      // NMLVDISPINFOW; non-zero answer accepts
constexpr UINT kFileListGotFocus = static_cast<UINT>(-207);
constexpr UINT kFileListLostFocus = static_cast<UINT>(-208);
constexpr UINT kFileListQuickFindShown = static_cast<UINT>(-210);  // NMLISTVIEW, lParam = edit or 0

// Browse flags beside the enumeration flags.
constexpr DWORD kBrowseAppend = 0x80000000;
constexpr DWORD kBrowseNoSort = 0x08000000;
constexpr DWORD kBrowseNoRedraw = 0x04000000;
constexpr DWORD kBrowseKeepDirection = 0x02000000;

// The list's own extended style bits (LVM_SETEXTENDEDLISTVIEWSTYLE); only
// the low 24 bits reach the control.
constexpr DWORD kFileListMarks = LVS_EX_CHECKBOXES;
constexpr DWORD kFileListFullRow = LVS_EX_FULLROWSELECT;
constexpr DWORD kFileListStripes = 0x02000000;
constexpr DWORD kFileListControlStyleMask = 0x00FFFFFF;

constexpr int kFileListColumns = 16;

// The colour table of kFileListSetColors, allocated with the ShellAllocator:
// the three colours, then entries ended by one with an empty extension.
struct FileListColorEntry {
  WCHAR extension[16];  // lower case, without the dot
  DWORD color;
};
struct FileListColors {
  DWORD plainFile;  // files without an entry
  DWORD folder;
  DWORD zipArchive;
  FileListColorEntry entries[1];
};

class FileListView final {
 public:
  // The row's item, or null outside 0..count-1. The list keeps it.
  virtual ShellItem* GetItem(int index);
  // A list view (plus WS_CHILD and LVS_OWNERDATA) over rect or the
  // parent's client area, bound to this object; null on failure.
  virtual HWND Create(DWORD style, const RECT* rect, HWND parent, UINT id);
  // Binds to an existing list view: the window, or null.
  virtual HWND Attach(HWND window);
  // A column showing display-name kind; the result of LVM_INSERTCOLUMN.
  virtual LRESULT InsertColumn(int index, DWORD kind, const WCHAR* text, int format, int width);
  // Lists the folder's items (flags: EnumFlags | kBrowse*): the item count.
  virtual int Browse(ShellItem* folder, DWORD flags, DWORD sortKind, uintptr_t extra, uintptr_t userValue);
  // The list's notifications: TRUE when handled, *result the answer.
  virtual BOOL HandleNotify(WPARAM wParam, NMHDR* header, LRESULT* result);
  // Own non-zero: the control destroys the lists. 1, or 0 without window.
  virtual BOOL SetImageLists(HIMAGELIST small, HIMAGELIST normal, BOOL own);
  // Destroys the window, frees everything and deletes the object.
  virtual void Destroy();

  // The object bound to a list window, or null.
  static FileListView* FromWindow(HWND window);

  HWND Window() const { return m_list; }
  int Count() const { return m_items.count; }
  BOOL IsMarked(int index) const;

 private:
  friend int CreateFileListView(FileListView** list);
  FileListView();
  virtual ~FileListView();

  static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK QuickFindProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallList(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnQuickFindMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL OnKeyDown(WPARAM key);
  void ScrollSideways(WPARAM key);

  void ClearItems(BOOL free);
  BOOL AppendItem(ShellItem* item);
  void RemoveItem(int index);
  void SetCount(DWORD flags);
  void Sort(int kind, BOOL force, BOOL reselect, BOOL keepDirection);
  int Focused() const;
  void FocusRow(int index);
  void ClearSelection();

  // Notifications.
  LRESULT SendHeader(UINT code);
  // An NMLISTVIEW notice with code, row and value to the parent.
  void SendListNotice(UINT code, int row, LPARAM value);
  void QueueItemChanged(const NMLISTVIEW* record);

  // Items.
  void ResolveTypes(int first, int last);
  void ResolveType(ShellItem* item);
  int FindItem(int start, const NMLVFINDITEMW* find);
  int FindByName(const WCHAR* name, const ShellItem* except);
  void FillDisplayInfo(NMLVDISPINFOW* info);
  // Whether the row next to row (above or below) reads title too: two
  // files whose names differ only in their extensions.
  bool NeighbourReadsTheSame(int row, const WCHAR* title);
  LRESULT BeginLabelEdit(NMLVDISPINFOW* info);
  LRESULT EndLabelEdit(NMLVDISPINFOW* info);
  void ApplyRename(ShellItem* item, const WCHAR* name);
  int SlotOf(const ShellItem* item) const;

  // Marks.
  BOOL InMarkMode() const { return (m_extendedStyle & kFileListMarks) != 0; }
  void SetMarkMode(WPARAM how);
  void SetMark(int index, BOOL marked);
  void TakeCheckBoxChange(const NMLISTVIEW* change);
  int MarkCount() const;
  int NextMarked(int start, UINT flags) const;
  LRESULT SetItemStateMarked(int index, const LVITEMW* change);
  DWORD SetExtendedStyle(DWORD mask, DWORD style);

  // Quick find.
  void OpenQuickFind();
  void CloseQuickFind();
  void PlaceQuickFind();
  void QuickFindSearch(int direction);
  int SearchRows(const WCHAR* prefix, int start, int direction);
  void ShowFound(int row);

  // Painting.
  LRESULT CustomDraw(NMLVCUSTOMDRAW* draw);
  BOOL PaintsItself() const;
  COLORREF StripeColor();
  COLORREF NameColor(ShellItem* item);
  HFONT BoldFont();
  void DropBoldFont();
  void DropStripeBrush();

  HWND m_list = nullptr;
  HWND m_parent = nullptr;
  UINT m_id = 0;
  HINSTANCE m_instance = nullptr;
  ShellItem* m_folder = nullptr;  // absolute copy whose name holds the folder path
  DWORD m_pathLength = 0;
  DWORD m_appendAt = 0;           // where item names go to form full paths
  PtrArray m_items;
  NoticeQueue m_notices;          // item changes waiting for delivery
  DWORD m_extendedStyle = 0x30000000;
  BYTE m_columnKinds[kFileListColumns];
  BOOL m_ascending = TRUE;
  DWORD m_sortKind = 0;
  COLORREF m_stripeColor = CLR_DEFAULT;
  HBRUSH m_stripeBrush = nullptr;
  COLORREF m_stripeShade = 0;     // the colour of m_stripeBrush, worked out once
  HIMAGELIST m_smallImages = nullptr;
  FileListColors* m_colors = nullptr;
  HFONT m_boldFont = nullptr;
  BOOL m_editingLabel = FALSE;
  LRESULT m_dlgCode = 0;
  HWND m_quickFind = nullptr;
  BOOL m_quickFindActive = FALSE;
  WNDPROC m_editProc = nullptr;
};

// A new list object into *list (null when it cannot be made). 0.
int CreateFileListView(FileListView** list);
