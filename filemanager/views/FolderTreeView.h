// The library's folder tree: a tree view whose nodes carry ShellItems,
// filled only when a node opens; whether a node gets a button is asked of
// the item when the node is drawn, and remembered when that test was slow.
// The parent forwards the tree's WM_NOTIFY to HandleNotify. UI thread only.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "filemanager/items/ItemEnumerator.h"
#include "filemanager/views/NoticeQueue.h"

struct ShellItem;
struct TypeFilterEntry;

// Messages of the tree window.
constexpr UINT kTreeSetTypeIcons = 0x7FC8;  // lParam: type/icon table (kept by the caller)
constexpr UINT kTreeNodeOfPath = 0x7FC9;    // LOWORD(wParam) kind, lParam path: the node, nothing opened
constexpr UINT kTreeAddRoot = 0x7FCA;       // wParam: item (taken over)
constexpr UINT kTreeSelectPath = 0x7FCB;    // LOWORD(wParam) kind, lParam path: opens the way, selects
constexpr UINT kTreeGetPath = 0x7FCC;       // wParam node, lParam buffer of MAX_PATH: 1 or 0
constexpr UINT kTreeReload = 0x7FCE;        // lParam: node, or 0 for every open root
constexpr UINT kTreeDeliverNotices = 0x7FCF;  // the tree's own, posted to itself

// Notifications to the parent.
constexpr UINT kTreeSelectionChanged = static_cast<UINT>(-502);  // a copy of the NMTREEVIEWW
constexpr UINT kTreeGotFocus = static_cast<UINT>(-504);
constexpr UINT kTreeLostFocus = static_cast<UINT>(-505);

// Populate flags.
constexpr DWORD kPopulateSelect = 1;
constexpr DWORD kPopulateExpand = 2;
// The root shows an expand button only when it holds a folder, as other
// nodes do (a root that holds only files, such as the Recycle Bin).
constexpr DWORD kPopulateTestChildren = 4;

// The tree style bit that shows buttons on every node without testing.
constexpr DWORD kTreeNoChildTests = 0x8000;

// One record of the type/icon table (same layout as a type filter, the tag
// being the icon); a null icon ends the table.
struct TreeTypeIcon {
  HICON icon;
  WORD imageIndex;  // written by the tree
  WCHAR extension[13];
};

class FolderTreeView final {
 public:
  virtual HWND Create(DWORD style, const RECT* rect, HWND parent, UINT id);
  virtual HWND Attach(HWND window);
  // Archives listed as folders (show) or not; disableZip also switches the
  // library's archive support off for the process.
  virtual void SetShowFiles(BOOL show, BOOL disableZip);
  virtual BOOL HandleNotify(WPARAM id, NMHDR* header, LRESULT* result);
  // Destroys the window (which frees every node's item) and the object.
  virtual void Destroy();
  // Adds root (taken over) after the other roots: its node, or 0.
  virtual HTREEITEM Populate(ShellItem* root, DWORD flags);
  // New enumeration flags reload every open root.
  virtual void SetEnumFlags(DWORD flags);

  static FolderTreeView* FromWindow(HWND window);
  HWND Window() const { return m_tree; }
  DWORD EnumFlags() const { return m_enumFlags; }

 private:
  friend int CreateFolderTreeView(FolderTreeView** tree);
  FolderTreeView() : m_notices(kTreeDeliverNotices) {}
  virtual ~FolderTreeView() = default;

  static LRESULT CALLBACK TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallTree(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT SendHeader(UINT code);

  HTREEITEM InsertNode(ShellItem* item, HTREEITEM parent, BOOL sorted, int children);
  static void NodeImages(ShellItem* item, int* image, int* selected);
  ShellItem* ItemOf(HTREEITEM node) const;
  HTREEITEM FirstChild(HTREEITEM node) const;
  HTREEITEM NextSibling(HTREEITEM node) const;
  UINT NodeState(HTREEITEM node) const;
  void SetChildren(HTREEITEM node, int children);
  void DeleteNode(HTREEITEM node);
  void ReleaseItems(HTREEITEM node);
  BOOL BuildTypeFilter(TypeFilterEntry* filter, int capacity) const;
  ItemEnumerator* Enumerate(ShellItem* folder, TypeFilterEntry* filter);
  void FillChildren(HTREEITEM node, BOOL firstExpansion);
  int ChildValue() const;
  int TestChildren(ShellItem* item);
  BOOL HasChildrenNow(ShellItem* item);
  ShellItem* AbsoluteSubstitute(ShellItem* item);
  HTREEITEM ChildNamed(HTREEITEM node, const WCHAR* name, size_t length);
  HTREEITEM FindPath(DWORD kind, const WCHAR* path, BOOL expand);
  void Reload(HTREEITEM node);
  void UpdateImages(HTREEITEM node);
  void MakeImageList(const ShellItem* root);
  void AddTypeIcons();
  void QueueSelectionNotice(const NMTREEVIEWW* record);

  HWND m_tree = nullptr;
  HWND m_parent = nullptr;
  UINT m_id = 0;
  HINSTANCE m_instance = nullptr;
  HIMAGELIST m_images = nullptr;
  BYTE m_imageBase = 0;
  DWORD m_enumFlags = 0xFFFD;
  TreeTypeIcon* m_typeIcons = nullptr;
  BOOL m_typeIconsAdded = FALSE;
  WCHAR m_text[2048];
  // The child test's cache: the last tested item's parent and its
  // absolute copy with the path's end.
  const ShellItem* m_cachedParent = nullptr;
  ShellItem* m_cachedCopy = nullptr;
  DWORD m_cachedAppendAt = 0;
  BOOL m_destroying = FALSE;
  BOOL m_noTests = FALSE;
  DWORD m_fillStart = 0;
  NoticeQueue m_notices;  // selection changes waiting for delivery
};

// A new tree object into *tree (null when it cannot be made). 0.
int CreateFolderTreeView(FolderTreeView** tree);
