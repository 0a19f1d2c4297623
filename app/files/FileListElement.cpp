/*
 * Puts a shell file list into a skin and turns what the user does in it into menus, file commands
 * and events for the element's listener. Window messages enter through HandleMessage, which passes
 * list notices to OnNotify, a command's questions to OnConfirm and its change notices to
 * OnChangeNotice. Commands run on a Targets copy of the rows; the file operations go to a
 * ContextMenu object, and notices that arrive meanwhile set m_reload, which is read afterwards.
 * The path of an open recording about to change is announced with kCurrentMoving, kept in
 * m_newPath and m_oldPath, and settled by ReportNewPath.
 */
#include "app/files/FileListElement.h"

#include "app/files/FileDirElement.h"
#include "filemanager/dialogs/FolderChoice.h"
#include "filemanager/operations/ContextMenu.h"
#include "filemanager/views/FileListView.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"
#include "skin/SkinAttributes.h"
#include "skin/SkinContainer.h"
#include "skin/SkinElementType.h"
#include "skin/SkinWindow.h"

#include <aygshell.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

constexpr DWORD kListStyle = 0x50205209;  // child, visible, scroll bar, report, selection, labels, no header, owner data
constexpr DWORD kListExStyle = 0x0100002C;
constexpr DWORD kListExStriped = 0x0300002C;
constexpr LRESULT kListDlgCode = 4;
constexpr DWORD kBrowseFiles = 0x2000003A;
constexpr DWORD kBrowseWithFolders = 0x2010003B;
constexpr DWORD kNotifyEachFile = 0x8;
constexpr DWORD kNoNotices = 0x2;
constexpr UINT kListTapHold = static_cast<UINT>(-191);
constexpr UINT kSipChanged = 224;  // SPI_SETSIPINFO
// The three column widths from here on are fallbacks in layout units: SecondColumnWidth uses them
// when the sample text measures zero.
constexpr int kSizeColumnUnits = 50;
constexpr int kDateTimeColumnUnits = 140;
constexpr int kDateColumnUnits = 90;
constexpr int kColumnPaddingUnits = 6;  // on each side of a column's text
// The bits CapabilitiesOf asks the folder about; a menu entry that depends on another capability
// needs its bit added here.
constexpr DWORD kItemCapabilities = kCanCopy | kCanMove | kCanRename | kCanDelete | kIsFolder | kCanRestore;
// FillMenuFor takes one of these bits as the sign of targets to act on; kIsFolder and kCanRestore
// alone do not count.
constexpr DWORD kFileCommands = kCanCopy | kCanMove | kCanRename | kCanDelete;
constexpr size_t kMaxExtensionChars = 64;

// The file list's own procedure, under the tap-and-hold watch below; the
// same for every list.
WNDPROC g_viewProc = nullptr;

// A stylus held down on the list asks its parent for the item menu
// (GN_CONTEXTMENU), which the frame hands to the element.
// The name column takes what the second column leaves of the list's width,
// so that a selected row is marked across the whole list, with or without
// its scroll bar.
void FillListWidth(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  // A missing second column reads as width 0, so the name column then takes the whole client area.
  const int second = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
  // With a client area of 240 pixels and a second column of 90 the name column gets 150. When
  // nothing is left over, its width stays as it is.
  const int first = static_cast<int>(client.right) - second;
  if (first > 0 && first != SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0))
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, first);
}

LRESULT CALLBACK WatchTapAndHold(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list handles the message first and might be gone afterwards, hence the IsWindow tests
  // before it is touched again.
  const LRESULT result = CallWindowProcW(g_viewProc, list, message, wParam, lParam);
  if (message == WM_SIZE && IsWindow(list))
    FillListWidth(list);
  if (message == WM_LBUTTONDOWN && IsWindow(list)) {
    SHRGINFO gesture = {};
    gesture.cbSize = sizeof gesture;
    gesture.hwndClient = list;
    // The signed casts keep coordinates left of or above the client area negative: -1 would
    // otherwise arrive as 65535.
    gesture.ptDown = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    gesture.dwFlags = SHRG_RETURNCMD | SHRG_NOTIFYPARENT;
    // A capture the list still holds after the hold would keep drawing stylus input to it; a
    // capture of another window is left alone.
    if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU && GetCapture() == list)
      ReleaseCapture();
  }
  return result;
}

// The type's factory: reads the rectangle, makes the element, then its window. *out stays null
// until all of that has worked. previous is the element whose state MakeList may take over.
bool CreateFileList(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                    SkinElement* parent, SkinElement* previous, SkinElement** out) {
  *out = nullptr;
  RECT rect;
  if (!ReadFileElementRect(node, container, &rect))
    return false;
  FileListElement* element = NewSkinElement<FileListElement>(GetFileListElementType(), context, container, parent,
                                                              SkinElementName(node));
  if (!element)
    return false;
  if (!element->MakeList(rect, FindSkinString(node, "style"), previous)) {
    // The caller gets no pointer to a failed element, so it has to be destroyed here.
    element->Destroy();
    return false;
  }
  *out = element;
  return true;
}

// The virtual row ".." counts as a folder too, so StepFile passes over it and OnNotify's image
// request gives it the folder's icon.
BOOL IsFolderItem(const ShellItem* item) {
  return (item->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (item->attributes & kItemVirtual) != 0;
}

// The extensions of one group, one after another.
template <typename Visit>
void ForEachExtension(const WCHAR* list, Visit visit) {
  // A group is a run of zero-terminated strings closed by an empty one: "wav\0mp3\0\0" visits
  // "wav", then "mp3". A null or empty group visits nothing.
  for (const WCHAR* extension = list; extension && *extension; extension += wcslen(extension) + 1)
    visit(extension);
}

// 0 stands for no second column; kCmdColumnNone and unknown ids both give it, and
// RebuildSecondColumn then inserts none.
UINT DisplayKindOfColumn(UINT menuId) {
  switch (menuId) {
    case kCmdColumnDate: return kDisplayDate;
    case kCmdColumnSize: return kDisplaySize;
    case kCmdColumnTime: return kDisplayDateTime;
    default: return 0;
  }
}

int NominalColumnUnits(UINT kind) {
  switch (kind) {
    case kDisplaySize: return kSizeColumnUnits;
    case kDisplayDateTime: return kDateTimeColumnUnits;
    case kDisplayDate: return kDateColumnUnits;
    default: return 0;
  }
}

// With MF_POPUP the id is the submenu's handle, and the submenu is destroyed together with the
// menu it was appended to.
void AppendString(HMENU menu, UINT flags, UINT_PTR id, UINT stringId) {
  WCHAR text[64];
  LoadResString(stringId, text, 64);
  AppendMenuW(menu, flags, id, text);
}

}  // namespace

// ---- Icon groups and patterns ----

void FreeIconGroups(IconGroups groups) {
  if (!groups)
    return;
  // The array is closed by a null pointer. Groups and array are released with delete[], so both
  // have to come from new[].
  for (WCHAR** group = groups; *group; ++group)
    delete[] *group;
  delete[] groups;
}

// Sized for what the groups hold: a skin with many formats is not cut off.
WCHAR* BuildPatternList(const IconGroups groups) {
  // Each extension takes its length plus three characters, for "*." and its zero. "wav" and "mp3"
  // need 1 + 6 + 6 = 13, which holds "*.wav\0*.mp3\0\0".
  size_t chars = 1;
  for (WCHAR* const* group = groups; group && *group; ++group)
    ForEachExtension(*group, [&](const WCHAR* extension) { chars += wcslen(extension) + 3; });
  // Still 1 means that no group held an extension; the result is then null, as it is when memory
  // runs out.
  if (chars == 1)
    return nullptr;
  WCHAR* list = new (std::nothrow) WCHAR[chars];
  if (!list)
    return nullptr;
  WCHAR* next = list;
  for (WCHAR* const* group = groups; *group; ++group) {
    ForEachExtension(*group, [&](const WCHAR* extension) {
      wcscpy(next, u"*.");
      wcscpy(next + 2, extension);
      next += wcslen(extension) + 3;
    });
  }
  *next = 0;
  return list;
}

// The result also serves as the image number of the group's icon, so groups and images must be in
// the same order. Case is ignored, the first group with the extension wins, and -1 means none.
int FindIconGroup(const IconGroups groups, const WCHAR* extension) {
  if (!groups || !extension)
    return -1;
  for (int index = 0; groups[index]; ++index) {
    for (const WCHAR* candidate = groups[index]; *candidate; candidate += wcslen(candidate) + 1) {
      if (_wcsicmp(candidate, extension) == 0)
        return index;
    }
  }
  return -1;
}

// ---- Targets: the given item or the selected rows ----

// The targets are copies of their own: a change notice may reload the list,
// and free its items, while a menu or a command's question is open.
struct FileListElement::Targets {
  ShellItem** items = nullptr;
  UINT count = 0;
  ~Targets() {
    for (UINT i = 0; i < count; ++i)
      FreeShellItem(items[i]);
    delete[] items;
  }
  // Stores an absolute copy; the given item stays with its owner. items must have room for one
  // more, and count grows only on success, so the destructor frees just what was stored.
  BOOL Keep(ShellItem* item) {
    ShellItem* copy = nullptr;
    if (!item->folder || item->folder->MakeAbsoluteItem(item, &copy) != 0 || !copy)
      return FALSE;
    items[count++] = copy;
    return TRUE;
  }
  // Drops the targets that are gone from their storage since they were
  // taken; TRUE when some were there and none is left.
  BOOL DropVanished() {
    const UINT taken = count;
    UINT kept = 0;
    for (UINT i = 0; i < count; ++i) {
      WCHAR path[MAX_PATH];
      // An item outside the file system has no path to test and is kept. The others move up in
      // order: when B of A, B, C is gone, A and C remain and count becomes 2.
      const BOOL there = !(items[i]->flags & kItemKindFileSystem) ||
                         (GetItemPath(items[i], path, MAX_PATH) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES);
      if (there)
        items[kept++] = items[i];
      else
        FreeShellItem(items[i]);
    }
    count = kept;
    // A set that was empty from the start gives FALSE, so a menu opened without targets is not
    // mistaken for one whose targets vanished.
    return taken && !kept;
  }
};

// A given item is taken alone, whatever is selected; null takes the selected rows. On FALSE the
// set is empty but can still be passed on.
BOOL FileListElement::CollectTargets(ShellItem* item, Targets* targets) {
  if (item) {
    targets->items = new (std::nothrow) ShellItem*[1];
    return targets->items && targets->Keep(item);
  }
  if (!m_list)
    return FALSE;
  const int selected = static_cast<int>(SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0));
  if (selected <= 0)
    return FALSE;
  targets->items = new (std::nothrow) ShellItem*[selected];
  if (!targets->items)
    return FALSE;
  // LVM_GETNEXTITEM looks behind the row it is given, so -1 starts at the top. The count test
  // keeps the writes inside the array, and a row that cannot be copied is left out.
  int row = -1;
  while (targets->count < static_cast<UINT>(selected) &&
         (row = static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0) {
    if (ShellItem* selectedItem = m_view->GetItem(row))
      targets->Keep(selectedItem);
  }
  return targets->count > 0;
}

// The first target's folder answers for the whole set. The wanted bits go in through capabilities
// and the answer comes back in it; no target or a failed call gives 0, which hides the commands
// that need a capability.
DWORD FileListElement::CapabilitiesOf(const Targets& targets) {
  if (!targets.count || !targets.items[0]->folder)
    return 0;
  DWORD capabilities = kItemCapabilities;
  if (targets.items[0]->folder->GetAttributesOf(targets.count, targets.items, &capabilities) < 0)
    return 0;
  return capabilities;
}

// ---- Making and taking over ----

FileListElement::FileListElement(SkinContext* context, SkinContainer* container) : SkinElement(context, container) {}

// The view goes before the font and the images it draws with. m_ownImages is only the duplicate
// made by MakeList; an image list handed to SetFormatIcons is not destroyed here.
FileListElement::~FileListElement() {
  if (m_view)
    m_view->Destroy();
  if (m_font)
    DeleteObject(m_font);
  if (m_ownImages)
    ImageList_Destroy(m_ownImages);
  delete[] m_patterns;
  FreeIconGroups(m_groups);
  FreeShellItem(m_folder);
}

SkinElementType* GetFileListElementType() {
  static SkinElementType s_type("filelist", &FileListElement::HandleMessage, &CreateFileList);
  return &s_type;
}

// The order matters: window, procedure, name column, styles and font come first, and the previous
// element's state last, because ShowFolder and SetCurrentFile need a working list.
bool FileListElement::MakeList(const RECT& rect, const char* style, SkinElement* previous) {
  if (CreateFileListView(&m_view) != 0 || !m_view)
    return false;
  m_list = m_view->Create(kListStyle, &rect, m_container->window->Handle(), kFileListControlId);
  if (!m_list)
    return false;
  SendMessageW(m_list, kFileListSetDlgCode, kListDlgCode, 0);
  // Stored before WatchTapAndHold is installed, since that forwards each message to it from the
  // first one on.
  g_viewProc = reinterpret_cast<WNDPROC>(GetWindowLongW(m_list, GWL_WNDPROC));
  SetWindowLongW(m_list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchTapAndHold));
  // Inserted without a width; FillListWidth gives it one on WM_SIZE or when the second column is
  // rebuilt.
  m_view->InsertColumn(0, kDisplayTitle, u"", LVCFMT_LEFT, 0);
  // The skin's style text is merely searched for two words, this one and LVS_EX_STRIPPEDLIST;
  // anything else in it has no effect.
  if (style && strstr(style, "WS_BORDER"))
    SetWindowLongW(m_list, GWL_STYLE, GetWindowLongW(m_list, GWL_STYLE) | WS_BORDER);
  const DWORD extended = style && strstr(style, "LVS_EX_STRIPPEDLIST") ? kListExStriped : kListExStyle;
  SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, extended);
  // A border set through GWL_STYLE shows only after the frame is calculated again, which
  // SWP_FRAMECHANGED brings about without moving the window.
  SetWindowPos(m_list, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  m_font = CreateSystemFont(FALSE, FileElementFontHeight(), FALSE);
  SendMessageW(m_list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  TakeOverCommon(previous);
  if (!IsSameKind(previous))
    return true;
  FileListElement* old = static_cast<FileListElement*>(previous);
  // Groups and patterns are moved, not copied: the old pointers become null so that the old
  // element's destructor cannot free what this one now uses.
  m_groups = old->m_groups;
  old->m_groups = nullptr;
  m_patterns = old->m_patterns;
  old->m_patterns = nullptr;
  m_folderImage = old->m_folderImage;
  m_fileImage = old->m_fileImage;
  m_showFolders = old->m_showFolders;
  m_sortKind = old->m_sortKind;
  m_secondColumn = old->m_secondColumn;
  if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(old->m_list, LVM_GETIMAGELIST, LVSIL_SMALL, 0))) {
    // Duplicated so that this list does not depend on images the old element may destroy. The copy
    // is kept until SetFormatIcons brings a new list.
    m_ownImages = ImageList_Duplicate(images);
    m_view->SetImageLists(m_ownImages, nullptr, FALSE);
  }
  if (old->m_folder) {
    ShellItem* folder = nullptr;
    if (old->m_folder->folder->MakeAbsoluteItem(old->m_folder, &folder) == 0 && folder) {
      // ShowFolder keeps a copy of its own, so this one is freed right after. m_folder is still
      // null here, so the call counts as the first folder and also builds the second column.
      ShowFolder(folder);
      FreeShellItem(folder);
    }
  }
  // Comes after the folder, so that the file's row can be found and selected; without a folder the
  // path is only remembered.
  if (old->m_currentFile[0])
    SetCurrentFile(old->m_currentFile);
  return true;
}

// ---- Folders ----

const WCHAR* FileListElement::FolderPath() const { return m_folder ? m_folder->name : u""; }

// Null lists the shown folder again. Another folder is copied into m_folder, so the caller still
// owns what it passed. The result is the view's row count; a folder that cannot be resolved gives
// -1 and leaves m_folder as it was.
int FileListElement::ShowFolder(ShellItem* folder) {
  if (IsShownFolder(folder))
    return Reload();
  BOOL firstFolder = FALSE;
  if (folder) {
    ShellItem* shown = nullptr;
    // Set again below only on the way up through "..", so that a former name does not select a row
    // in an unrelated folder.
    m_leftFolder[0] = 0;
    if (folder->attributes & kItemVirtual) {  // "..": the parent of the shown folder
      if (!m_folder)
        return -1;
      WCHAR parent[MAX_PATH];
      wcsncpy(parent, m_folder->name, MAX_PATH - 1);
      parent[MAX_PATH - 1] = 0;
      WCHAR* cut = wcsrchr(parent, u'\\');
      if (cut) {
        // The name is saved before the cut ends the string: "\Music\Live" becomes "\Music" and
        // "Live" is remembered. For "\Music" the backslash itself is kept, which leaves the root
        // "\".
        wcscpy(m_leftFolder, cut + 1);
        cut[cut == parent ? 1 : 0] = 0;
      }
      if (ItemFromPath(parent, &shown) != 0)
        shown = nullptr;
    } else if (folder->folder->MakeAbsoluteItem(folder, &shown) != 0) {
      shown = nullptr;
    }
    if (!shown)
      return -1;
    // Must be read before m_folder is replaced. The old folder is freed only now because its name
    // was needed for the parent's path.
    firstFolder = m_folder == nullptr;
    FreeShellItem(m_folder);
    m_folder = shown;
  }
  if (!m_folder || !m_view)
    return -1;
  // Without format icons no pattern matches: only folders are listed.
  const DWORD flags = m_showFolders ? kBrowseWithFolders : kBrowseFiles;
  const int count = m_view->Browse(m_folder, flags, m_sortKind, reinterpret_cast<uintptr_t>(m_patterns), 0);
  // The second column waits for a folder; once it is there, it stays as
  // it is from folder to folder.
  if (firstFolder)
    RebuildSecondColumn();
  // After ".." the folder just left is selected in its parent; in other cases, or when it is not
  // listed, the first row is.
  const int row = m_leftFolder[0] ? FindRowByName(m_leftFolder) : -1;
  if (count > 0)
    SelectRow(row >= 0 ? row : 0);
  return count;
}

BOOL FileListElement::IsShownFolder(const ShellItem* folder) const {
  // Null stands for the shown folder, so the answer is TRUE as soon as there is one; this is what
  // sends ShowFolder(nullptr) to Reload.
  if (!folder)
    return m_folder != nullptr;
  WCHAR path[MAX_PATH];
  return m_folder && !(folder->attributes & kItemVirtual) && GetItemPath(folder, path, MAX_PATH) &&
         _wcsicmp(path, FolderPath()) == 0;
}

// The shown folder listed anew keeps the rows the user selected, by name,
// so that a command chosen meanwhile acts on what the user chose; rows
// that are gone stay unselected. While a name is edited in place the list
// waits: the edit belongs to its row.
int FileListElement::Reload() {
  if (!m_view)
    return -1;
  if (SendMessageW(m_list, LVM_GETEDITCONTROL, 0, 0)) {
    // The LVN_ENDLABELEDITW case in OnNotify finds the flag and lists anew then; until that time
    // the present row count is returned.
    m_reloadAfterEdit = TRUE;
    return m_view->Count();
  }
  return ListAnew();
}

int FileListElement::ListAnew() {
  // Selection and focused name are saved before Browse, since row numbers and items do not outlast
  // it.
  Targets selected;
  const BOOL hadSelection = CollectTargets(nullptr, &selected);
  const int focused = static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  WCHAR focusedName[MAX_PATH] = {};
  if (ShellItem* item = focused >= 0 ? m_view->GetItem(focused) : nullptr)
    wcsncpy(focusedName, ItemNamePart(item), MAX_PATH - 1);
  const DWORD flags = m_showFolders ? kBrowseWithFolders : kBrowseFiles;
  const int count = m_view->Browse(m_folder, flags, m_sortKind, reinterpret_cast<uintptr_t>(m_patterns), 0);
  if (count <= 0)
    return count;
  // Only a list that had no selection gets its first row selected; if all the selected rows are
  // gone, nothing is selected, so no command can hit a file the user did not choose.
  if (!hadSelection) {
    SelectRow(0);
    return count;
  }
  ClearSelection();
  // Looked up by name because rows shift: if "B.wav" was in row 2 and a new "A.wav" sorts before
  // it, "B.wav" is selected in row 3.
  for (UINT i = 0; i < selected.count; ++i) {
    const int row = FindRowByName(ItemNamePart(selected.items[i]));
    if (row >= 0)
      ListView_SetItemState(m_list, row, LVIS_SELECTED, LVIS_SELECTED);
  }
  const int focusRow = focusedName[0] ? FindRowByName(focusedName) : -1;
  if (focusRow >= 0)
    ListView_SetItemState(m_list, focusRow, LVIS_FOCUSED, LVIS_FOCUSED);
  return count;
}

BOOL FileListElement::HasSelection() const {
  return m_list && SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
}

// The second column is as wide as its widest text in the list's font (a
// late date, a large size), and never more than half the list: the name
// beside it stays readable at every size.
int FileListElement::SecondColumnWidth(UINT kind, int listWidth) const {
  WCHAR sample[64] = u"9999K";
  if (kind == kDisplayDate || kind == kDisplayDateTime) {
    // The 0 is the day of the week, which SystemTimeToFileTime ignores, so it need not agree with
    // the date.
    const SYSTEMTIME late = {2028, 12, 0, 28, 23, 58, 58, 0};
    FILETIME time = {};
    SystemTimeToFileTime(&late, &time);
    if (kind == kDisplayDate)
      FormatFileDate(&time, sample, FALSE);
    else
      FormatFileTime(&time, sample, FALSE);
  }
  HDC dc = GetDC(m_list);
  // A fresh device context holds the system font, so the list's own is selected for measuring and
  // the former one put back before the release.
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(m_list, WM_GETFONT, 0, 0)));
  SIZE extent = {};
  GetTextExtentPoint32W(dc, sample, static_cast<int>(wcslen(sample)), &extent);
  SelectObject(dc, previous);
  ReleaseDC(m_list, dc);
  const int padding = 2 * LayoutScale::ScaleX(kColumnPaddingUnits);
  // Where one unit is one pixel, a text of 80 pixels asks for 80 + 2 * 6 = 92. A list 160 pixels
  // wide allows only 80 of them.
  const int width = extent.cx > 0 ? extent.cx + padding : LayoutScale::ScaleX(NominalColumnUnits(kind));
  return std::min(width, listWidth / 2);
}

void FileListElement::RebuildSecondColumn() {
  if (!m_list)
    return;
  // Deleting a column that is not there merely fails, so the first build and a change of kind take
  // the same path.
  SendMessageW(m_list, LVM_DELETECOLUMN, 1, 0);
  RECT client;
  GetClientRect(m_list, &client);
  const UINT kind = DisplayKindOfColumn(m_secondColumn);
  const int second = kind && m_folder ? SecondColumnWidth(kind, client.right) : 0;
  if (second)
    m_view->InsertColumn(1, kind, u"", LVCFMT_RIGHT, second);
  // Has to follow the insertion, because the name column gets what the second one leaves.
  FillListWidth(m_list);
  InvalidateRect(m_list, nullptr, TRUE);
}

// Compares the name part without regard to case, from the last row up, and gives -1 when there is
// none. Needs m_view and a name that is not null.
int FileListElement::FindRowByName(const WCHAR* name) {
  for (int row = m_view->Count() - 1; row >= 0; --row) {
    ShellItem* item = m_view->GetItem(row);
    if (item && _wcsicmp(ItemNamePart(item), name) == 0)
      return row;
  }
  return -1;
}

void FileListElement::ClearSelection() {
  // Row -1 addresses all rows with one message.
  ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED);
}

// The list allows several selected rows and setting one leaves the others as they are, so the
// selection is cleared first.
void FileListElement::SelectRow(int row) {
  ClearSelection();
  ListView_SetItemState(m_list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(m_list, row, FALSE);
}

// With SHGFI_USEFILEATTRIBUTES the shell judges by name and attributes alone, so the file need not
// exist. The caller destroys the icon; null means there was none.
HICON ShellSmallIcon(const WCHAR* name, DWORD attributes) {
  SHFILEINFO info = {};
  if (!SHGetFileInfo(name, attributes, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
    return nullptr;
  return info.hIcon;
}

namespace {

int AddShellIcon(HIMAGELIST images, const WCHAR* name, DWORD attributes) {
  HICON icon = ShellSmallIcon(name, attributes);
  if (!icon)
    return 0xFFFF;
  const int index = ImageList_AddIcon(images, icon);
  // The image list has taken its own copy of the picture by now. Both ways of failing give 0xFFFF
  // instead of an index.
  DestroyIcon(icon);
  return index < 0 ? 0xFFFF : index;
}

}  // namespace

// The groups' icons come first; the folder's and a plain file's follow,
// added once to a list that holds only the groups' icons.
void FileListElement::SetFormatIcons(HIMAGELIST images, IconGroups groups) {
  int groupCount = 0;
  while (groups && groups[groupCount])
    ++groupCount;
  // With 5 groups and 5 images the two shell icons are appended and normally become 5 and 6. A
  // list that already holds more is taken to have them there, so handing the same list over again
  // adds nothing.
  if (images && ImageList_GetImageCount(images) == groupCount) {
    m_folderImage = AddShellIcon(images, u"\\Windows", FILE_ATTRIBUTE_DIRECTORY);
    m_fileImage = AddShellIcon(images, u"file", FILE_ATTRIBUTE_NORMAL);
  } else if (images) {
    m_folderImage = groupCount;
    m_fileImage = groupCount + 1;
  }
  if (m_view)
    m_view->SetImageLists(images, nullptr, FALSE);
  // The duplicate can go only now that the view has been given the new list.
  if (m_ownImages) {
    ImageList_Destroy(m_ownImages);
    m_ownImages = nullptr;
  }
  // The element owns groups from here on. It must not be the array already held, which is freed
  // first. The new patterns take effect with the next Browse.
  FreeIconGroups(m_groups);
  m_groups = groups;
  delete[] m_patterns;
  m_patterns = BuildPatternList(m_groups);
}

void FileListElement::SetShowFolders(BOOL show) {
  // The value is reduced to TRUE or FALSE, and the folder is listed again because Browse receives
  // the choice as a flag.
  m_showFolders = show ? TRUE : FALSE;
  ShowFolder(nullptr);
}

// Only name, size and date sort the list.
void FileListElement::SetSortBy(DWORD kind) {
  m_sortKind = kind == kSortByDate || kind == kSortBySize ? kind : kSortByName;
  ShowFolder(nullptr);
}

void FileListElement::SetSecondColumn(UINT menuId) {
  // Keeps the menu id rather than the display kind, so that AppendViewMenu can check the entry;
  // kCmdColumnNone and unknown ids become 0.
  m_secondColumn = DisplayKindOfColumn(menuId) ? menuId : 0;
  RebuildSecondColumn();
}

// ---- The current file ----

BOOL FileListElement::IsCurrentFile(const WCHAR* path) const {
  // While no file is current nothing matches, not even an empty path.
  return m_currentFile[0] && path && _wcsicmp(m_currentFile, path) == 0;
}

void FileListElement::SetCurrentFile(const WCHAR* path) {
  // The path is remembered even when the file is missing or lies in another folder. Null forgets
  // it and leaves the selection alone.
  if (path) {
    wcsncpy(m_currentFile, path, MAX_PATH - 1);
    m_currentFile[MAX_PATH - 1] = 0;
  } else {
    m_currentFile[0] = 0;
  }
  if (!m_list || !m_folder || !path)
    return;
  const DWORD attributes = GetFileAttributesW(path);
  const WCHAR* name = wcsrchr(path, u'\\');
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) || !name)
    return;
  // For "\Music\a.wav" the folder part has 6 characters; a shown "\Music\" loses its last
  // backslash and has 6 as well. Equal lengths are required, so "\Music2" does not pass for
  // "\Music".
  const size_t folderChars = name == path ? 1 : static_cast<size_t>(name - path);  // "\" for the root
  const WCHAR* shown = FolderPath();
  const size_t shownChars = wcslen(shown) - (wcslen(shown) > 1 && shown[wcslen(shown) - 1] == u'\\' ? 1 : 0);
  // A file from elsewhere does not change the shown folder; it only takes the selection away.
  if (folderChars != shownChars || _wcsnicmp(path, shown, folderChars) != 0) {
    ClearSelection();
    return;
  }
  int row = FindRowByName(name + 1);
  // A file made since the last listing has no row yet, so the folder is listed again once and
  // searched a second time.
  if (row < 0 && ShowFolder(nullptr) > 0)
    row = FindRowByName(name + 1);
  if (row >= 0)
    SelectRow(row);
  else
    ClearSelection();
}

// Makes the next file, or the previous one for a negative direction, the current file, starting
// from the focused row and going round at the ends. path must hold MAX_PATH characters; it is
// empty on FALSE.
BOOL FileListElement::StepFile(int direction, WCHAR* path) {
  path[0] = 0;
  const int count = m_view ? m_view->Count() : 0;
  if (count <= 0)
    return FALSE;
  int start = static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  // Without a focused row the start is chosen so that the first step lands on row 0 going forward
  // and on the last row going back.
  if (start < 0 || start >= count)
    start = direction < 0 ? 0 : count - 1;
  // One row back is count - 1 rows on; the product of two row counts could
  // overflow in a big folder, so each step wraps on its own.
  const int step = direction < 0 ? count - 1 : 1;
  int row = start;
  // With 5 rows and the focus on row 1, stepping back visits 0, 4, 3, 2 and finally 1 itself, so a
  // lone file is found again.
  for (int visited = 1; visited <= count; ++visited) {
    row = (row + step) % count;
    ShellItem* item = m_view->GetItem(row);
    if (!item || IsFolderItem(item) || !GetItemPath(item, path, MAX_PATH))
      continue;
    SetCurrentFile(path);
    return TRUE;
  }
  path[0] = 0;
  return FALSE;
}

BOOL FileListElement::GetSelectedPath(WCHAR* path) {
  path[0] = 0;
  if (!m_list)
    return FALSE;
  // Only the first selected row counts: a folder there gives FALSE even when files are selected
  // below it.
  const int row = static_cast<int>(SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  ShellItem* item = row >= 0 ? m_view->GetItem(row) : nullptr;
  return item && !IsFolderItem(item) && GetItemPath(item, path, MAX_PATH);
}

// ---- Menus ----

void FileListElement::AppendViewMenu(HMENU menu) {
  HMENU view = CreatePopupMenu();
  HMENU column = CreatePopupMenu();
  HMENU sort = CreatePopupMenu();
  // A menu not yet appended belongs to no other menu, so the ones that were made are destroyed
  // here; DestroyMenu merely fails for a null one.
  if (!view || !column || !sort) {
    DestroyMenu(view);
    DestroyMenu(column);
    DestroyMenu(sort);
    return;
  }
  AppendString(view, MF_STRING | (m_showFolders ? MF_CHECKED : 0), kCmdShowFolders, IDS_SHOW_FOLDERS);
  const UINT columns[] = {kCmdColumnDate, kCmdColumnTime, kCmdColumnSize, kCmdColumnNone};
  // 0 has to be turned into the id of the "none" entry. The ids below double as string ids of
  // their texts.
  const UINT shown = m_secondColumn ? m_secondColumn : kCmdColumnNone;
  for (UINT id : columns)
    AppendString(column, MF_STRING | (id == shown ? MF_CHECKED : 0), id, id);
  AppendString(view, MF_POPUP, reinterpret_cast<UINT_PTR>(column), IDS_SHOW_COLUMN);
  const UINT sorts[] = {kCmdSortName, kCmdSortDate, kCmdSortSize};
  for (UINT id : sorts)
    AppendString(sort, MF_STRING, id, id);
  UpdateSortChecks(sort);
  AppendString(view, MF_POPUP, reinterpret_cast<UINT_PTR>(sort), IDS_SORT_BY);
  AppendString(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), IDS_VIEW);
}

void FileListElement::UpdateSortChecks(HMENU menu) {
  const UINT checked = m_sortKind == kSortByDate ? kCmdSortDate : m_sortKind == kSortBySize ? kCmdSortSize : kCmdSortName;
  // Clears the marks of the whole id range and sets one, so kCmdSortDate must lie between the
  // other two ids.
  CheckMenuRadioItem(menu, kCmdSortName, kCmdSortSize, checked, MF_BYCOMMAND);
}

BOOL FileListElement::FillMenu(HMENU menu, ShellItem* item) {
  if (!menu)
    return FALSE;
  Targets targets;
  // The result is not needed: without targets the menu still gets the commands that serve the list
  // itself.
  CollectTargets(item, &targets);
  FillMenuFor(menu, targets);
  return TRUE;
}

void FileListElement::FillMenuFor(HMENU menu, const Targets& targets) {
  const DWORD capabilities = CapabilitiesOf(targets);
  // Capabilities that could not be read lack the folder bit too, so oneFile alone proves little;
  // Export and Properties also require fileCommands.
  const BOOL oneFile = targets.count == 1 && !(capabilities & kIsFolder);
  const BOOL fileCommands = (capabilities & kFileCommands) != 0;
  if (fileCommands && oneFile)
    AppendString(menu, MF_STRING, kCmdFileExport, IDS_CMD_EXPORT);
  if (capabilities & kCanCopy)
    AppendString(menu, MF_STRING, kCmdCopyTo, IDS_CMD_COPY_TO);
  if (capabilities & kCanMove)
    AppendString(menu, MF_STRING, kCmdMoveTo, IDS_CMD_MOVE_TO);
  if (capabilities & kCanCopy) {
    if (HMENU sendTo = CreatePopupMenu()) {
      AppendString(sendTo, MF_STRING, kCmdSendInfrared, IDS_SHELL_INFRARED);
      AppendString(sendTo, MF_STRING, kCmdSendBluetooth, IDS_SHELL_BLUETOOTH);
      AppendString(sendTo, MF_STRING, kCmdMail, IDS_SHELL_EMAIL);
      AppendString(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sendTo), IDS_CMD_SEND_TO);
    }
  }
  const BOOL inRecycleBin = m_folder && (m_folder->attributes & kItemRecycled);
  // Targets that can be copied but neither renamed nor deleted hide New Folder; with no target at
  // all it is offered.
  if (m_showFolders && !inRecycleBin && (!fileCommands || (capabilities & (kCanRename | kCanDelete))))
    AppendString(menu, MF_STRING, kCmdNewFolder, IDS_SHELL_NEW_FOLDER);
  if (capabilities & kCanRename)
    AppendString(menu, MF_STRING, kCmdRenameFile, IDS_CMD_RENAME);
  // A file in the Recycle Bin goes back where it was deleted from.
  if (capabilities & kCanRestore)
    AppendString(menu, MF_STRING, kCmdRestore, IDS_SHELL_RESTORE);
  if (capabilities & kCanDelete)
    AppendString(menu, MF_STRING, kCmdDelete, IDS_SHELL_DELETE);
  AppendViewMenu(menu);
  if (fileCommands && oneFile)
    AppendString(menu, MF_STRING, kCmdFileProperties, IDS_CMD_PROPERTIES);
}

// The menu's commands act on what the user held (or had selected) when it
// opened: the targets are taken before the menu, and those gone meanwhile
// are left out.
void FileListElement::ShowItemMenuAt(POINT screenPoint) {
  // TrackPopupMenuEx runs a message loop in which another tap-and-hold notice can arrive; the flag
  // keeps it from opening a second menu.
  if (m_menuOpen || !m_list)
    return;
  POINT client = screenPoint;
  ScreenToClient(m_list, &client);
  LVHITTESTINFO hit = {};
  hit.pt = client;
  const int row = static_cast<int>(SendMessageW(m_list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  Targets targets;
  // A row under the stylus becomes the only target even if others are selected; beside the rows
  // the selection counts.
  CollectTargets(row >= 0 ? m_view->GetItem(row) : nullptr, &targets);
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return;
  m_menuOpen = TRUE;
  FillMenuFor(menu, targets);
  // TPM_RETURNCMD hands the choice back as the result, with 0 for a dismissed menu, so it can be
  // run on the targets taken above.
  const UINT command = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                          screenPoint.x, screenPoint.y, ::GetParent(m_list), nullptr));
  DestroyMenu(menu);
  m_menuOpen = FALSE;
  if (!command)
    return;
  m_newPath[0] = 0;
  // DropVanished stands first because it must clear out lost targets for whatever command follows.
  // If none is left, item commands are dropped while sorting or columns still work.
  if (targets.DropVanished() && IsItemCommand(command))
    return;
  RunCommand(command, targets);
}

// ---- Commands ----

BOOL FileListElement::HandleCommand(UINT command, ShellItem* item) {
  // A path left over from an earlier command must not be reported as the result of this one.
  m_newPath[0] = 0;
  Targets targets;
  CollectTargets(item, &targets);  // none for New Folder in an empty list
  return RunCommand(command, targets);
}

// The commands that need a target; the others serve the list itself.
BOOL FileListElement::IsItemCommand(UINT command) {
  // The library commands span 1000 ids from kCmdOpenItem on. kCmdNewFolder is left out because it
  // works without a target.
  return (command >= kCmdOpenItem && command <= kCmdOpenItem + 999 && command != kCmdNewFolder) ||
         command == kCmdFileExport || command == kCmdFileProperties || command == kCmdCopyTo ||
         command == kCmdMoveTo || command == kCmdRenameFile;
}

// The range of library ids counts as handled whatever comes of it; FALSE means that the command is
// not known here.
BOOL FileListElement::RunCommand(UINT command, const Targets& targets) {
  if (command >= kCmdOpenItem && command <= kCmdOpenItem + 999) {
    RunLibraryCommand(command, targets, nullptr);
    return TRUE;
  }
  WCHAR path[MAX_PATH] = {};
  // For none or several targets the Export and Properties events carry 0. path lives on this stack
  // frame, so a listener that needs it later must copy it.
  const BOOL onePath = targets.count == 1 && GetItemPath(targets.items[0], path, MAX_PATH);
  switch (command) {
    case kCmdFileExport:
      FireWideEvent(this, kExportAsked, onePath ? reinterpret_cast<intptr_t>(path) : 0, 0);
      return TRUE;
    case kCmdFileProperties:
      FireWideEvent(this, kPropertiesAsked, onePath ? reinterpret_cast<intptr_t>(path) : 0, 0);
      return TRUE;
    case kCmdCopyTo:
    case kCmdMoveTo:
      if (targets.count)
        CopyOrMoveTo(command == kCmdMoveTo, targets);
      return TRUE;
    case kCmdRenameFile:
      if (targets.count)
        StartRename(targets);
      return TRUE;
    case kCmdSortName:
      SetSortBy(kSortByName);
      return TRUE;
    case kCmdSortDate:
      SetSortBy(kSortByDate);
      return TRUE;
    case kCmdSortSize:
      SetSortBy(kSortBySize);
      return TRUE;
    case kCmdColumnNone:
    case kCmdColumnDate:
    case kCmdColumnSize:
    case kCmdColumnTime:
      SetSecondColumn(command);
      return TRUE;
    case kCmdShowFolders:
      SetShowFolders(!m_showFolders);
      return TRUE;
    default:
      return FALSE;
  }
}

// Null when there is no handler or the folder refuses; otherwise the caller must Release the
// object. targets may be empty.
ContextMenu* FileListElement::CommandObject(ShellFolder* handler, const Targets& targets, DWORD flags) {
  void* object = nullptr;
  if (!handler || handler->GetUiObjectOf(::GetParent(m_list), targets.count, targets.items,
                                         MakeUiObjectId(kUiContextMenu), &flags, &object) < 0)
    return nullptr;
  return static_cast<ContextMenu*>(object);
}

void FileListElement::OpenItem(ShellItem* item) {
  // The bit asked about goes in set and has to come back cleared for a file to be taken as one.
  DWORD capabilities = kIsFolder;
  item->folder->GetAttributesOf(1, &item, &capabilities);
  WCHAR path[MAX_PATH];
  if (!(capabilities & kIsFolder)) {
    if ((item->flags & kItemKindFileSystem) && GetItemPath(item, path, MAX_PATH))
      FireWideEvent(this, kFileActivated, reinterpret_cast<intptr_t>(path), 0);
    return;
  }
  // A recycled folder holds no recording to play and is not browsed here.
  if (item->attributes & kItemRecycled)
    return;
  // m_folder is passed on rather than item, because it is the folder now shown: for ".." that is
  // the parent.
  if (ShowFolder(item) >= 0)
    FireWideEvent(this, kFolderEntered, reinterpret_cast<intptr_t>(m_folder), 0);
}

void FileListElement::RunLibraryCommand(UINT command, const Targets& targets, ShellItem* argument) {
  if (command == kCmdOpenItem) {
    if (targets.count)
      OpenItem(targets.items[0]);
    return;
  }
  // The shown folder's handler; a current recording outside any shown
  // folder is served by its own.
  ShellFolder* handler = m_folder ? m_folder->folder : targets.count ? targets.items[0]->folder : nullptr;
  ContextMenu* menu = CommandObject(handler, targets, kNotifyEachFile);
  if (!menu)
    return;
  // Copy and move bring their destination as argument; other commands get the shown folder.
  const uintptr_t target = reinterpret_cast<uintptr_t>(argument ? argument : m_folder);
  // Read before the command, since Properties may change the attribute. For a hidden target the
  // list is then reloaded even without a change notice.
  const BOOL hiddenFirst = targets.count && (targets.items[0]->attributes & FILE_ATTRIBUTE_HIDDEN);
  if (menu->QueryCommandState(command, target, 0) == 0) {
    // These belong to one command and are set by OnConfirm and OnChangeNotice. m_deleteAnswer is 0
    // until asked, then 1 for yes or -1 for no.
    m_deleteAnswer = 0;
    m_deleteAnswerForGood = FALSE;
    m_reload = FALSE;
    menu->InvokeCommand(command, target, 0);
  }
  menu->Release();
  if (command == kCmdProperties && hiddenFirst)
    m_reload = TRUE;
  // Comes also after a command that QueryCommandState refused, since the listener may already have
  // been told to let the recording go.
  ReportNewPath();
  if (m_reload) {
    m_reload = FALSE;
    ShowFolder(nullptr);
  }
}

// Each question gets a buffer of its own: the chosen folder must not come
// back as the folder offered first, nor carry what another call left.
void FileListElement::CopyOrMoveTo(BOOL move, const Targets& targets) {
  WCHAR destination[MAX_PATH] = {};
  const WCHAR initialFolder[MAX_PATH] = {};
  if (!ChooseFolder(::GetParent(m_list), move ? IDS_CMD_MOVE_TO : IDS_CMD_COPY_TO, destination, initialFolder))
    return;
  ShellItem* folder = nullptr;
  if (ItemFromPath(destination, &folder) != 0 || !folder)
    return;
  for (UINT i = 0; i < targets.count; ++i) {
    WCHAR path[MAX_PATH];
    WCHAR moved[MAX_PATH];
    // A file whose joined path does not fit is passed over here without an event, but it stays
    // among the targets given to the command.
    if (!GetItemPath(targets.items[i], path, MAX_PATH) || !JoinPathIfFits(moved, destination, ItemNamePart(targets.items[i])))
      continue;
    // Moving the open "\A\x.wav" to "\B" lets it go and notes "\B\x.wav", with the old path to
    // fall back on. Copying another "x.wav" over an open "\B\x.wav" lets that one go and notes it
    // alone.
    if (move && IsCurrentFile(path)) {
      FireWideEvent(this, kCurrentMoving, reinterpret_cast<intptr_t>(path), 0);
      NoteNewPath(moved, path);
    } else if (IsCurrentFile(moved) && !IsCurrentFile(path)) {
      // As for a rename: the open recording would be replaced.
      FireWideEvent(this, kCurrentMoving, reinterpret_cast<intptr_t>(moved), 0);
      NoteNewPath(moved);
    }
  }
  RunLibraryCommand(move ? kCmdMove : kCmdCopy, targets, folder);
  FreeShellItem(folder);
}

// oldPath is where the file is looked for first afterwards. Without one m_oldPath is emptied, so
// that an earlier command's path cannot be reported.
void FileListElement::NoteNewPath(const WCHAR* path, const WCHAR* oldPath) {
  wcsncpy(m_newPath, path, MAX_PATH - 1);
  m_newPath[MAX_PATH - 1] = 0;
  wcsncpy(m_oldPath, oldPath ? oldPath : u"", MAX_PATH - 1);
  m_oldPath[MAX_PATH - 1] = 0;
}

// A move that was refused or failed left the file where it was: that is
// where it opens again.
void FileListElement::ReportNewPath() {
  if (!m_newPath[0])
    return;
  WCHAR path[MAX_PATH];
  const BOOL stayed = m_oldPath[0] && GetFileAttributesW(m_oldPath) != INVALID_FILE_ATTRIBUTES;
  wcscpy(path, stayed ? m_oldPath : m_newPath);
  // Both are emptied before the event, so that a command started by the listener does not report
  // them again; path is a copy for this reason.
  m_newPath[0] = 0;
  m_oldPath[0] = 0;
  FireWideEvent(this, kCurrentMoved, reinterpret_cast<intptr_t>(path), 0);
}

// The name is edited in the row of the target, found by its name: rows
// move when the list is listed anew.
void FileListElement::StartRename(const Targets& targets) {
  // Exactly one target is needed, still listed and allowed to be renamed; otherwise nothing
  // happens and no event is raised.
  const int row = targets.count == 1 ? FindRowByName(ItemNamePart(targets.items[0])) : -1;
  if (row < 0 || !(CapabilitiesOf(targets) & kCanRename))
    return;
  ShellItem* item = targets.items[0];
  WCHAR path[MAX_PATH];
  if (!GetItemPath(item, path, MAX_PATH))
    return;
  WCHAR asked[MAX_PATH];
  wcscpy(asked, path);
  BOOL handled = FALSE;
  FireWideEvent(this, kLabelEditStarts, 0, 0);
  FireWideEvent(this, kRenameAsked, reinterpret_cast<intptr_t>(asked), reinterpret_cast<intptr_t>(&handled));
  // The listener did not take the question over, so the name is edited in its row. kLabelEditEnds
  // then comes from LVN_ENDLABELEDITW, not from here.
  if (!handled) {
    SelectRow(row);
    EditLabelOf(row);
    return;
  }
  const WCHAR* newName = wcsrchr(asked, u'\\');
  // An unchanged path, or one that ends in a backslash, renames nothing. Just the part behind the
  // last backslash is used, so a different folder in asked has no effect.
  if (wcscmp(asked, path) != 0 && newName && newName[1] && RenameItem(item, newName + 1)) {
    ShowFolder(nullptr);
    const int row = FindRowByName(newName + 1);
    if (row >= 0)
      SelectRow(row);
  }
  // The keys come back also when the dialog changed nothing.
  FireWideEvent(this, kLabelEditEnds, 0, 0);
}

void FileListElement::EditLabelOf(int row) {
  // LVM_EDITLABELW needs the list to have the focus. Messages left by the focus change are handled
  // first, because an open edit ends when it loses the focus.
  SetFocus(m_list);
  PumpMessages();
  SendMessageW(m_list, LVM_EDITLABELW, row, 0);
}

BOOL FileListElement::RenameItem(ShellItem* item, const WCHAR* newName) {
  WCHAR oldPath[MAX_PATH];
  WCHAR newPath[MAX_PATH];
  if (!GetItemPath(item, oldPath, MAX_PATH))
    return FALSE;
  // A name too long for its folder still goes to the command, which says
  // so: the edit must not just snap back to the old name.
  const BOOL fits = ReplaceFileName(newPath, oldPath, newName) != nullptr;
  // Closing the current file forgets which it was: whether it is the one
  // renamed is kept here.
  const BOOL renamesCurrent = fits && IsCurrentFile(oldPath);
  if (renamesCurrent) {
    FireWideEvent(this, kCurrentMoving, reinterpret_cast<intptr_t>(oldPath), 0);
    // No old path is noted: the command's result tells whether the rename worked, and on failure
    // the old path replaces this one below.
    NoteNewPath(newPath);
  } else if (fits && IsCurrentFile(newPath)) {
    // The name is the open recording's: the player lets its file go before
    // the rename may replace it, and opens whatever bears the name after.
    FireWideEvent(this, kCurrentMoving, reinterpret_cast<intptr_t>(newPath), 0);
    NoteNewPath(newPath);
  }
  Targets targets;
  CollectTargets(item, &targets);
  BOOL renamed = FALSE;
  if (ContextMenu* menu = CommandObject(item->folder, targets, kNoNotices)) {
    // The new name goes in the argument where copy and move pass a folder item; 0 means success.
    renamed = menu->InvokeCommand(kCmdRename, reinterpret_cast<uintptr_t>(newName), 0) == 0;
    menu->Release();
  }
  if (renamed)
    FireWideEvent(this, kFileRenamed, reinterpret_cast<intptr_t>(newPath), reinterpret_cast<intptr_t>(oldPath));
  else if (renamesCurrent)
    NoteNewPath(oldPath);  // the closed file opens again where it stayed
  // Follows kFileRenamed, so the listener has heard of the new name before it is told where the
  // recording is now.
  ReportNewPath();
  return renamed;
}

// ---- Messages ----

void FileListElement::FillDisplayInfo(NMLVDISPINFOW* info) {
  LRESULT ignored = 0;
  // The view answers the whole request first; afterwards only the image is replaced, and only when
  // it was asked for.
  m_view->HandleNotify(kFileListControlId, &info->hdr, &ignored);
  if (!(info->item.mask & LVIF_IMAGE))
    return;
  ShellItem* item = m_view->GetItem(info->item.iItem);
  if (!item)
    return;
  // The group's number is the image number. A file whose extension is in no group gets -1 here and
  // so the plain file's icon.
  const int group = IsFolderItem(item) ? -1 : FindIconGroup(m_groups, ItemExtension(item));
  info->item.iImage = IsFolderItem(item) ? m_folderImage : group >= 0 ? group : m_fileImage;
}

LRESULT FileListElement::OnNotify(NMHDR* header, BOOL* handled) {
  *handled = TRUE;
  LRESULT result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(header));
      return 0;
    case LVN_ODCACHEHINT:
      return 0;  // types are not resolved ahead
    case kFileListRename: {
      NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      ShellItem* item = reinterpret_cast<ShellItem*>(info->item.lParam);
      // Without an item or a text nothing is renamed and the answer is FALSE.
      return item && info->item.pszText && RenameItem(item, info->item.pszText) ? TRUE : FALSE;
    }
    case kFileListActivate: {
      ShellItem* item = reinterpret_cast<ShellItem*>(reinterpret_cast<NMLISTVIEW*>(header)->lParam);
      // HandleCommand works on a copy of the item, which matters here: opening a folder lists
      // other rows and frees the ones the notice points to.
      HandleCommand(kCmdOpenItem, item);
      return 0;
    }
    case kListTapHold:
      ShowItemMenuAt(reinterpret_cast<NMLISTVIEW*>(header)->ptAction);
      return 0;
    case GN_CONTEXTMENU:
      ShowItemMenuAt(reinterpret_cast<NMRGINFO*>(header)->ptAction);
      return 0;
    case LVN_ENDLABELEDITW:
      // Has the parent look at the input panel again after the edit; being posted, it is handled
      // after this notice.
      PostMessageW(::GetParent(m_list), WM_SETTINGCHANGE, kSipChanged, 0);
      FireWideEvent(this, kLabelEditEnds, 0, 0);
      m_view->HandleNotify(kFileListControlId, header, &result);
      // A reload put off by Reload runs only after the view is done with the notice, which still
      // refers to the edited row.
      if (m_reloadAfterEdit) {
        m_reloadAfterEdit = FALSE;
        ListAnew();
      }
      return result;
    case LVN_ITEMACTIVATE:
      // With several rows selected an activation opens nothing.
      if (SendMessageW(m_list, LVM_GETSELECTEDCOUNT, 0, 0) == 1) {
        const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
        if (ShellItem* item = m_view->GetItem(row))
          HandleCommand(kCmdOpenItem, item);
      }
      return 0;
    default:
      *handled = m_view->HandleNotify(kFileListControlId, header, &result);
      return result;
  }
}

// The delete question is asked once per command; the answer holds for
// every further file of it.
LRESULT FileListElement::OnConfirm(ConfirmRequest* request) {
  // A result of 1 lets the operation go ahead with the file and 0 keeps it from doing so;
  // kAnswerCancel in request->answer gives up the rest as well.
  HWND owner = ::GetParent(m_list);
  WCHAR caption[64];
  LoadResString(IDS_PROGRAM_CAPTION, caption, 64);
  // A file the Recycle Bin cannot take (too large, a full card) is deleted
  // for good only when the user says so for that file: the command's
  // question spoke of the bin.
  if ((request->what & kAskDeleteForGood) && m_deleteAnswer > 0 && !m_deleteAnswerForGood)
    return AskDeleteForGood(request);
  if (request->what & kAskDelete) {
    WCHAR question[2 * MAX_PATH] = {};
    FireWideEvent(this, kDeleteQuestion, reinterpret_cast<intptr_t>(question), 0);
    // The listener words the question; if it leaves the buffer empty, the file is not deleted.
    if (!question[0])
      return 0;
    if (m_deleteAnswer == 0) {
      const int answer = MessageBoxW(owner, question, caption, MB_YESNO | MB_ICONEXCLAMATION);
      m_deleteAnswer = answer == IDYES ? 1 : -1;
      // Records what the yes covered. If it was given for a file going to the bin, a later file
      // that cannot go there is asked about separately; if it already meant deleting for good, it
      // is not.
      m_deleteAnswerForGood = (request->what & kAskDeleteForGood) != 0;
      if (m_deleteAnswer < 0)
        request->answer = kAnswerCancel;
    }
    if (m_deleteAnswer < 0)
      return 0;
    // Raised before the 1 is returned, so that the listener hears of the file while it still
    // exists.
    FireWideEvent(this, kFileDeleting, reinterpret_cast<intptr_t>(request->path1), 0);
    return 1;
  }
  if (request->what & kAskReplace) {
    WCHAR format[MAX_PATH];
    WCHAR question[2 * MAX_PATH];
    LoadResString(IDS_ASK_REPLACE_FILE, format, MAX_PATH);
    const WCHAR* name = request->path1 ? wcsrchr(request->path1, u'\\') : nullptr;
    swprintf(question, 2 * MAX_PATH, format, name ? name + 1 : (request->path1 ? request->path1 : u""));
    // No is the default: a key pressed in haste keeps the other file.
    const int answer = MessageBoxW(owner, question, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer == IDYES)
      return 1;
    // No skips this one file. Another result, such as 0 when the box could not be shown, ends the
    // command.
    if (answer != IDNO)
      request->answer = kAnswerCancel;
    return 0;
  }
  return 0;
}

LRESULT FileListElement::AskDeleteForGood(ConfirmRequest* request) {
  WCHAR caption[64];
  LoadResString(IDS_PROGRAM_CAPTION, caption, 64);
  WCHAR format[MAX_PATH];
  WCHAR question[2 * MAX_PATH];
  LoadResString(IDS_ASK_DELETE_FOR_GOOD, format, MAX_PATH);
  const WCHAR* name = request->path1 ? wcsrchr(request->path1, u'\\') : nullptr;
  swprintf(question, 2 * MAX_PATH, format, name ? name + 1 : (request->path1 ? request->path1 : u""));
  const int answer = MessageBoxW(::GetParent(m_list), question, caption, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  // No spares this file alone: request->answer is not touched, so the command can go on with the
  // next.
  return answer == IDYES ? 1 : 0;
}

void FileListElement::OnChangeNotice(const ShellChangeNotify* notice) {
  const WCHAR* path = notice->item1;
  switch (notice->event) {
    case kEventFolderMade: {
      // Listed at once instead of through m_reload, because the new folder's row is needed right
      // here to edit its name.
      ShowFolder(nullptr);
      const WCHAR* name = path ? wcsrchr(path, u'\\') : nullptr;
      const int row = name ? FindRowByName(name + 1) : -1;
      if (row < 0)
        return;
      SelectRow(row);
      FireWideEvent(this, kLabelEditStarts, 0, 0);
      EditLabelOf(row);
      return;
    }
    case kEventFileGone:
    case kEventFolderGone:
    case kEventFolderChanged:
    case kEventFileRenamed: {
      const WCHAR* shown = FolderPath();
      // Just the beginning is compared, so with "\Music" shown a change to "\Music\Live\b.wav"
      // counts too. RunLibraryCommand reloads once after the command, however many notices came.
      if (path && m_folder && _wcsnicmp(path, shown, wcslen(shown)) == 0)
        m_reload = TRUE;
      return;
    }
    case kEventFileCopied:
      FireWideEvent(this, kFileCopied, reinterpret_cast<intptr_t>(notice->item2), reinterpret_cast<intptr_t>(path));
      return;
    case kEventFileMoved:
      // A move is reported as a rename, since both mean one file under a new path: item2 is the
      // new one, path the old.
      FireWideEvent(this, kFileRenamed, reinterpret_cast<intptr_t>(notice->item2), reinterpret_cast<intptr_t>(path));
      return;
    default:
      return;
  }
}

bool FileListElement::HandleMessage(SkinElement* element, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  FileListElement* self = static_cast<FileListElement*>(element);
  if (!self->m_list)
    return false;
  switch (msg) {
    case WM_NOTIFY: {
      NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
      // The frame's window also receives notices of its other controls; false leaves those to
      // their own elements.
      if (!header || header->hwndFrom != self->m_list)
        return false;
      BOOL handled = FALSE;
      *result = self->OnNotify(header, &handled);
      return handled != 0;
    }
    case kMsgConfirm:
      *result = lParam ? self->OnConfirm(reinterpret_cast<ConfirmRequest*>(lParam)) : 0;
      return true;
    case kMsgChangeNotify:
      if (lParam)
        self->OnChangeNotice(reinterpret_cast<const ShellChangeNotify*>(lParam));
      return true;
    default:
      return false;
  }
}
