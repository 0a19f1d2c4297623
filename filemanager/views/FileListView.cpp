/*
 * Runs a list view whose rows live in an array of shell items, while the control knows only their
 * number. Browse fills the array and Sort reorders it; the control then asks for texts, images and
 * states through notifications that must be passed to HandleNotify. Messages to the list reach
 * OnMessage first, by way of ListProc, so that in mark mode selection requests work on bits in the
 * items' view words; CallList goes round this to the control itself. Attach comes before the other
 * work, and Destroy ends the object.
 */
#include "filemanager/views/FileListView.h"

#include "filemanager/operations/ActionFailed.h"
#include "filemanager/items/IconProvider.h"
#include "filemanager/items/ShellAllocator.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/system/SystemUtilities.h"
#include "filemanager/views/ViewWindow.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// The item's view word in this list.
constexpr uintptr_t kMarked = 0x01000000;
// Tells a cached colour from none: without this flag a cached black, whose bits are all 0, would
// look like an empty cache.
constexpr uintptr_t kColorCached = 0x02000000;
constexpr uintptr_t kColorBits = 0x00FFFFFF;

// RGB leaves the top byte 0, so no real colour can equal this value.
constexpr COLORREF kDerivedStripe = static_cast<COLORREF>(-1);
constexpr DWORD kMaxFolderPath = 2048;
constexpr int kQuickFindChars = 63;
constexpr int kItemGrowStep = 50;
// Sent on to the parent unchanged (the skin's list element asks it).
constexpr UINT kParentQuery = 0x8101;
// Posted to the list itself: deliver the queued item-change notices.
constexpr UINT kDeliverNotices = static_cast<UINT>(-215);
// Window versions from 5 on let selected rows ask for a post-paint.
constexpr int kBoldWeight = 700;

// The control's own window procedure, shared by the lists; whatever is not answered here goes on
// to it.
WNDPROC s_listProc = nullptr;

bool IsVirtualItem(const ShellItem* item) {
  return (item->attributes & kItemVirtual) != 0;
}

bool IsFolder(const ShellItem* item) {
  return (item->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The stripe: the button face brightened so that its largest channel
// reaches 255, by a factor between 1.15 and 1.3.
COLORREF DeriveStripe(COLORREF face) {
  // The floor of 1 keeps a black face from dividing by zero.
  int largest = std::max({GetRValue(face), GetGValue(face), GetBValue(face), static_cast<BYTE>(1)});
  // A largest channel of 192 asks for 1.328, is held to 1.3 and becomes 249; one of 240 asks for
  // 1.06, is raised to 1.15 and ends at the cap of 255.
  double factor = std::min(1.3, std::max(1.15, 255.0 / largest));
  auto scale = [factor](int channel) { return static_cast<BYTE>(std::min(255, static_cast<int>(channel * factor))); };
  return RGB(scale(GetRValue(face)), scale(GetGValue(face)), scale(GetBValue(face)));
}

// Compares rows for sorting: the handler of the first row decides; a
// descending sort negates its answer, so ".." and the folders stay first.
struct RowOrder {
  ShellFolder* handler;
  DWORD key;
  bool descending;
  // Rows that compare equal give false in both directions, as std::stable_sort requires of its
  // order.
  bool operator()(void* first, void* second) const {
    int order = handler->CompareIds(key, static_cast<ShellItem*>(first), static_cast<ShellItem*>(second));
    return (descending ? -order : order) < 0;
  }
};

}  // namespace

// The result reports only a missing out pointer: when memory is short it is still 0 and *list is
// null, so the caller must test the pointer.
int CreateFileListView(FileListView** list) {
  if (!list)
    return -1;
  *list = new (std::nothrow) FileListView;
  return 0;
}

// The array owns its items and frees them through FreeItemElement. Until InsertColumn says
// otherwise, a column's display kind equals its index.
FileListView::FileListView() : m_items(FreeItemElement), m_notices(kDeliverNotices) {
  m_items.growStep = kItemGrowStep;
  for (int i = 0; i < kFileListColumns; ++i)
    m_columnKinds[i] = static_cast<BYTE>(i);
  m_stripeColor = kDerivedStripe;
}

FileListView::~FileListView() = default;

FileListView* FileListView::FromWindow(HWND window) {
  return static_cast<FileListView*>(ViewObjectOf(window, ListProc));
}

ShellItem* FileListView::GetItem(int index) {
  return static_cast<ShellItem*>(m_items.At(index));
}

BOOL FileListView::IsMarked(int index) const {
  const ShellItem* item = static_cast<const ShellItem*>(m_items.At(index));
  return item && (item->viewWord & kMarked);
}

HWND FileListView::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  // LVS_OWNERDATA is forced whatever style the caller gives, because the rows are kept in m_items
  // and not in the control.
  HWND window = CreateViewControl(WC_LISTVIEWW, style | WS_CHILD | LVS_OWNERDATA, rect, parent, id, m_instance);
  if (window && !Attach(window)) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

HWND FileListView::Attach(HWND window) {
  if (!SubclassView(window, ListProc, &s_listProc, this))
    return nullptr;
  // ListProc compares m_list with its window, so until this is set messages go straight to the
  // control and not to a half-attached object.
  m_list = window;
  m_parent = GetParent(window);
  m_id = static_cast<UINT>(GetDlgCtrlID(window));
  return window;
}

LRESULT FileListView::InsertColumn(int index, DWORD kind, const WCHAR* text, int format, int width) {
  if (!m_list)
    return -1;
  LVCOLUMNW column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  column.pszText = const_cast<WCHAR*>(text ? text : u"");
  column.iSubItem = index;
  LRESULT result = SendMessageW(m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
  // The control has no place for the display kind; FillDisplayInfo and the column click look it up
  // here by column index.
  if (index >= 0 && index < kFileListColumns)
    m_columnKinds[index] = static_cast<BYTE>(kind);
  // Each insertion puts the sort kind back to that of column 0, so a sort order must be chosen
  // after the columns are in.
  m_sortKind = m_columnKinds[0];
  return result;
}

BOOL FileListView::SetImageLists(HIMAGELIST small, HIMAGELIST normal, BOOL own) {
  if (!m_list)
    return FALSE;
  DWORD style = static_cast<DWORD>(GetWindowLongW(m_list, GWL_STYLE));
  // Without LVS_SHAREIMAGELISTS the control destroys its image lists along with itself; the style
  // is needed for lists that someone else keeps.
  style = own ? style & ~LVS_SHAREIMAGELISTS : style | LVS_SHAREIMAGELISTS;
  SetWindowLongW(m_list, GWL_STYLE, static_cast<LONG_PTR>(style));
  if (small) {
    m_smallImages = small;
    SendMessageW(m_list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
  }
  if (normal)
    SendMessageW(m_list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(normal));
  return TRUE;
}

// Destroying the window runs the WM_DESTROY branch of OnMessage, which still needs the object.
// What belongs to the object goes afterwards, also when the window died earlier and m_list is
// already null. The object deletes itself, so the caller must not touch it again.
void FileListView::Destroy() {
  if (m_list && IsWindow(m_list))
    DestroyWindow(m_list);
  m_list = nullptr;
  FreeShellItem(m_folder);
  m_folder = nullptr;
  ShellAllocator::Instance()->Free(m_colors);
  DropStripeBrush();
  DropBoldFont();
  ClearItems(TRUE);
  m_notices.Drop();
  delete this;
}

// ---- Items ----

void FileListView::ClearItems(BOOL free) {
  // With free FALSE the items belong to someone else from now on: the callback is taken away
  // during Clear, so that only the pointers are dropped, and put back for the next rows.
  if (!free)
    m_items.destroyItem = nullptr;
  m_items.Clear();
  m_items.destroyItem = FreeItemElement;
  m_items.growStep = kItemGrowStep;
}

// Takes ownership of the item in both outcomes: after FALSE it has been freed and the caller must
// not use it.
BOOL FileListView::AppendItem(ShellItem* item) {
  // The new row starts unmarked and without a cached colour, whatever the word held before.
  item->viewWord = 0;
  // A failed growth keeps the rows already listed; only this item is lost.
  if (m_items.AppendKeeping(item))
    return TRUE;
  FreeShellItem(item);
  return FALSE;
}

void FileListView::RemoveItem(int index) {
  ShellItem* item = GetItem(index);
  if (!item)
    return;
  // Closes the gap before the item is freed: with 5 rows and index 1, three pointers move down;
  // for the last row none do. The control is not told, so a caller acting on its own must follow
  // with SetCount.
  std::memmove(m_items.items + index, m_items.items + index + 1,
               static_cast<size_t>(m_items.count - index - 1) * sizeof(void*));
  --m_items.count;
  FreeShellItem(item);
}

void FileListView::SetCount(DWORD flags) {
  // With kBrowseNoRedraw the control takes the new count without repainting the rows already
  // shown.
  SendMessageW(m_list, LVM_SETITEMCOUNT, static_cast<WPARAM>(m_items.count),
               (flags & kBrowseNoRedraw) ? LVSICF_NOINVALIDATEALL : 0);
}

int FileListView::Browse(ShellItem* folder, DWORD flags, DWORD sortKind, uintptr_t extra, uintptr_t userValue) {
  if (!m_list)
    return 0;
  HCURSOR previous = ShowWaitCursor();
  if (!(flags & kBrowseAppend)) {
    ClearItems(TRUE);
    // The control's count goes to 0 together with the items, so that it does not ask for rows that
    // are gone while the new ones are read.
    SendMessageW(m_list, LVM_SETITEMCOUNT, 0, 0);
  }
  FreeShellItem(m_folder);
  m_folder = nullptr;
  ItemEnumerator* enumerator = nullptr;
  // The list keeps its own absolute copy of the folder. Enumeration runs on that copy, and
  // ResolveType later builds the items' full paths in it.
  if (folder && folder->folder->MakeAbsoluteItem(folder, &m_folder) == 0 && m_folder) {
    m_pathLength = static_cast<DWORD>(wcslen(m_folder->name));
    const bool needsSeparator = m_pathLength == 0 || m_folder->name[m_pathLength - 1] != u'\\';
    // Where an item's name starts behind the folder's path: "\docs" has length 5 and appends at 6,
    // after a separator; the root "\" has length 1 and appends at 1.
    m_appendAt = m_pathLength + (needsSeparator ? 1 : 0);
    // These flags steer only the list; the enumerator gets the rest.
    const DWORD enumFlags = flags & ~(kBrowseAppend | kBrowseNoSort | kBrowseNoRedraw | kBrowseKeepDirection);
    folder->folder->EnumObjects(m_folder, enumFlags, &enumerator, extra, userValue);
  }
  if (enumerator) {
    ShellItem* item = nullptr;
    while (enumerator->Next(1, &item, nullptr) == 0) {
      if (item)
        AppendItem(item);
    }
    enumerator->Release();
  }
  // A mode other than 0 or 1 switches the marks off, so a new folder starts with plain selection.
  // It also clears marks on rows kept by kBrowseAppend.
  SetMarkMode(2);
  SetCount(flags);
  // Forced, so browsing again with the same kind never flips the direction as a second column
  // click would.
  if (m_items.count > 0 && !(flags & kBrowseNoSort))
    Sort(static_cast<int>(sortKind), TRUE, FALSE, (flags & kBrowseKeepDirection) != 0);
  if (!(flags & kBrowseNoRedraw)) {
    InvalidateRect(m_list, nullptr, TRUE);
    UpdateWindow(m_list);
  }
  SetCursor(previous);
  return m_items.count;
}

// ---- Sorting ----

int FileListView::Focused() const {
  return static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void FileListView::FocusRow(int index) {
  LVITEMW change = {};
  change.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  change.state = LVIS_FOCUSED | LVIS_SELECTED;
  // Goes round OnMessage: in mark mode a selection change sent there would mark the row instead of
  // selecting it.
  CallList(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  SendMessageW(m_list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

// The control's own selection, in one step; marks stay.
void FileListView::ClearSelection() {
  LVITEMW change = {};
  change.stateMask = LVIS_SELECTED;
  CallList(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&change));
}

void FileListView::Sort(int kind, BOOL force, BOOL reselect, BOOL keepDirection) {
  // A negative kind means the current one.
  if (kind < 0)
    kind = static_cast<int>(m_sortKind);
  // A new kind, or force, starts ascending unless keepDirection is set; the same kind without
  // force turns the order round. Two clicks on a size column thus sort ascending, then descending.
  if (force || static_cast<DWORD>(kind) != m_sortKind) {
    m_sortKind = static_cast<DWORD>(kind);
    if (!keepDirection)
      m_ascending = TRUE;
  } else {
    m_ascending = !m_ascending;
  }
  // The control ties focus and selection to row numbers, which the sort makes meaningless. So the
  // focused item is remembered by its pointer and the selection is cleared before the rows move.
  const int focused = Focused();
  ShellItem* focusedItem = GetItem(focused);
  ClearSelection();
  if (m_items.count > 1) {
    const ShellItem* first = GetItem(0);
    RowOrder order{first->folder, m_ascending ? m_sortKind | kSortFoldersFirst : m_sortKind, !m_ascending};
    // Only pointers move, so items keep their marks and cached colours. Rows that compare equal
    // keep their former order.
    std::stable_sort(m_items.items, m_items.items + m_items.count, order);
  }
  if (reselect) {
    InvalidateRect(m_list, nullptr, TRUE);
    UpdateWindow(m_list);
    // Looks up the new row of the item that had the focus; without one, nothing is selected.
    for (int index = m_items.count - 1; focusedItem && index >= 0; --index) {
      if (m_items.items[index] == focusedItem) {
        FocusRow(index);
        break;
      }
    }
    return;
  }
  // Without reselect, the case after browsing, the focus is dropped and the view goes back to the
  // top.
  if (focused >= 0) {
    LVITEMW change = {};
    change.stateMask = LVIS_FOCUSED;
    CallList(LVM_SETITEMSTATE, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&change));
  }
  SendMessageW(m_list, LVM_ENSUREVISIBLE, 0, FALSE);
  InvalidateRect(m_list, nullptr, TRUE);
}

// ---- Notifications ----

LRESULT FileListView::SendHeader(UINT code) {
  return SendViewNotice(m_parent, m_list, m_id, code);
}

void FileListView::SendListNotice(UINT code, int row, LPARAM value) {
  if (!m_parent)
    return;
  NMLISTVIEW notice = {};
  notice.hdr = NMHDR{m_list, m_id, code};
  notice.iItem = row;
  notice.lParam = value;
  SendMessageW(m_parent, WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&notice));
}

void FileListView::QueueItemChanged(const NMLISTVIEW* record) {
  // Works on a copy, because the control's record is gone by the time the notice is delivered. The
  // control holds no item pointers, so the item is added here for the parent while the row number
  // still fits.
  NMLISTVIEW notice = *record;
  if (!notice.lParam && GetItem(notice.iItem))
    notice.lParam = reinterpret_cast<LPARAM>(GetItem(notice.iItem));
  m_notices.Queue(m_list, &notice.hdr, sizeof(notice), kFileListItemChanged);
}

BOOL FileListView::HandleNotify(WPARAM, NMHDR* header, LRESULT* result) {
  // FALSE tells the caller that the notification belongs to another window or is unknown here;
  // after TRUE, *result is the answer to return to the control.
  if (!header || !result || header->hwndFrom != m_list || !m_list)
    return FALSE;
  *result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(header));
      return TRUE;
    case LVN_ODCACHEHINT: {
      const NMLVCACHEHINT* hint = reinterpret_cast<NMLVCACHEHINT*>(header);
      // The control announces the rows it is about to need, so icons are looked up only for rows
      // that come near the screen.
      ResolveTypes(hint->iFrom, hint->iTo);
      return TRUE;
    }
    case LVN_ODFINDITEMW: {
      NMLVFINDITEMW* find = reinterpret_cast<NMLVFINDITEMW*>(header);
      *result = FindItem(find->iStart, find);
      return TRUE;
    }
    // The control is removing this row itself, so the array only follows and no new count is sent.
    case LVN_DELETEITEM:
      RemoveItem(reinterpret_cast<NMLISTVIEW*>(header)->iItem);
      return TRUE;
    // Nothing is cleared here: the LVM_DELETEALLITEMS branch of OnMessage empties the array.
    case LVN_DELETEALLITEMS:
      return TRUE;
    case LVN_BEGINLABELEDITW:
      *result = BeginLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(header));
      return TRUE;
    case LVN_ENDLABELEDITW:
      *result = EndLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(header));
      return TRUE;
    case LVN_ITEMCHANGED:
      // The mark is taken over before the notice is queued, so the parent finds the new mark when
      // it hears of the change.
      TakeCheckBoxChange(reinterpret_cast<NMLISTVIEW*>(header));
      QueueItemChanged(reinterpret_cast<NMLISTVIEW*>(header));
      return TRUE;
    case LVN_COLUMNCLICK: {
      const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
      // Not forced, so a second click on the same column reverses the order; the focused item
      // stays selected.
      if (column >= 0 && column < kFileListColumns)
        Sort(m_columnKinds[column], FALSE, TRUE, FALSE);
      return TRUE;
    }
    case LVN_ITEMACTIVATE: {
      const NMITEMACTIVATE* activation = reinterpret_cast<NMITEMACTIVATE*>(header);
      ShellItem* item = GetItem(activation->iItem);
      if (!item)
        return TRUE;
      SendListNotice(kFileListActivate, activation->iItem, reinterpret_cast<LPARAM>(item));
      return TRUE;
    }
    case NM_CUSTOMDRAW:
      *result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
      return TRUE;
    default:
      return FALSE;
  }
}

void FileListView::FillDisplayInfo(NMLVDISPINFOW* info) {
  LVITEMW& cell = info->item;
  ShellItem* item = GetItem(cell.iItem);
  if (!item)
    return;
  if ((cell.mask & LVIF_TEXT) && cell.pszText && cell.cchTextMax > 0) {
    // A column without a recorded kind falls back to kind 0.
    const DWORD kind = cell.iSubItem >= 0 && cell.iSubItem < kFileListColumns ? m_columnKinds[cell.iSubItem] : 0;
    item->folder->GetDisplayNameOf(item, kind, cell.pszText, static_cast<UINT>(cell.cchTextMax));
    // Names sort by title, so a file that reads like another lies next to
    // it; the extension tells the two apart.
    if (kind == kDisplayTitle && ItemExtension(item) && NeighbourReadsTheSame(cell.iItem, cell.pszText))
      item->folder->GetDisplayNameOf(item, kDisplayName, cell.pszText, static_cast<UINT>(cell.cchTextMax));
  }
  // ResolveTypes fills the icon in on a cache hint; until then the row shows no image.
  if (cell.mask & LVIF_IMAGE)
    cell.iImage = item->icon == kIconUnresolved ? I_IMAGENONE : item->icon;
  if ((cell.mask & LVIF_STATE) && InMarkMode()) {
    // State image 1 is the empty check box and 2 the ticked one. A virtual item gets none, as its
    // bits stay 0.
    cell.stateMask |= LVIS_STATEIMAGEMASK;
    cell.state &= ~LVIS_STATEIMAGEMASK;
    if (!IsVirtualItem(item))
      cell.state |= INDEXTOSTATEIMAGEMASK((item->viewWord & kMarked) ? 2 : 1);
  }
  if (cell.mask & LVIF_PARAM)
    cell.lParam = reinterpret_cast<LPARAM>(item);
}

bool FileListView::NeighbourReadsTheSame(int row, const WCHAR* title) {
  // Only the rows directly above and below are compared, which suffices while equal titles are
  // adjacent. With "a.txt" beside "a.doc" both titles read "a", so each row shows its full name.
  // Neighbours without an extension are passed over.
  for (int neighbour : {row - 1, row + 1}) {
    ShellItem* other = GetItem(neighbour);
    if (!other || !ItemExtension(other))
      continue;
    WCHAR otherTitle[MAX_PATH] = {};
    other->folder->GetDisplayNameOf(other, kDisplayTitle, otherTitle, MAX_PATH);
    if (_wcsicmp(otherTitle, title) == 0)
      return true;
  }
  return false;
}

void FileListView::ResolveType(ShellItem* item) {
  // An absolute item serves as its own full path and does not need the list's folder.
  if (item->flags & kItemAbsolute) {
    item->folder->ResolveTypeInfo(item, item);
    return;
  }
  if (!m_folder)
    return;
  // The item's name goes after the folder's path in the folder copy, which
  // has room for the longest path: no allocation per row.
  const size_t nameLength = wcslen(item->name);
  // Strictly less leaves room for the NUL. With "\docs" and "a.txt" the copy reads "\docs\a.txt"
  // for the length of the call.
  if (m_appendAt + nameLength < kMaxFolderPath) {
    if (m_appendAt > m_pathLength)
      m_folder->name[m_pathLength] = u'\\';
    std::memcpy(m_folder->name + m_appendAt, item->name, (nameLength + 1) * sizeof(WCHAR));
    item->folder->ResolveTypeInfo(item, m_folder);
  }
  // Cuts the copy back to the folder's own path; otherwise later users of m_folder would see the
  // path of the last item.
  m_folder->name[m_pathLength] = 0;
}

void FileListView::ResolveTypes(int first, int last) {
  // The range comes from the control and may reach past the rows there are now; once clamped,
  // GetItem needs no test. Rows with an icon are skipped, so repeated hints cost little.
  last = std::min(last, m_items.count - 1);
  for (int index = std::max(first, 0); index <= last; ++index) {
    ShellItem* item = GetItem(index);
    if (item->icon == kIconUnresolved)
      ResolveType(item);
  }
}

// Looks from start to the end without wrapping round. An item pointer is matched when LVFI_PARAM
// is set, otherwise the whole name without regard to case; prefixes do not count here.
int FileListView::FindItem(int start, const NMLVFINDITEMW* find) {
  WCHAR name[MAX_PATH];
  for (int index = start < 0 ? 0 : start; index < m_items.count; ++index) {
    ShellItem* item = GetItem(index);
    if (find->lvfi.flags & LVFI_PARAM) {
      if (reinterpret_cast<LPARAM>(item) == find->lvfi.lParam)
        return index;
    } else if ((find->lvfi.flags & LVFI_STRING) && find->lvfi.psz) {
      item->folder->GetDisplayNameOf(item, kDisplayName, name, MAX_PATH);
      if (_wcsicmp(name, find->lvfi.psz) == 0)
        return index;
    }
  }
  return -1;
}

int FileListView::FindByName(const WCHAR* name, const ShellItem* except) {
  WCHAR text[MAX_PATH];
  for (int index = 0; index < m_items.count; ++index) {
    ShellItem* item = GetItem(index);
    // The item being renamed is left out, or changing "a.txt" to "A.txt" would find the item
    // itself as the file it replaces.
    if (item == except)
      continue;
    item->folder->GetDisplayNameOf(item, kDisplayName, text, MAX_PATH);
    if (_wcsicmp(text, name) == 0)
      return index;
  }
  return -1;
}

// ---- In-place rename ----

int FileListView::SlotOf(const ShellItem* item) const {
  // Compares addresses only and never looks into the item, so a pointer that may no longer belong
  // to the list can be tested.
  for (int index = m_items.count - 1; index >= 0; --index) {
    if (m_items.items[index] == item)
      return index;
  }
  return -1;
}

LRESULT FileListView::BeginLabelEdit(NMLVDISPINFOW* info) {
  m_editingLabel = TRUE;
  ShellItem* item = GetItem(info->item.iItem);
  DWORD capabilities = kCanRename;
  // An item that cannot be renamed refuses the edit: TRUE forbids it to the control, FALSE lets it
  // begin.
  if (!item || item->folder->GetAttributesOf(1, &item, &capabilities) != 0 || !(capabilities & kCanRename)) {
    m_editingLabel = FALSE;
    return TRUE;
  }
  SendMessageW(m_list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(info->item.iItem), FALSE);
  PumpMessages();
  return FALSE;
}

LRESULT FileListView::EndLabelEdit(NMLVDISPINFOW* info) {
  m_editingLabel = FALSE;
  // The control passes no text when the user cancelled the edit.
  if (!info->item.pszText)
    return FALSE;
  // The record's item counts only when it is one of this list's.
  ShellItem* item = reinterpret_cast<ShellItem*>(info->item.lParam);
  if (!item || SlotOf(item) < 0)
    item = GetItem(info->item.iItem);
  if (!item)
    return FALSE;
  WCHAR name[MAX_PATH];
  if (wcslen(info->item.pszText) >= MAX_PATH) {
    // Said, not swallowed: the box takes more than a name can hold.
    item->folder->GetDisplayNameOf(item, kDisplayName, name, MAX_PATH);
    ReportActionFailed(IDS_FM_CANNOT_RENAME, name, ERROR_FILENAME_EXCED_RANGE, FALSE);
    return FALSE;
  }
  wcscpy(name, info->item.pszText);
  // A column without extensions edits the title only; the extension comes
  // back unless the title shown already held it (folders keep their dots).
  // An empty or all-dot title stays as it is, to be refused as a name.
  const WCHAR* extension = ItemExtension(item);
  if (m_columnKinds[0] == kDisplayTitle && extension && name[0] && !IsDotsOnlyName(name)) {
    WCHAR title[MAX_PATH];
    WCHAR full[MAX_PATH];
    item->folder->GetDisplayNameOf(item, kDisplayTitle, title, MAX_PATH);
    item->folder->GetDisplayNameOf(item, kDisplayName, full, MAX_PATH);
    // When title and full name are equal, the text shown already held everything and nothing is
    // added.
    if (wcscmp(title, full) != 0) {
      if (wcslen(name) + 1 + wcslen(extension) >= MAX_PATH) {
        ReportActionFailed(IDS_FM_CANNOT_RENAME, full, ERROR_FILENAME_EXCED_RANGE, FALSE);
        return FALSE;
      }
      wcscat(name, u".");
      wcscat(name, extension);
    }
  }
  NMLVDISPINFOW notice = {};
  notice.hdr = NMHDR{m_list, m_id, kFileListRename};
  notice.item.iItem = info->item.iItem;
  notice.item.pszText = name;
  notice.item.lParam = reinterpret_cast<LPARAM>(item);
  // Sent, not posted, because the text lies in this call's stack buffer. The parent decides, and
  // the list changes only after a non-zero answer.
  LRESULT accepted = m_parent ? SendMessageW(m_parent, WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&notice)) : 0;
  // The parent may have destroyed the window while it handled the notice; the items are freed then
  // and must not be touched.
  if (accepted && m_list)
    ApplyRename(item, name);
  PumpMessages();
  return accepted ? TRUE : FALSE;
}

void FileListView::ApplyRename(ShellItem* item, const WCHAR* name) {
  // The file that the new name replaced leaves the list.
  const int replaced = FindByName(name, item);
  if (replaced >= 0) {
    RemoveItem(replaced);
    SetCount(kBrowseNoRedraw);
  }
  // Looked up only after the replaced row has gone, since rows below it move up: with row 2
  // removed, an item from row 5 is now in row 4.
  const int slot = SlotOf(item);
  if (slot < 0)
    return;
  ShellItem* renamed = item;
  if (item->folder->SetNameOf(item, name, 0, &renamed) != 0 || !renamed)
    return;
  // SetNameOf may hand back another item than the one given, so the slot takes whatever comes
  // back. The list is not sorted again; the row stays where it is.
  m_items.items[slot] = renamed;
  // Icon and name colour can depend on the extension, so both are worked out anew for the new
  // name.
  renamed->icon = kIconUnresolved;
  renamed->viewWord &= ~kColorCached;
  ResolveType(renamed);
  InvalidateRect(m_list, nullptr, TRUE);
}

// ---- Marks ----

void FileListView::SetMark(int index, BOOL marked) {
  // Changes only the item's bit; repainting is left to the caller, so that many rows can be marked
  // with one repaint.
  ShellItem* item = GetItem(index);
  if (!item)
    return;
  if (marked)
    item->viewWord |= kMarked;
  else
    item->viewWord &= ~kMarked;
}

// The control keeps no states of owner-data rows: a tapped check box
// comes back as a change of its state image, which is the row's mark.
void FileListView::TakeCheckBoxChange(const NMLISTVIEW* change) {
  if (!InMarkMode() || !(change->uChanged & LVIF_STATE) ||
      !((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
    return;
  // Reads the same numbering that FillDisplayInfo hands out: image 2 is marked, any other is not.
  SetMark(change->iItem, (change->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2));
}

int FileListView::MarkCount() const {
  int marks = 0;
  for (int index = 0; index < m_items.count; ++index)
    marks += IsMarked(index) ? 1 : 0;
  return marks;
}

int FileListView::NextMarked(int start, UINT flags) const {
  // Start itself is never returned. Forwards, -1 begins at row 0; upwards from row 4 the first
  // candidate is row 3. Besides the two upward flags no others are looked at.
  if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) {
    for (int index = std::min(start, m_items.count) - 1; index >= 0; --index) {
      if (IsMarked(index))
        return index;
    }
    return -1;
  }
  for (int index = std::max(start + 1, 0); index < m_items.count; ++index) {
    if (IsMarked(index))
      return index;
  }
  return -1;
}

void FileListView::SetMarkMode(WPARAM how) {
  // 0 switches over, 1 turns the marks on, other values turn them off.
  const BOOL on = how == 0 ? !InMarkMode() : how == 1;
  if (on == InMarkMode())
    return;
  // A single-selection list cannot have several marked rows, so the mode is refused.
  if (on && (GetWindowLongW(m_list, GWL_STYLE) & LVS_SINGLESEL))
    return;
  if (on) {
    // Entering the mode marks the focused row; leaving it clears all marks, so none return when
    // the mode is next turned on.
    SetMark(Focused(), TRUE);
  } else {
    for (int index = 0; index < m_items.count; ++index)
      SetMark(index, FALSE);
  }
  SetExtendedStyle(kFileListMarks, on ? kFileListMarks : 0);
  InvalidateRect(m_list, nullptr, TRUE);
}

LRESULT FileListView::SetItemStateMarked(int index, const LVITEMW* change) {
  if (index >= m_items.count)
    return FALSE;
  LVITEMW rest = *change;
  // The selected bit becomes the row's mark and must not reach the control; the other bits still
  // do. A change of selected and focused on row 3 therefore moves the control's focus and sets or
  // clears the mark.
  rest.stateMask &= ~LVIS_SELECTED;
  if (rest.stateMask)
    CallList(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rest));
  const BOOL marked = (change->state & LVIS_SELECTED) != 0;
  // A negative index means all rows, as in the control's own message.
  if (index >= 0) {
    SetMark(index, marked);
  } else {
    HCURSOR previous = ShowWaitCursor();
    for (int row = 0; row < m_items.count; ++row)
      SetMark(row, marked);
    SetCursor(previous);
  }
  InvalidateRect(m_list, nullptr, FALSE);
  return TRUE;
}

DWORD FileListView::SetExtendedStyle(DWORD mask, DWORD style) {
  const DWORD previous = m_extendedStyle;
  // A zero mask replaces the whole style, otherwise only masked bits change: 0x5 with mask 0x4 and
  // style 0 becomes 0x1.
  m_extendedStyle = mask ? (m_extendedStyle & ~mask) | (style & mask) : style;
  // The control is given only the bits it knows; the list's own, such as the stripes, stay in
  // m_extendedStyle. The zero mask makes the control take the value as a whole.
  CallList(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(m_extendedStyle & kFileListControlStyleMask));
  if ((previous ^ m_extendedStyle) & kFileListStripes)
    InvalidateRect(m_list, nullptr, TRUE);
  return previous;
}

// ---- Quick find ----

void FileListView::PlaceQuickFind() {
  RECT client;
  GetClientRect(m_list, &client);
  RECT row = {};
  // On input, the left field tells LVM_GETITEMRECT which rectangle is wanted.
  row.left = LVIR_BOUNDS;
  int height = 0;
  if (SendMessageW(m_list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)))
    height = row.bottom - row.top;
  // Without a measurable row the height is estimated from a small icon and two borders.
  if (height <= 0)
    height = GetSystemMetrics(SM_CYSMICON) + 2 * GetSystemMetrics(SM_CYBORDER);
  MoveWindow(m_quickFind, 0, client.bottom - height, client.right, height, TRUE);
}

void FileListView::OpenQuickFind() {
  // With fewer than two rows there is nothing to look for, and a second edit is never opened.
  if (m_items.count <= 1 || m_quickFind)
    return;
  m_quickFind = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                m_list, nullptr, m_instance, nullptr);
  if (!m_quickFind)
    return;
  // The same limit sizes the text buffers of the search, so typed text is never cut off when read
  // back.
  SendMessageW(m_quickFind, EM_LIMITTEXT, kQuickFindChars, 0);
  SendMessageW(m_quickFind, WM_SETFONT, static_cast<WPARAM>(SendMessageW(m_list, WM_GETFONT, 0, 0)), FALSE);
  PlaceQuickFind();
  ClearSelection();
  m_editProc = reinterpret_cast<WNDPROC>(GetWindowLongW(m_quickFind, GWL_WNDPROC));
  // The object must be stored before the procedure is exchanged, since QuickFindProc uses it from
  // its first message on.
  SetWindowLongW(m_quickFind, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongW(m_quickFind, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(QuickFindProc));
  SetFocus(m_quickFind);
  // Set only after the focus has moved, so a focus loss while the edit is still being opened does
  // not post its closing.
  m_quickFindActive = TRUE;
  SendListNotice(kFileListQuickFindShown, 0, reinterpret_cast<LPARAM>(m_quickFind));
}

void FileListView::CloseQuickFind() {
  if (!m_quickFind)
    return;
  HWND edit = m_quickFind;
  // Cleared before the edit is destroyed: the focus loss this causes then finds the quick find
  // inactive and does not post another close.
  m_quickFind = nullptr;
  m_quickFindActive = FALSE;
  // Must be asked before the edit is destroyed, as the focus has left it afterwards. The list
  // takes the focus only if the edit had it, not from another window.
  const BOOL hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  DropBoldFont();
  if (hadFocus && m_list)
    SetFocus(m_list);
  SendListNotice(kFileListQuickFindShown, 0, 0);
  if (m_list)
    InvalidateRect(m_list, nullptr, FALSE);
}

int FileListView::SearchRows(const WCHAR* prefix, int start, int direction) {
  const int count = m_items.count;
  const size_t length = wcslen(prefix);
  if (count == 0 || length == 0)
    return -1;
  // In a list of 10 rows, start -1 becomes 9 and start 10 becomes 0. The remainder alone would
  // stay negative.
  start = (start % count + count) % count;  // before the first row is the last
  WCHAR text[kQuickFindChars + 1];
  for (int step = 0; step < count; ++step) {
    // Goes round the list once in either direction, start row first, so a match anywhere is found
    // and the search ends.
    const int row = ((start + direction * step) % count + count) % count;
    ShellItem* item = GetItem(row);
    item->folder->GetDisplayNameOf(item, m_columnKinds[0], text, kQuickFindChars + 1);
    if (_wcsnicmp(text, prefix, length) == 0)
      return row;
  }
  return -1;
}

void FileListView::ShowFound(int row) {
  const int focused = Focused();
  if (focused >= 0 && focused != row) {
    // Takes the selection off the old row, which otherwise stays selected in a list that allows
    // several.
    LVITEMW change = {};
    change.stateMask = LVIS_SELECTED;
    CallList(LVM_SETITEMSTATE, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&change));
  }
  FocusRow(row);
  // A row hidden under the edit scrolls one row further.
  RECT bounds = {};
  bounds.left = LVIR_BOUNDS;
  RECT edit;
  if (m_quickFind && SendMessageW(m_list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)) &&
      GetWindowRect(m_quickFind, &edit)) {
    POINT top{edit.left, edit.top};
    // The edit's rectangle is in screen coordinates, the row's in those of the list.
    ScreenToClient(m_list, &top);
    if (bounds.bottom > top.y)
      SendMessageW(m_list, LVM_SCROLL, 0, bounds.bottom - bounds.top);
  }
}

// direction: 0 from the focused row, 1 forwards from the next, -1
// backwards from the previous.
void FileListView::QuickFindSearch(int direction) {
  if (!m_quickFind)
    return;
  WCHAR text[kQuickFindChars + 1] = {};
  GetWindowTextW(m_quickFind, text, kQuickFindChars + 1);
  const int focused = std::max(Focused(), 0);
  // Typing starts at the focused row, so a longer text can stay on it; the arrow keys start one
  // row away to reach the next match.
  const int start = focused + direction;
  const int step = direction < 0 ? -1 : 1;
  size_t length = wcslen(text);
  if (length == 0)
    return;
  int row = SearchRows(text, start, step);
  if (row >= 0) {
    ShowFound(row);
    return;
  }
  // Shorten the text until something matches, so the edit always shows
  // what the list can find.
  while (row < 0 && length > 0) {
    text[--length] = 0;
    row = SearchRows(text, start, step);
  }
  // Setting the text raises EN_CHANGE and so starts a search from within this call. It goes no
  // deeper, because the shortened text either matches a row or is empty.
  SetWindowTextW(m_quickFind, text);
  SendMessageW(m_quickFind, EM_SETSEL, length, length);
  if (row >= 0)
    ShowFound(row);
  MessageBeep(0);
}

LRESULT CALLBACK FileListView::QuickFindProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FileListView* self = reinterpret_cast<FileListView*>(GetWindowLongW(window, GWL_USERDATA));
  return self->OnQuickFindMessage(window, message, wParam, lParam);
}

LRESULT FileListView::OnQuickFindMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC editProc = m_editProc;
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        // Moving the focus is enough: the loss of focus posts the message that closes the edit.
        SetFocus(m_list);
        return 0;
      }
      if (wParam == VK_UP || wParam == VK_DOWN) {
        QuickFindSearch(wParam == VK_UP ? -1 : 1);
        return 0;
      }
      if (wParam == 'Q' || wParam == VK_F9) {
        // Posted, so that the edit is not destroyed while it handles its own key.
        PostMessageW(m_list, kFileListQuickFind, 0, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      // The keys handled above also arrive as characters; these would otherwise go on to the edit.
      if (wParam == u'\r' || wParam == u'q' || wParam == u'Q')
        return 0;
      break;
    case WM_KILLFOCUS:
      // Destroying a window inside its own focus change is unsafe: close later.
      if (m_quickFindActive && edit == m_quickFind)
        PostMessageW(m_list, kFileListQuickFind, 0, 0);
      break;
    default:
      break;
  }
  return CallWindowProcW(editProc, edit, message, wParam, lParam);
}

// ---- Painting ----

BOOL FileListView::PaintsItself() const {
  // Decides whether the control asks about single rows at all. Stripes count only in the report
  // and list views, while a colour table or an open quick find counts in any view.
  const DWORD view = static_cast<DWORD>(GetWindowLongW(m_list, GWL_STYLE)) & LVS_TYPEMASK;
  const BOOL striped = (m_extendedStyle & kFileListStripes) && (view == LVS_REPORT || view == LVS_LIST);
  return striped || m_colors || m_quickFind;
}

COLORREF FileListView::StripeColor() {
  if (m_stripeColor != kDerivedStripe)
    return m_stripeColor;
  return DeriveStripe(GetSysColor(COLOR_BTNFACE));
}

COLORREF FileListView::NameColor(ShellItem* item) {
  if (!m_colors)
    return GetSysColor(COLOR_WINDOWTEXT);
  // Looking through the table on each repaint is saved by the copy in the view word. A rename and
  // a new colour table make it invalid.
  if (item->viewWord & kColorCached)
    return static_cast<COLORREF>(item->viewWord & kColorBits);
  COLORREF color = m_colors->plainFile;
  // The first match wins: archive, then folder, then extension. The table must end with an entry
  // whose extension is empty, and a file not found there keeps the plain colour.
  if (item->attributes & kItemZipArchive) {
    color = m_colors->zipArchive;
  } else if (IsFolder(item)) {
    color = m_colors->folder;
  } else if (const WCHAR* extension = ItemExtension(item)) {
    for (const FileListColorEntry* entry = m_colors->entries; entry->extension[0]; ++entry) {
      if (_wcsicmp(entry->extension, extension) == 0) {
        color = entry->color;
        break;
      }
    }
  }
  // Replaces only the colour bits, so the mark in the same word survives.
  item->viewWord = (item->viewWord & ~kColorBits) | kColorCached | (color & kColorBits);
  return color;
}

HFONT FileListView::BoldFont() {
  // Made on first use and kept until the list's font changes or the quick find closes. A null
  // result leaves the selected row to the control.
  if (m_boldFont)
    return m_boldFont;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(m_list, WM_GETFONT, 0, 0));
  LOGFONTW description = {};
  if (!font)
    font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  if (!GetObjectW(font, sizeof(description), &description))
    return nullptr;
  description.lfWeight = kBoldWeight;
  m_boldFont = CreateFontIndirectW(&description);
  return m_boldFont;
}

void FileListView::DropBoldFont() {
  if (m_boldFont)
    DeleteObject(m_boldFont);
  m_boldFont = nullptr;
}

void FileListView::DropStripeBrush() {
  if (m_stripeBrush)
    DeleteObject(m_stripeBrush);
  m_stripeBrush = nullptr;
}

LRESULT FileListView::CustomDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return PaintsItself() ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT: {
      const int row = static_cast<int>(draw->nmcd.dwItemSpec);
      ShellItem* item = GetItem(row);
      if (!item)
        return CDRF_DODEFAULT;
      const BOOL selected = (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
      // While the quick find is open the selected row is set in bold, so the match stands out.
      HFONT font = m_quickFind && selected ? BoldFont() : nullptr;
      if (selected && !font)
        return CDRF_DODEFAULT;
      // A new font or new colours: the row is drawn with the font in the DC.
      if (!font)
        font = reinterpret_cast<HFONT>(SendMessageW(m_list, WM_GETFONT, 0, 0));
      if (font)
        SelectObject(draw->nmcd.hdc, font);
      // A selected row keeps the control's own highlight, so neither stripe nor name colour is
      // applied.
      if (selected)
        return CDRF_NEWFONT;
      if (m_extendedStyle & kFileListStripes) {
        const bool odd = (row & 1) != 0;
        // The shade is kept with its brush, so the band and the text background below match even
        // if the system colour changes meanwhile.
        if (odd && !m_stripeBrush) {
          m_stripeShade = StripeColor();
          m_stripeBrush = CreateSolidBrush(m_stripeShade);
        }
        RECT band = draw->nmcd.rc;
        RECT client;
        GetClientRect(m_list, &client);
        // The band is widened to the client area, so the stripe also covers the space right of the
        // last column.
        band.left = client.left;
        band.right = std::max(band.right, client.right);
        FillRect(draw->nmcd.hdc, &band, odd ? m_stripeBrush : GetSysColorBrush(COLOR_WINDOW));
        draw->clrTextBk = odd ? m_stripeShade : GetSysColor(COLOR_WINDOW);
      }
      draw->clrText = NameColor(item);
      return CDRF_NEWFONT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// ---- The window ----

LRESULT FileListView::CallList(UINT message, WPARAM wParam, LPARAM lParam) {
  // The way past OnMessage, needed wherever the control itself is meant: through SendMessageW,
  // mark mode would answer or redirect the selection messages.
  return CallWindowProcW(s_listProc, m_list, message, wParam, lParam);
}

LRESULT CALLBACK FileListView::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FileListView* self = reinterpret_cast<FileListView*>(GetWindowLongW(window, GWL_USERDATA));
  // Holds before Attach has finished and after WM_DESTROY has cut the tie; the control then works
  // without the object.
  if (!self || self->m_list != window)
    return CallWindowProcW(s_listProc, window, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

void FileListView::ScrollSideways(WPARAM key) {
  SCROLLINFO bar = {};
  bar.cbSize = sizeof(bar);
  bar.fMask = SIF_ALL;
  // A bar can move only when its range exceeds a page. With nMax 299 and a page of 100 the right
  // end is position 200, as 200 + 100 exceeds 299.
  const BOOL scrolls = GetScrollInfo(m_list, SB_HORZ, &bar) && bar.nMax >= static_cast<int>(bar.nPage) && bar.nPage > 0;
  const BOOL atLeft = !scrolls || bar.nPos <= bar.nMin;
  const BOOL atRight = !scrolls || bar.nPos + static_cast<int>(bar.nPage) > bar.nMax;
  // At an edge, or without a bar, the key turns into page up or page down, so it still moves
  // through the list.
  if (key == VK_LEFT && atLeft)
    PostMessageW(m_list, WM_KEYDOWN, VK_PRIOR, 0);
  else if (key == VK_RIGHT && atRight)
    PostMessageW(m_list, WM_KEYDOWN, VK_NEXT, 0);
  else
    PostMessageW(m_list, WM_HSCROLL, key == VK_LEFT ? SB_PAGELEFT : SB_PAGERIGHT, 0);
}

// TRUE when the key was used here.
BOOL FileListView::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_RETURN:
      // Outside mark mode Enter is left to the control.
      if (!InMarkMode())
        return FALSE;
      SetMark(Focused(), !IsMarked(Focused()));
      InvalidateRect(m_list, nullptr, FALSE);
      return TRUE;
    case VK_SPACE:
    case VK_F8:
      // The zero makes it a switch: the same key turns the marks on and off.
      PostMessageW(m_list, kFileListMarkMode, 0, 0);
      return TRUE;
    case 'Q':
    case VK_F9:
      if (m_quickFind)
        CloseQuickFind();
      else
        OpenQuickFind();
      return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
      if ((GetWindowLongW(m_list, GWL_STYLE) & LVS_TYPEMASK) != LVS_REPORT)
        return FALSE;
      ScrollSideways(key);
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT FileListView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kFileListSetDlgCode:
      m_dlgCode = static_cast<LRESULT>(wParam);
      break;
    case WM_GETDLGCODE:
      if (m_dlgCode)
        return m_dlgCode;
      break;
    case kFileListMarkMode:
      SetMarkMode(wParam);
      return InMarkMode();
    case kFileListSetColors:
      // The list takes over the new table and later frees it with ShellAllocator, so it must have
      // been allocated there.
      ShellAllocator::Instance()->Free(m_colors);
      m_colors = reinterpret_cast<FileListColors*>(lParam);
      // Colours cached from the old table would otherwise stay on the rows; the marks are kept.
      for (int index = 0; index < m_items.count; ++index)
        GetItem(index)->viewWord &= ~(kColorCached | kColorBits);
      InvalidateRect(m_list, nullptr, TRUE);
      return 0;
    case kFileListSetStripe:
      // Dropped even when the value is unchanged, since a derived stripe may have to follow a new
      // button face colour.
      DropStripeBrush();
      if (m_stripeColor != static_cast<COLORREF>(wParam)) {
        m_stripeColor = static_cast<COLORREF>(wParam);
        InvalidateRect(m_list, nullptr, TRUE);
      }
      return 0;
    case kFileListQuickFind:
      if (wParam)
        OpenQuickFind();
      else
        CloseQuickFind();
      return m_quickFind != nullptr;
    case kFileListAppend:
      // The list owns the item from here on. A failed append shows only as a returned count that
      // has not grown.
      if (lParam && AppendItem(reinterpret_cast<ShellItem*>(lParam)))
        SetCount(kBrowseNoRedraw);
      return m_items.count;
    case kFileListSystemImages: {
      IconProvider* provider = IconProvider::Instance();
      DWORD word = 0;
      SetImageLists(provider->GetSystemImageList(TRUE, &word), provider->GetSystemImageList(FALSE, &word), TRUE);
      return 0;
    }
    case kFileListGetSortKind:
      return static_cast<LRESULT>(m_sortKind);
    case kFileListSort:
      // A zero lParam forces the kind, starting ascending; any other value lets a repeated kind
      // reverse the order.
      if (wParam >= 1 && wParam <= 254)
        Sort(static_cast<int>(wParam), !lParam, TRUE, FALSE);
      return 0;
    case kDeliverNotices:
      m_notices.Deliver(m_parent);
      return 0;
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return static_cast<LRESULT>(m_extendedStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
      return static_cast<LRESULT>(SetExtendedStyle(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam)));
    case LVM_DELETEALLITEMS:
      // A non-zero wParam empties the list without freeing the items, which then stay with the
      // sender.
      ClearItems(wParam == 0);
      CallList(LVM_SETITEMCOUNT, 0, 0);
      return TRUE;
    case kParentQuery:
      return m_parent ? SendMessageW(m_parent, message, wParam, lParam) : 0;
    case LVM_SETITEMSTATE:
      if (InMarkMode() && lParam && (reinterpret_cast<LVITEMW*>(lParam)->stateMask & LVIS_SELECTED))
        return SetItemStateMarked(static_cast<int>(wParam), reinterpret_cast<LVITEMW*>(lParam));
      break;
    case LVM_GETITEMSTATE:
      if (InMarkMode() && (lParam & LVIS_SELECTED)) {
        // The control answers for the other state bits; the selected bit comes from the row's
        // mark.
        LRESULT state = CallList(message, wParam, lParam & ~LVIS_SELECTED);
        return state | (IsMarked(static_cast<int>(wParam)) ? LVIS_SELECTED : 0);
      }
      break;
    case LVM_GETNEXTITEM:
      if (InMarkMode() && (lParam & LVNI_SELECTED))
        return NextMarked(static_cast<int>(wParam), static_cast<UINT>(lParam));
      break;
    case LVM_GETSELECTEDCOUNT:
      if (InMarkMode()) {
        const int marks = MarkCount();
        // With no row marked, the control's own selection count is the answer.
        if (marks)
          return marks;
      }
      break;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam))
        return 0;
      break;
    case WM_CHAR:
      // The characters of the keys used above would find rows by prefix.
      if (wParam == u' ' || wParam == u'q' || wParam == u'Q')
        return 0;
      break;
    case WM_COMMAND:
      if (m_quickFind && reinterpret_cast<HWND>(lParam) == m_quickFind && HIWORD(wParam) == EN_CHANGE) {
        QuickFindSearch(0);
        return 0;
      }
      break;
    case WM_SIZE:
      if (m_quickFind)
        PlaceQuickFind();
      break;
    case WM_SETFOCUS:
      SendHeader(kFileListGotFocus);
      break;
    case WM_KILLFOCUS:
      SendHeader(kFileListLostFocus);
      break;
    case WM_SETFONT:
      // The bold font was made from the old font and is derived again when next needed.
      DropBoldFont();
      break;
    case WM_DESTROY: {
      // The quick find closes and the items go while the window is still known. Only then is the
      // tie cut, with the handle saved, because the control must still get this message. The
      // object itself lives on until Destroy is called.
      CloseQuickFind();
      ClearItems(TRUE);
      m_notices.Drop();
      HWND window = m_list;
      SetWindowLongW(window, GWL_USERDATA, 0);
      m_list = nullptr;
      return CallWindowProcW(s_listProc, window, message, wParam, lParam);
    }
    default:
      break;
  }
  return CallList(message, wParam, lParam);
}
