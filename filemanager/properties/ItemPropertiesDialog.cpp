// The properties of files and folders.

#include "filemanager/properties/ItemPropertiesDialog.h"

#include "filemanager/recycle/RecycleOperations.h"
#include "filemanager/items/ShellFolder.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <shellapi.h>

#include <cwchar>

namespace {

// Ties a check box to its attribute bit, so that showing, change tracking and applying all loop
// over the same table.
struct AttributeBox {
  int id;
  DWORD attribute;
};

// The boxes the user may change, and the ROM box that only shows.
const AttributeBox kBoxes[] = {{IDC_PROP_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
                               {IDC_PROP_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
                               {IDC_PROP_READ_ONLY, FILE_ATTRIBUTE_READONLY},
                               {IDC_PROP_SYSTEM, FILE_ATTRIBUTE_SYSTEM}};
constexpr DWORD kRomAttributes = FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE;
// Must cover the same bits as kBoxes: ApplyToPath compares and writes only what is in this mask,
// so a box added to the table alone could be ticked but never cleared.
constexpr DWORD kChangeable =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM;

// The control lists end with 0, which is where HideControls stops; without it the loop would run
// past the array.
const int kItemLabels[] = {IDC_PROP_TYPE_LABEL,    IDC_PROP_LOCATION_LABEL, IDC_PROP_CONTAINS_LABEL,
                           IDC_PROP_SIZE_LABEL,    IDC_PROP_CREATED_LABEL,  IDC_PROP_MODIFIED_LABEL,
                           IDC_PROP_ACCESSED_LABEL, IDC_PROP_ATTRIBUTES_LABEL, 0};
const int kFolderHidden[] = {IDC_PROP_MODIFIED_LABEL, IDC_PROP_MODIFIED, IDC_PROP_ACCESSED_LABEL,
                             IDC_PROP_ACCESSED, 0};
// This row has two uses: ShowOneItem relabels it to show where a recycled file came from, and
// hides it for other files.
const int kOriginRow[] = {IDC_PROP_CONTAINS_LABEL, IDC_PROP_CONTAINS, 0};

void HideControls(HWND dialog, const int* ids) {
  for (; *ids; ++ids)
    ShowWindow(GetDlgItem(dialog, *ids), SW_HIDE);
}

}  // namespace

ItemPropertiesDialog::ItemPropertiesDialog(UINT resId, HWND owner, ShellItem* const* items, UINT count,
                                           DWORD* changedOut)
    : PropertiesDialog(resId, owner, items, count, changedOut) {}

const int* ItemPropertiesDialog::LabelIds() const {
  return kItemLabels;
}

BOOL ItemPropertiesDialog::OnInitDialog() {
  PropertiesDialog::OnInitDialog();
  // The archive box tells whether this template has attributes to edit; only then is there
  // something to cancel.
  InitFullScreen(GetDlgItem(m_hwnd, IDC_PROP_ARCHIVE) ? IDR_MENUBAR_DONE_CANCEL : IDR_MENUBAR_DONE);
  const ShellItem* first = m_count ? m_items[0] : nullptr;
  if (first && first->folder) {
    WCHAR text[MAX_PATH];
    SetValueText(IDC_PROP_LOCATION, first->folder->GetDisplayNameOf(first, kDisplayFolder, text, MAX_PATH),
                 ValueShape::Path);
  }
  // A single null entry also takes the second branch, whose loop skips null items.
  if (m_count == 1 && first)
    ShowOneItem(first);
  else
    ShowSeveralItems();
  ShowStorageSize();
  UpdateUsageBar();
  Relayout();
  return 1;
}

void ItemPropertiesDialog::ShowOneItem(const ShellItem* item) {
  WCHAR text[MAX_PATH];
  if (item->folder)
    SetDlgItemTextW(m_hwnd, IDC_PROP_NAME, item->folder->GetDisplayNameOf(item, kDisplayName, text, MAX_PATH));
  // Whether this is a folder comes from the item itself, while the boxes, times and size are read
  // afresh from the file system. The folder branch below therefore works even when the path isn't
  // found.
  BOOL folder = (item->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  WIN32_FIND_DATAW found;
  if (m_path[0] && FindFile(m_path, &found)) {
    for (const AttributeBox& box : kBoxes) {
      UINT state = (found.dwFileAttributes & box.attribute) ? BST_CHECKED : BST_UNCHECKED;
      // A folder's boxes start undecided, and ApplyAttributes leaves undecided boxes alone, so
      // only those the user sets are written to it.
      CheckDlgButton(m_hwnd, box.id, folder ? BST_INDETERMINATE : state);
    }
    UINT rom = (found.dwFileAttributes & kRomAttributes) ? BST_CHECKED : BST_UNCHECKED;
    CheckDlgButton(m_hwnd, IDC_PROP_ROM, folder ? BST_INDETERMINATE : rom);
    ShowTime(IDC_PROP_ACCESSED, found.ftLastAccessTime);
    ShowTime(IDC_PROP_CREATED, found.ftCreationTime);
    ShowTime(IDC_PROP_MODIFIED, found.ftLastWriteTime);
    if (!folder) {
      WCHAR size[kSizeTextChars];
      // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
      // High 1 and low 0 make 4294967296 bytes.
      FormatSizeText(size, (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
      SetValueText(IDC_PROP_SIZE, size, ValueShape::Detail);
    }
    SHFILEINFOW info = {};
    // With SHGFI_USEFILEATTRIBUTES the shell works from the name and the attributes passed in,
    // without opening the file.
    if (SHGetFileInfoW(m_path, found.dwFileAttributes, &info, sizeof info,
                       SHGFI_TYPENAME | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES)) {
      SetDlgItemTextW(m_hwnd, IDC_PROP_TYPE, info.szTypeName);
      m_icon = info.hIcon;
    }
    // Without an icon of its own the item gets that of a plain folder.
    if (!m_icon &&
        SHGetFileInfoW(u"\\Windows", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES))
      m_icon = info.hIcon;
    if (m_icon)
      SendDlgItemMessageW(m_hwnd, IDC_PROP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
  }
  if (folder) {
    HideControls(m_hwnd, kFolderHidden);
    // Posted rather than sent, so counting starts from the message queue after the initialization
    // is over. OnCommand passes the command on to PropertiesDialog.
    PostMessageW(m_hwnd, WM_COMMAND, kCountFolderCommand, 0);
    return;
  }
  WCHAR origin[MAX_PATH];
  // Comes after the general type lookup because it replaces the type name set there. The text
  // buffer can be reused for each string, since SetDlgItemTextW copies it.
  if ((item->attributes & kItemRecycled) && LookUpRecycledOrigin(m_path, origin, MAX_PATH)) {
    SetDlgItemTextW(m_hwnd, IDC_PROP_CONTAINS_LABEL, LoadResString(IDS_PROP_ORIGIN, text, MAX_PATH));
    SetValueText(IDC_PROP_CONTAINS, origin, ValueShape::Path);
    SetDlgItemTextW(m_hwnd, IDC_PROP_TYPE, LoadResString(IDS_PROP_RECYCLED_FILE, text, MAX_PATH));
  } else {
    HideControls(m_hwnd, kOriginRow);
  }
}

void ItemPropertiesDialog::ShowTime(int id, const FILETIME& time) {
  WCHAR text[40];
  SetValueText(id, FormatFileTime(&time, text, TRUE), ValueShape::DateTime);
}

void ItemPropertiesDialog::ShowSeveralItems() {
  // The start values are neutral for AND and OR. For two files with 0x21 and 0x20, all ends as
  // 0x20 and any as 0x21: archive is checked, read-only undecided and hidden unchecked.
  DWORD all = 0xFFFFFFFFu;
  DWORD any = 0;
  BOOL folders = FALSE;
  for (UINT i = 0; i < m_count; ++i) {
    if (!m_items[i])
      continue;
    all &= m_items[i]->attributes;
    any |= m_items[i]->attributes;
    folders = folders || (m_items[i]->attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  // The ROM box is added for display only. Not being in kBoxes, it neither marks a change in
  // OnCommand nor reaches ApplyAttributes.
  const AttributeBox shown[] = {kBoxes[0], kBoxes[1], kBoxes[2], kBoxes[3], {IDC_PROP_ROM, FILE_ATTRIBUTE_INROM}};
  for (const AttributeBox& box : shown) {
    UINT state = (all & box.attribute) ? BST_CHECKED : (any & box.attribute) ? BST_INDETERMINATE : BST_UNCHECKED;
    // One folder among the items makes every box undecided, whatever the files have in common.
    CheckDlgButton(m_hwnd, box.id, folders ? BST_INDETERMINATE : state);
  }
  PostMessageW(m_hwnd, WM_COMMAND, kCountItemsCommand, 0);
}

BOOL ItemPropertiesDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  int command = LOWORD(wParam);
  for (const AttributeBox& box : kBoxes) {
    if (command == box.id) {
      // A click only records that something may have changed; nothing is written until OK or Done.
      // A box clicked back to its old state does no harm, because ApplyToPath compares before
      // writing.
      m_changed = TRUE;
      return 1;
    }
  }
  if (command == IDOK || command == static_cast<int>(kDoneCommand)) {
    m_stop = TRUE;
    if (m_changed)
      ApplyAttributes();
    EndDialog(IDOK);
    return 1;
  }
  return PropertiesDialog::OnCommand(wParam, lParam);
}

// An undecided box goes into neither mask, so each item keeps its own value for that attribute. A
// bit is never in both masks.
void ItemPropertiesDialog::ApplyAttributes() {
  DWORD set = 0;
  DWORD clear = 0;
  for (const AttributeBox& box : kBoxes) {
    UINT state = IsDlgButtonChecked(m_hwnd, box.id);
    if (state == BST_CHECKED)
      set |= box.attribute;
    else if (state == BST_UNCHECKED)
      clear |= box.attribute;
  }
  if (!set && !clear)
    return;
  // A folder's boxes are its own attributes: nothing below it changes.
  for (UINT i = 0; i < m_count; ++i) {
    WCHAR path[MAX_PATH];
    if (m_items[i] && GetItemPath(m_items[i], path, MAX_PATH))
      ApplyToPath(path, set, clear);
  }
}

void ItemPropertiesDialog::ApplyToPath(const WCHAR* path, DWORD set, DWORD clear) {
  // Attributes are read again for each path, so the masks are merged with what the file has now.
  // An unreadable path is skipped and the remaining items still get their turn.
  DWORD current = GetFileAttributesW(path);
  if (current == INVALID_FILE_ATTRIBUTES)
    return;
  // With current 0x21, clear 0x01 and set 0x02 the result is 0x22: read-only goes, hidden comes,
  // archive stays.
  DWORD wanted = ((current & kChangeable) & ~clear) | set;
  if (wanted == (current & kChangeable))
    return;
  // Only a write that took counts as a change.
  if (SetFileAttributesW(path, wanted ? wanted : FILE_ATTRIBUTE_NORMAL) && m_changedOut)
    *m_changedOut = 1;
}
