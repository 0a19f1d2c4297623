// Confirm File Replace.

#include "filemanager/dialogs/ConfirmReplaceDialog.h"

#include "filemanager/operations/ShellCommands.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

#include <shellapi.h>

namespace {

// Shows the file to be replaced and its replacement side by side in text: name, size, time and
// icon. The constructor gathers all of this from the disk, before there is a window, into arrays
// where index 0 is the existing file and 1 the new one. OnInitDialog derives the shortened names
// and fills the controls, and FitTexts fits those names to the controls at each layout. The icons
// found belong to the object until its destructor.
constexpr int kShownNameChars = 25;

// "12.34KB, date time" of a file found by path and its shell icon (the
// caller's to destroy); empty and null when it is not found.
void DescribeFile(const WCHAR* path, WCHAR* info, int infoChars, HICON* icon) {
  info[0] = 0;
  *icon = nullptr;
  WIN32_FIND_DATAW found;
  if (!path || !FindFile(path, &found))
    return;
  WCHAR time[40];
  FormatFileTime(&found.ftLastWriteTime, time, TRUE);
  // Dividing by 1024.0 keeps the fraction: 12636 bytes show as 12.34KB.
  swprintf(info, infoChars, u"%.2fKB, %s", found.nFileSizeLow / 1024.0, time);
  SHFILEINFOW shell = {};
  // SHGFI_USEFILEATTRIBUTES makes the shell choose the icon from the name and the given
  // attributes, without going to the file again.
  if (SHGetFileInfoW(path, found.dwFileAttributes, &shell, sizeof shell, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES))
    *icon = shell.hIcon;
}

}  // namespace

ConfirmReplaceDialog::ConfirmReplaceDialog(HWND parent, const WCHAR* existing, const WCHAR* replacement)
    : ConfirmDialog(IDD_CONFIRM_REPLACE, parent, kAskReplace), m_icons(), m_names(), m_tails(), m_infos(), m_readOnly(FALSE) {
  const WCHAR* paths[2] = {existing, replacement};
  for (int i = 0; i < 2; ++i) {
    const WCHAR* path = paths[i] ? paths[i] : u"";
    size_t length = wcslen(path);
    // Keeps the last 50 characters, which with the null fill the array: a path of 60 is copied
    // from its character 10.
    wcscpy(m_names[i], length > kNameChars ? path + length - kNameChars : path);
    // Gets the pointer as it was passed, not the "" put in its place, so a null path leaves the
    // info empty and the icon null.
    DescribeFile(paths[i], m_infos[i], kInfoChars, &m_icons[i]);
  }
  // Looked up only when both paths are given; a failed lookup counts as not read-only.
  DWORD attributes = existing && replacement ? GetFileAttributesW(existing) : INVALID_FILE_ATTRIBUTES;
  m_readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

ConfirmReplaceDialog::~ConfirmReplaceDialog() {
  for (HICON icon : m_icons) {
    // Only icons from DescribeFile are held here; the shared ones of LoadConfirmIcon must not be
    // destroyed.
    if (icon)
      DestroyIcon(icon);
  }
}

BOOL ConfirmReplaceDialog::OnInitDialog() {
  SetItemBold(IDC_CONFIRM_OVERWRITE);
  SetItemBold(IDC_CONFIRM_WITH);
  for (int i = 0; i < 2; ++i)
    TextTail(m_names[i], kShownNameChars, m_tails[i], kNameChars + 4);
  SetDlgItemTextW(m_hwnd, IDC_CONFIRM_INFO1, m_infos[0]);
  SetDlgItemTextW(m_hwnd, IDC_CONFIRM_INFO2, m_infos[1]);
  if (m_readOnly) {
    WCHAR label[kSharedTextBufferChars];
    SetDlgItemTextW(m_hwnd, IDC_CONFIRM_OVERWRITE,
                    LoadResString(IDS_FM_OVERWRITE_READ_ONLY, label, kSharedTextBufferChars));
  }
  // The base puts the default icon on both; a found file shows its own.
  const BOOL result = ConfirmDialog::OnInitDialog();
  // Has to follow the base's OnInitDialog, which would otherwise cover these icons with the
  // default.
  SetStaticIcon(m_hwnd, IDC_CONFIRM_ICON1, m_icons[0]);
  SetStaticIcon(m_hwnd, IDC_CONFIRM_ICON2, m_icons[1]);
  // Comes last, when the names, the bold headings and a possible read-only label are all in place
  // to be measured.
  Relayout();
  return result;
}

void ConfirmReplaceDialog::FitTexts() {
  const int names[2] = {IDC_CONFIRM_NAME1, IDC_CONFIRM_NAME2};
  for (int i = 0; i < 2; ++i) {
    HWND control = GetDlgItem(m_hwnd, names[i]);
    if (!control)
      continue;
    WCHAR shown[kNameChars + 4];
    // Starts from m_tails, not from the text on screen, so a name shortened for a narrow layout
    // comes back when there is more room.
    FitValueText(control, m_tails[i], ValueShape::Path, shown, kNameChars + 4);
    SetWindowTextW(control, shown);
  }
}
