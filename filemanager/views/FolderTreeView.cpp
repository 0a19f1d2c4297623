/*
 * Drives a subclassed tree view whose nodes each carry a ShellItem in their lParam, owned by the
 * tree once the node is inserted. Roots come in through Populate; deeper levels are enumerated by
 * FillChildren when the control announces a first expansion or a reload is asked for. Expand
 * buttons are mostly left to a callback, which HandleNotify answers through TestChildren, so the
 * parent window must forward the tree's WM_NOTIFY for filling and buttons to work. Items are freed
 * together with their nodes, and WM_DESTROY frees what remains while the nodes can still be
 * walked.
 */
#include "filemanager/views/FolderTreeView.h"

#include "filemanager/items/ItemPatterns.h"
#include "filemanager/items/ShellAllocator.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/views/ViewWindow.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/items/ZipFolderSupport.h"
#include "foundation/PtrArray.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Counted in characters; it is passed as the capacity of m_text and also limits the paths built by
// AbsoluteSubstitute.
constexpr DWORD kMaxPath = 2048;
// A child test this slow is remembered in the item.
constexpr DWORD kSlowTestMs = 201;
// A fill running this long stops testing and shows buttons everywhere.
constexpr DWORD kFillTestBudgetMs = 8000;
// These two bits of an item's flags hold a remembered answer of TestChildren; with neither set the
// test runs again on each request.
constexpr WORD kHasChildrenCached = 0x4000;
constexpr WORD kNoChildrenCached = 0x2000;
constexpr WORD kItemKindMask = 0x0FF0;
// Filter arrays are declared one larger, 256 entries, so that a full table still has room for its
// zeroed end entry.
constexpr int kMaxTypeIcons = 255;

// The control's own window procedure, shared by every tree object; TreeProc and CallTree pass
// messages on to it.
WNDPROC s_treeProc = nullptr;

// An asked kind of 0 accepts any root, and kItemKindOther also accepts file-system roots;
// otherwise the kinds must be equal.
bool KindMatches(DWORD asked, const ShellItem* root) {
  const DWORD kind = root->flags & kItemKindMask;
  return asked == 0 || asked == kind || (asked == kItemKindOther && kind == kItemKindFileSystem);
}

}  // namespace

// Only a null argument gives -1. When memory runs out the result is still 0 and *tree is null, so
// callers have to test the pointer as well.
int CreateFolderTreeView(FolderTreeView** tree) {
  if (!tree)
    return -1;
  *tree = new (std::nothrow) FolderTreeView;
  return 0;
}

FolderTreeView* FolderTreeView::FromWindow(HWND window) {
  return static_cast<FolderTreeView*>(ViewObjectOf(window, TreeProc));
}

HWND FolderTreeView::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  HWND window = CreateViewControl(WC_TREEVIEWW, style, rect, parent, id, m_instance);
  // A control that could not be bound is destroyed again, so the caller gets either a working tree
  // or null.
  if (window && !Attach(window)) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

HWND FolderTreeView::Attach(HWND window) {
  if (!SubclassView(window, TreeProc, &s_treeProc, this))
    return nullptr;
  // TreeProc hands messages to OnMessage only when m_tree equals the window, so the object starts
  // taking part from this assignment on.
  m_tree = window;
  m_parent = GetParent(window);
  m_id = static_cast<UINT>(GetDlgCtrlID(window));
  return window;
}

// Changes only the zip-as-folders bit for later enumerations; nodes already filled stay as they
// are until a reload. disableZip counts only when show is false.
void FolderTreeView::SetShowFiles(BOOL show, BOOL disableZip) {
  if (show) {
    m_enumFlags |= kEnumZipAsFolders;
    return;
  }
  m_enumFlags &= ~kEnumZipAsFolders;
  if (disableZip) {
    if (ZipFolderSupport* zip = GetZipFolderSupport())
      zip->Disable();
  }
}

// A real change refills the roots at once through Reload; passing the current flags again costs
// nothing.
void FolderTreeView::SetEnumFlags(DWORD flags) {
  if (flags == m_enumFlags)
    return;
  m_enumFlags = flags;
  Reload(nullptr);
}

void FolderTreeView::Destroy() {
  // The window goes first because its WM_DESTROY handling still uses this object to free the items
  // and clear m_tree; the object itself must be deleted last.
  if (m_tree && IsWindow(m_tree))
    DestroyWindow(m_tree);
  m_tree = nullptr;
  FreeShellItem(m_cachedCopy);
  m_cachedCopy = nullptr;
  if (m_images)
    ImageList_Destroy(m_images);
  delete this;
}

// ---- Nodes ----

ShellItem* FolderTreeView::ItemOf(HTREEITEM node) const {
  TVITEMW item = {};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = node;
  // A null node, a failed query and a node whose lParam was cleared by ReleaseItems all yield
  // null, so callers must check before using the item.
  if (!node || !SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
    return nullptr;
  return reinterpret_cast<ShellItem*>(item.lParam);
}

UINT FolderTreeView::NodeState(HTREEITEM node) const {
  // The zeroed structure makes a failed query read as state 0, that is collapsed, never expanded
  // and not selected.
  TVITEMW item = {};
  item.mask = TVIF_STATE | TVIF_HANDLE;
  item.hItem = node;
  item.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_SELECTED;
  SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.state;
}

HTREEITEM FolderTreeView::FirstChild(HTREEITEM node) const {
  // A null node asks for the first root, which lets the same sibling walk serve both the roots and
  // the children of a node.
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(m_tree, TVM_GETNEXTITEM, node ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(node)));
}

HTREEITEM FolderTreeView::NextSibling(HTREEITEM node) const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(node)));
}

void FolderTreeView::SetChildren(HTREEITEM node, int children) {
  TVITEMW item = {};
  item.mask = TVIF_CHILDREN | TVIF_HANDLE;
  item.hItem = node;
  // 0 hides the button, 1 shows it, and I_CHILDRENCALLBACK makes the control ask through
  // TVN_GETDISPINFO when it needs to know.
  item.cChildren = children;
  SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Frees the items of node and every node below it, then deletes the
// nodes: items never depend on the parent forwarding the deletions.
void FolderTreeView::DeleteNode(HTREEITEM node) {
  // This also zeroes the lParams, so the TVN_DELETEITEM notices that follow carry no item and
  // HandleNotify cannot free one a second time.
  ReleaseItems(node);
  SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node));
}

// Works depth first, so the items below a node are freed before the item they may name as their
// parent. The nodes themselves stay in the tree.
void FolderTreeView::ReleaseItems(HTREEITEM node) {
  for (HTREEITEM child = FirstChild(node); child; child = NextSibling(child))
    ReleaseItems(child);
  ShellItem* item = ItemOf(node);
  if (!item)
    return;
  // AbsoluteSubstitute recognises a cached parent by its address alone; a later item allocated at
  // the same address would otherwise be given the old path.
  if (item == m_cachedParent)
    m_cachedParent = nullptr;
  // The zeroed lParam is stored before the item is freed, so the node never points at freed
  // memory.
  TVITEMW change = {};
  change.mask = TVIF_PARAM | TVIF_HANDLE;
  change.hItem = node;
  SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
  FreeShellItem(item);
}

// The item's closed and open images; -1 for one the handler has not.
void FolderTreeView::NodeImages(ShellItem* item, int* image, int* selected) {
  *image = -1;
  *selected = -1;
  if (item->folder->GetIconIndex(item, kIconLibrary, image) != 0)
    *image = -1;
  if (item->folder->GetIconIndex(item, kIconLibraryOpen, selected) != 0)
    *selected = -1;
}

// With tests switched off each node simply gets a button; otherwise the answer is put off until
// the control asks for it. FillChildren sets m_noTests, and the value holds until the next fill.
int FolderTreeView::ChildValue() const {
  return m_noTests ? 1 : I_CHILDRENCALLBACK;
}

// On success the node owns the item and the item's viewWord holds the node handle. On null the
// caller still owns the item and has to free it. Overwrites m_text, which ChildNamed uses too.
HTREEITEM FolderTreeView::InsertNode(ShellItem* item, HTREEITEM parent, BOOL sorted, int children) {
  item->folder->GetDisplayNameOf(item, kDisplayName, m_text, kMaxPath);
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = sorted ? TVI_SORT : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
  insert.item.pszText = m_text;
  NodeImages(item, &insert.item.iImage, &insert.item.iSelectedImage);
  insert.item.cChildren = children;
  insert.item.lParam = reinterpret_cast<LPARAM>(item);
  HTREEITEM node = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (node)
    item->viewWord = reinterpret_cast<uintptr_t>(node);
  return node;
}

// ---- Roots and images ----

void FolderTreeView::MakeImageList(const ShellItem* root) {
  if (m_images)
    return;
  if (root->flags & kItemKindFileSystem)
    m_images = GetShellImageList();
  // Reached with no list both for roots of other kinds and when the shell's list could not be had;
  // an empty list of small-icon size then takes its place.
  if (!m_images) {
    const int size = GetSystemMetrics(SM_CXSMICON);
    m_images = ImageList_Create(size, size, ILC_MASK | ILC_COLOR16, 0, 10);
  }
  SendMessageW(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images));
  SendMessageW(m_tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(m_images));
}

// Needs both the icon table and the image list, which may arrive in either order;
// kTreeSetTypeIcons and Populate each call it, and whichever completes the pair does the work,
// once per table.
void FolderTreeView::AddTypeIcons() {
  if (!m_typeIcons || m_typeIconsAdded || !m_images)
    return;
  m_typeIconsAdded = TRUE;
  for (TreeTypeIcon* record = m_typeIcons; record->icon; ++record) {
    record->imageIndex = static_cast<WORD>(ImageList_AddIcon(m_images, record->icon));
    // Extensions are lowered in place, so the caller's table must be writable. A null icon ends
    // the table.
    for (WCHAR* c = record->extension; *c; ++c)
      *c = static_cast<WCHAR>(towlower(*c));
  }
}

HTREEITEM FolderTreeView::Populate(ShellItem* root, DWORD flags) {
  if (!m_tree || !root)
    return nullptr;
  // The image list, the image base and the type icons are set up before InsertNode, which asks the
  // item's handler for its image indexes.
  MakeImageList(root);
  root->imageBase = m_imageBase;
  AddTypeIcons();
  // Without kPopulateTestChildren the root shows a button untested; expanding it then finds out
  // whether there is anything inside.
  HTREEITEM node = InsertNode(root, TVI_ROOT, FALSE, (flags & kPopulateTestChildren) ? ChildValue() : 1);
  if (!node) {
    FreeShellItem(root);
    return nullptr;
  }
  if (flags & kPopulateExpand)
    SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
  if (flags & kPopulateSelect)
    SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
  return node;
}

// ---- Filling ----

// The type/icon table as the enumerator's type filter, whose records have
// room for a 32-bit tag only: the image index travels in the icon field.
BOOL FolderTreeView::BuildTypeFilter(TypeFilterEntry* filter, int capacity) const {
  int count = 0;
  // Stops one short of capacity to leave room for the zeroed end entry: with 256 entries at most
  // 255 records are copied, and further ones are left out.
  for (const TreeTypeIcon* record = m_typeIcons; record && record->icon && count < capacity - 1; ++record, ++count) {
    filter[count] = TypeFilterEntry{};
    filter[count].tag = 1;
    filter[count].icon = record->imageIndex;
    std::memcpy(filter[count].extension, record->extension, sizeof(filter[count].extension));
  }
  filter[count] = TypeFilterEntry{};
  return m_typeIcons != nullptr;
}

// The filter is filled only when a type/icon table is set, and its address goes to the enumerator,
// so callers keep the array alive until they release it. The result of EnumObjects is not looked
// at; a null enumerator is the sign of failure.
ItemEnumerator* FolderTreeView::Enumerate(ShellItem* folder, TypeFilterEntry* filter) {
  DWORD flags = m_enumFlags;
  if (m_typeIcons) {
    BuildTypeFilter(filter, kMaxTypeIcons + 1);
    flags |= kEnumTypeFilter;
  }
  ItemEnumerator* enumerator = nullptr;
  folder->folder->EnumObjects(folder, flags, &enumerator, m_typeIcons ? reinterpret_cast<uintptr_t>(filter) : 0, 0);
  return enumerator;
}

// Brings a node's children in line with its folder: enumerates the folder, pairs the results with
// existing nodes by name ignoring case, deletes nodes without a partner and inserts the rest. With
// nodes "docs" and "Old" and a folder holding "Docs" and "Music", "docs" stays, "Old" goes and
// "Music" is added. When no enumerator can be had, nothing is found, so the existing children are
// removed and the button disappears.
void FolderTreeView::FillChildren(HTREEITEM node, BOOL firstExpansion) {
  ShellItem* folder = ItemOf(node);
  if (!folder)
    return;
  // Whatever is still in the array at the end is freed with it, so an item handed to a node must
  // have its slot set to null.
  PtrArray found(FreeItemElement);
  TypeFilterEntry filter[kMaxTypeIcons + 1];
  if (ItemEnumerator* enumerator = Enumerate(folder, filter)) {
    ShellItem* item = nullptr;
    while (enumerator->Next(1, &item, nullptr) == 0) {
      if (item && !found.AppendKeeping(item))
        FreeShellItem(item);
    }
    enumerator->Release();
  }
  // The clock starts after the enumeration, so the time budget covers the work on the nodes and
  // not the reading of the folder.
  m_fillStart = GetTickCount();
  m_noTests = (GetWindowLongW(m_tree, GWL_STYLE) & kTreeNoChildTests) != 0;

  // Nodes already there keep their items (and so their states); their
  // new twins are dropped.
  HTREEITEM child = FirstChild(node);
  while (child) {
    // Fetched before the child may be deleted, since a deleted node has no sibling to ask for.
    HTREEITEM next = NextSibling(child);
    ShellItem* kept = ItemOf(child);
    int match = -1;
    // Slots already paired are null and skipped, so two nodes of the same name cannot claim the
    // same result. A node without an item finds no match and is deleted.
    for (int i = 0; kept && i < found.count && match < 0; ++i) {
      if (found.items[i] && _wcsicmp(static_cast<ShellItem*>(found.items[i])->name, kept->name) == 0)
        match = i;
    }
    if (match < 0) {
      DeleteNode(child);
    } else {
      FreeShellItem(static_cast<ShellItem*>(found.items[match]));
      found.items[match] = nullptr;
      // An open or selected child is refilled right away, because its contents may be on view; a
      // closed one only has its button decided anew.
      if (NodeState(child) & (TVIS_EXPANDED | TVIS_SELECTED)) {
        FillChildren(child, FALSE);
      } else {
        kept->flags &= ~kItemTreeChildTest;
        SetChildren(child, ChildValue());
      }
    }
    child = next;
  }

  // A reload of a node that is neither open nor selected adds no nodes; the new items are freed
  // with the array and serve only to decide the button.
  const BOOL insert = firstExpansion || (NodeState(node) & (TVIS_EXPANDED | TVIS_SELECTED));
  for (int i = 0; i < found.count; ++i) {
    ShellItem* item = static_cast<ShellItem*>(found.items[i]);
    if (!item)
      continue;
    // The unsigned difference stays right when the tick counter wraps. Past 8000 ms the remaining
    // nodes get a button untested.
    if (!m_noTests && GetTickCount() - m_fillStart > kFillTestBudgetMs)
      m_noTests = TRUE;
    if (insert && InsertNode(item, node, TRUE, ChildValue()))
      found.items[i] = nullptr;
  }
  folder->flags &= ~kItemTreeChildTest;
  // The count includes the slots set to null above, so children that were kept or just inserted
  // still give the node its button.
  SetChildren(node, found.count > 0 ? 1 : 0);
}

// ---- Child test ----

// An absolute stand-in for item: the cached copy of its parent's path with
// the item's name after it, so siblings reuse one path.
ShellItem* FolderTreeView::AbsoluteSubstitute(ShellItem* item) {
  // An item that is already absolute is returned itself. Any other result is the view's shared
  // copy: callers must not free it, and the next call may overwrite or replace it.
  if (item->flags & kItemAbsolute)
    return item;
  const ShellItem* parent = item->parent;
  if (!parent)
    return nullptr;
  // The copy takes over each item's flags further down, so after an item of another kind than its
  // parent this comparison fails and the path is built afresh for the next sibling.
  if (parent != m_cachedParent || !m_cachedCopy ||
      (m_cachedCopy->flags & kItemKindMask) != (parent->flags & kItemKindMask)) {
    FreeShellItem(m_cachedCopy);
    m_cachedCopy = nullptr;
    m_cachedParent = nullptr;
    // When the item's kind differs from its parent's, the item's own handler makes the absolute
    // parent, so that the copy suits the item that will be written into it.
    ShellFolder* handler = (parent->flags & kItemKindMask) == (item->flags & kItemKindMask) ? parent->folder : item->folder;
    if (handler->MakeAbsoluteItem(parent, &m_cachedCopy) != 0 || !m_cachedCopy)
      return nullptr;
    m_cachedAppendAt = static_cast<DWORD>(wcslen(m_cachedCopy->name));
    if (m_cachedAppendAt >= kMaxPath)
      return nullptr;
    // Set only once the copy is usable; after each failure above it is null, and the next call
    // starts over.
    m_cachedParent = parent;
    // A separator is added only where it is lacking: "C:\Data" has 7 characters and names go to
    // offset 8, while "C:\" already ends in one and names go to offset 3.
    if (m_cachedAppendAt == 0 || m_cachedCopy->name[m_cachedAppendAt - 1] != u'\\')
      m_cachedCopy->name[m_cachedAppendAt++] = u'\\';
  }
  const size_t nameLength = wcslen(item->name);
  if (m_cachedAppendAt + nameLength > kMaxPath)
    return nullptr;
  // The terminator is copied too, which cuts off the rest of a longer name left by the previous
  // sibling.
  std::memcpy(m_cachedCopy->name + m_cachedAppendAt, item->name, (nameLength + 1) * sizeof(WCHAR));
  m_cachedCopy->attributes = item->attributes;
  m_cachedCopy->flags = static_cast<WORD>(item->flags | kItemAbsolute);
  m_cachedCopy->nameOffset = m_cachedAppendAt;
  // Searching from the appended name keeps dots in folder names out. For "C:\Data\x.zip" the
  // offset is 9, that of the dot itself; 0 means no extension.
  const WCHAR* dot = wcsrchr(m_cachedCopy->name + m_cachedAppendAt, u'.');
  m_cachedCopy->extensionOffset = dot ? static_cast<DWORD>(dot - m_cachedCopy->name) : 0;
  return m_cachedCopy;
}

BOOL FolderTreeView::HasChildrenNow(ShellItem* item) {
  ShellItem* substitute = AbsoluteSubstitute(item);
  if (!substitute)
    return FALSE;
  // With a type table set, files of the listed types count as children too, so the folder is
  // enumerated with the same filter as a fill and one item is enough for a yes.
  if (m_typeIcons) {
    TypeFilterEntry filter[kMaxTypeIcons + 1];
    ItemEnumerator* enumerator = Enumerate(substitute, filter);
    if (!enumerator)
      return FALSE;
    ShellItem* first = nullptr;
    BOOL any = enumerator->Next(1, &first, nullptr) == 0;
    FreeShellItem(first);
    enumerator->Release();
    return any;
  }
  // Serves as both question and answer; a handler that leaves it untouched counts as having
  // subfolders.
  DWORD capabilities = kHasSubfolders;
  substitute->folder->GetAttributesOf(1, &substitute, &capabilities);
  return (capabilities & kHasSubfolders) != 0;
}

// Answers the control's button callback. Only slow answers are kept in the item: one that took 350
// ms is reused, one that took 5 ms is worked out again next time and so follows changes in the
// folder.
int FolderTreeView::TestChildren(ShellItem* item) {
  if (item->flags & kHasChildrenCached)
    return 1;
  if (item->flags & kNoChildrenCached)
    return 0;
  const DWORD start = GetTickCount();
  const BOOL has = HasChildrenNow(item);
  if (GetTickCount() - start >= kSlowTestMs)
    item->flags |= has ? kHasChildrenCached : kNoChildrenCached;
  return has ? 1 : 0;
}

// ---- Paths ----

HTREEITEM FolderTreeView::ChildNamed(HTREEITEM node, const WCHAR* name, size_t length) {
  // Compares the text shown in the tree, not the item's name. The name is a piece of a longer path
  // without a terminator, so lengths must agree first: "Data" taken from "Data\Music" matches
  // "data" but not "Database".
  for (HTREEITEM child = FirstChild(node); child; child = NextSibling(child)) {
    TVITEMW item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = child;
    item.pszText = m_text;
    item.cchTextMax = kMaxPath;
    if (SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && wcslen(m_text) == length &&
        _wcsnicmp(m_text, name, length) == 0)
      return child;
  }
  return nullptr;
}

// Tries each root of the asked kind whose name begins the path, then goes down one path segment at
// a time. For root "C:\" and "C:\Data\Music" it looks for "Data" and then "Music" below it. Case
// is ignored and extra or trailing backslashes are skipped. When a segment has no node, the next
// root is tried.
HTREEITEM FolderTreeView::FindPath(DWORD kind, const WCHAR* path, BOOL expand) {
  if (!path)
    return nullptr;
  for (HTREEITEM root = FirstChild(nullptr); root; root = NextSibling(root)) {
    ShellItem* item = ItemOf(root);
    if (!item || !KindMatches(kind, item))
      continue;
    const size_t prefix = wcslen(item->name);
    if (_wcsnicmp(item->name, path, prefix) != 0)
      continue;
    HTREEITEM node = root;
    const WCHAR* rest = path + prefix;
    while (node && *rest) {
      while (*rest == u'\\')
        ++rest;
      if (!*rest)
        break;
      const WCHAR* end = wcschr(rest, u'\\');
      const size_t length = end ? static_cast<size_t>(end - rest) : wcslen(rest);
      // Expanding sends TVN_ITEMEXPANDING before it returns, so a node not yet loaded is filled,
      // provided the parent forwards the notice, by the time ChildNamed looks. Without expand,
      // only nodes already in the tree are searched.
      if (!(NodeState(node) & TVIS_EXPANDED)) {
        if (expand)
          SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
        else if (!FirstChild(node))
          return nullptr;
      }
      node = ChildNamed(node, rest, length);
      rest += length;
    }
    if (node)
      return node;
  }
  return nullptr;
}

void FolderTreeView::UpdateImages(HTREEITEM node) {
  ShellItem* item = ItemOf(node);
  if (!item)
    return;
  TVITEMW change = {};
  change.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  change.hItem = node;
  NodeImages(item, &change.iImage, &change.iSelectedImage);
  SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

void FolderTreeView::Reload(HTREEITEM node) {
  if (!m_tree)
    return;
  HCURSOR previous = ShowWaitCursor();
  if (node) {
    FillChildren(node, FALSE);
    UpdateImages(node);
  } else {
    // Roots never opened or selected are passed over, as their first expansion will fill them.
    // Filling changes only nodes below a root, so the sibling walk stays valid.
    for (HTREEITEM root = FirstChild(nullptr); root; root = NextSibling(root)) {
      if (NodeState(root) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_SELECTED))
        FillChildren(root, FALSE);
    }
  }
  SetCursor(previous);
}

// ---- Notifications ----

void FolderTreeView::QueueSelectionNotice(const NMTREEVIEWW* record) {
  // The notice waits in the queue until kTreeDeliverNotices passes it to the parent, so the parent
  // does not react in the middle of the control's own selection change.
  m_notices.Queue(m_tree, &record->hdr, sizeof(*record), kTreeSelectionChanged);
}

// Refuses notices from other windows, and all of them once WM_DESTROY has cleared m_tree. The zero
// result lets an expansion go ahead.
BOOL FolderTreeView::HandleNotify(WPARAM, NMHDR* header, LRESULT* result) {
  if (!header || !result || !m_tree || header->hwndFrom != m_tree)
    return FALSE;
  *result = 0;
  switch (header->code) {
    case TVN_ITEMEXPANDINGW: {
      const NMTREEVIEWW* record = reinterpret_cast<NMTREEVIEWW*>(header);
      const HTREEITEM node = record->itemNew.hItem;
      // TVIS_EXPANDEDONCE marks a node that was filled before, so opening it again shows the
      // existing children; later changes come in through Reload.
      if (!m_destroying && (record->action & TVE_ACTIONMASK) != TVE_COLLAPSE &&
          !(NodeState(node) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE))) {
        HCURSOR previous = ShowWaitCursor();
        FillChildren(node, TRUE);
        SetCursor(previous);
      }
      return TRUE;
    }
    case TVN_GETDISPINFOW: {
      NMTVDISPINFOW* info = reinterpret_cast<NMTVDISPINFOW*>(header);
      ShellItem* item = reinterpret_cast<ShellItem*>(info->item.lParam);
      if (!item)
        item = ItemOf(info->item.hItem);
      if ((info->item.mask & TVIF_CHILDREN) && item)
        info->item.cChildren = TestChildren(item);
      return TRUE;
    }
    case TVN_DELETEITEMW: {
      // Null for nodes removed through DeleteNode or during WM_DESTROY. An item is still here when
      // the node was deleted by a message sent straight to the control.
      ShellItem* item = reinterpret_cast<ShellItem*>(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
      if (item == m_cachedParent)
        m_cachedParent = nullptr;
      FreeShellItem(item);
      return TRUE;
    }
    case TVN_SELCHANGEDW:
      if (!m_destroying)
        QueueSelectionNotice(reinterpret_cast<NMTREEVIEWW*>(header));
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The window ----

LRESULT FolderTreeView::CallTree(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(s_treeProc, m_tree, message, wParam, lParam);
}

LRESULT CALLBACK FolderTreeView::TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FolderTreeView* self = reinterpret_cast<FolderTreeView*>(GetWindowLongW(window, GWL_USERDATA));
  // Applies before the binding is complete and again after WM_DESTROY has cleared the user data,
  // so late messages still reach the control.
  if (!self || self->m_tree != window)
    return CallWindowProcW(s_treeProc, window, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT FolderTreeView::SendHeader(UINT code) {
  return SendViewNotice(m_parent, m_tree, m_id, code);
}

LRESULT FolderTreeView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kTreeSetTypeIcons:
      // The pointer is kept and read at each enumeration, so the table must live as long as it is
      // set here.
      m_typeIcons = reinterpret_cast<TreeTypeIcon*>(lParam);
      m_typeIconsAdded = FALSE;
      AddTypeIcons();
      return 0;
    case kTreeNodeOfPath:
      return reinterpret_cast<LRESULT>(FindPath(LOWORD(wParam), reinterpret_cast<const WCHAR*>(lParam), FALSE));
    case kTreeAddRoot:
      return reinterpret_cast<LRESULT>(Populate(reinterpret_cast<ShellItem*>(wParam), 0));
    case kTreeSelectPath: {
      HTREEITEM node = FindPath(LOWORD(wParam), reinterpret_cast<const WCHAR*>(lParam), TRUE);
      if (node) {
        // Bringing the node into view can scroll the tree sideways, so it is moved back to the
        // left edge before the selection is made.
        SendMessageW(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node));
        SendMessageW(m_tree, WM_HSCROLL, SB_TOP, 0);
        SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
      }
      return reinterpret_cast<LRESULT>(node);
    }
    case kTreeGetPath: {
      ShellItem* item = ItemOf(reinterpret_cast<HTREEITEM>(wParam));
      WCHAR* buffer = reinterpret_cast<WCHAR*>(lParam);
      if (!item || !buffer)
        return 0;
      // The caller's buffer must hold MAX_PATH characters, less than the view's own text buffer.
      item->folder->GetDisplayNameOf(item, kDisplayFullPath, buffer, MAX_PATH);
      return 1;
    }
    case kTreeReload:
      Reload(reinterpret_cast<HTREEITEM>(lParam));
      return 0;
    case kTreeDeliverNotices:
      m_notices.Deliver(m_parent);
      return 0;
    case WM_SETFOCUS:
      SendHeader(kTreeGotFocus);
      break;
    case WM_KILLFOCUS:
      SendHeader(kTreeLostFocus);
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The parent sees keys before the control does and may destroy the window in response;
      // m_tree is then null and there is no control left to pass the key to.
      if (m_parent)
        SendMessageW(m_parent, message, wParam, lParam);
      if (!m_tree)
        return 0;
      break;
    case WM_CHAR:
      // Swallowed so that the control does not start its own search by typed letters.
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from taking Tab, Enter and Escape for itself; they arrive here as key
      // messages and so reach the parent.
      return DLGC_WANTALLKEYS;
    case WM_DESTROY: {
      // Set first, so that notices sent during the teardown neither fill nodes nor queue selection
      // changes.
      m_destroying = TRUE;
      SendMessageW(m_tree, WM_SETREDRAW, FALSE, 0);
      // Must run before the nodes are deleted, since the items can be reached only through them.
      for (HTREEITEM root = FirstChild(nullptr); root; root = NextSibling(root))
        ReleaseItems(root);
      CallTree(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      m_notices.Drop();
      // The handle is saved because m_tree is cleared before the control's own procedure runs, and
      // CallTree would then have no window to name.
      HWND window = m_tree;
      SetWindowLongW(window, GWL_USERDATA, 0);
      m_tree = nullptr;
      return CallWindowProcW(s_treeProc, window, message, wParam, lParam);
    }
    default:
      break;
  }
  return CallTree(message, wParam, lParam);
}
