// The properties of a storage.

#include "filemanager/properties/StoragePropertiesDialog.h"

#include "filemanager/items/ShellFolder.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <shellapi.h>

#include <cwchar>

namespace {

// Fills the properties page of one storage with its space figures, type and icon. The figures come
// from GetDiskFreeSpaceExW on m_path and are formatted by FormatSpace, while type and icon come
// from the shell or, for a network item, from a resource string. OnInitDialog sets the order: the
// base class and the full-screen setup run first, the fields are filled next, and Relayout follows
// once the texts are in place.
constexpr double kKilo = 1024.0;
constexpr double kLargestKbInMb = 1048576.0;

constexpr int kSpaceChars = 64;

// "%.2f MB (%.2f KB)", from 1 GB on "%.2f GB (%.2f MB)"; out holds kSpaceChars.
const WCHAR* FormatSpace(WCHAR* out, ULONGLONG bytes) {
  double kb = bytes / kKilo;
  // The bound is in KB and equals 1 GB, which itself still shows in MB. 1572864 KB is above it and
  // gives "1.50 GB (1536.00 MB)".
  if (kb <= kLargestKbInMb)
    swprintf(out, kSpaceChars, u"%.2f MB (%.2f KB)", kb / kKilo, kb);
  else
    swprintf(out, kSpaceChars, u"%.2f GB (%.2f MB)", kb / kKilo / kKilo, kb / kKilo);
  return out;
}

}  // namespace

// The base class is built before m_item is set, so the one-element array it receives has a valid
// address but no content until this constructor's initializers are done.
StoragePropertiesDialog::StoragePropertiesDialog(HWND owner, ShellItem* item, DWORD* changedOut)
    : PropertiesDialog(IDD_PROPERTIES_STORAGE, owner, &m_item, 1, changedOut), m_item(item) {
  m_fixedPercent = TRUE;
}

BOOL StoragePropertiesDialog::OnInitDialog() {
  PropertiesDialog::OnInitDialog();
  InitFullScreen(IDR_MENUBAR_DONE);
  ShowSpace();
  WCHAR text[MAX_PATH];
  if (m_item->folder)
    SetDlgItemTextW(m_hwnd, IDC_PROP_NAME, m_item->folder->GetDisplayNameOf(m_item, kDisplayName, text, MAX_PATH));
  ShowTypeAndIcon(m_item);
  Relayout();
  // Posted rather than sent, so counting starts from the message loop after this handler has
  // returned.
  PostMessageW(m_hwnd, WM_COMMAND, kCountFolderCommand, 0);
  return 1;
}

void StoragePropertiesDialog::ShowSpace() {
  ULARGE_INTEGER total = {};
  ULARGE_INTEGER free = {};
  // A total below 1024 bytes counts as no answer, and the fields and the usage percent then stay
  // as they were.
  if (!GetDiskFreeSpaceExW(m_path, nullptr, &total, &free) || total.QuadPart / 1024 == 0)
    return;
  m_storageKb = static_cast<float>(total.QuadPart / kKilo);
  // Both values are unsigned, so free space above the total would wrap to a huge number without
  // this test.
  ULONGLONG used = free.QuadPart < total.QuadPart ? total.QuadPart - free.QuadPart : 0;
  m_usagePercent = StorageUsagePercent(total.QuadPart, free.QuadPart);
  WCHAR text[kSpaceChars];
  SetValueText(IDC_PROP_TOTAL, FormatSpace(text, total.QuadPart), ValueShape::Detail);
  SetValueText(IDC_PROP_FREE, FormatSpace(text, free.QuadPart), ValueShape::Detail);
  SetValueText(IDC_PROP_USED, FormatSpace(text, used), ValueShape::Detail);
}

void StoragePropertiesDialog::ShowTypeAndIcon(const ShellItem* item) {
  WCHAR text[MAX_PATH];
  if (item->flags & kItemNetwork) {
    SetDlgItemTextW(m_hwnd, IDC_PROP_TYPE, LoadResString(IDS_PROP_FOLDER_SHORTCUT, text, MAX_PATH));
    return;
  }
  if (item->attributes == INVALID_FILE_ATTRIBUTES)
    return;
  SHFILEINFOW info = {};
  if (!SHGetFileInfoW(m_path, item->attributes, &info, sizeof info,
                      SHGFI_TYPENAME | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES))
    return;
  SetDlgItemTextW(m_hwnd, IDC_PROP_TYPE, info.szTypeName);
  // The device root's icon is not kept.
  if ((item->flags & kItemRoot) && info.hIcon) {
    DestroyIcon(info.hIcon);
    return;
  }
  // SHGFI_ICON hands over an icon the caller has to destroy, and the static control only borrows
  // it, so the handle is kept.
  m_icon = info.hIcon;
  if (m_icon)
    SendDlgItemMessageW(m_hwnd, IDC_PROP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
}
