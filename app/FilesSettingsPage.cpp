/*
 * Carries five settings between the store and the page's controls. OnInitDialog fills the
 * controls, OnCommand handles the page's own commands and hands the rest to SettingsPage, and
 * Apply reads the three text fields before it writes a setting. Browse changes only the folder
 * field, so a chosen folder reaches the store through Apply alone. The folder chooser is one
 * pointer shared by all instances of the page, not a member.
 */
#include "app/FilesSettingsPage.h"

#include <cwchar>

#include "app/SettingsStore.h"
#include "filemanager/FileDialogs.h"
#include "foundation/DialogUnits.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

constexpr int kTwoLineCheckUnits = 44;

const StackedControl kStack[] = {
    {IDC_SETTINGS_LABEL1, kLabelUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT1, kListUnits, kRowGapUnits},
    {IDC_SETTINGS_LABEL2, kLabelUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT2, kListUnits, kRowGapUnits},
    {IDC_SETTINGS_CHECK1, kTwoLineCheckUnits, kLabelGapUnits},
    {IDC_SETTINGS_CHECK2, kCheckBoxUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT3, kListUnits, kRowGapUnits},
};

// The file manager's Select Folder dialog, starting at *folder.
BOOL ChooseFolderWithDialog(HWND owner, UINT titleId, WCHAR* folder) {
  WCHAR title[kSharedTextBufferChars];
  LoadResString(titleId, title, kSharedTextBufferChars);
  // The dialog works on a copy, so *folder stays as it was when no folder is chosen. The zeroed
  // array ends the text: wcsncpy adds no 0 of its own when folder holds MAX_PATH - 1 characters or
  // more.
  WCHAR chosen[MAX_PATH + 1] = {};
  wcsncpy(chosen, folder, MAX_PATH - 1);
  FileDialogParams params = {};
  params.lStructSize = sizeof params;
  params.hwndOwner = owner;
  params.hInstance = ExeInstance;
  params.lpstrFile = chosen;
  params.nMaxFile = MAX_PATH;
  params.lpstrTitle = title;
  if (!ShowFolderDialog(&params, nullptr))
    return FALSE;
  wcsncpy(folder, chosen, MAX_PATH - 1);
  // A choice of 259 characters fills elements 0 to 258 without a 0, which this line then supplies
  // in element 259.
  folder[MAX_PATH - 1] = 0;
  return TRUE;
}

FolderChooser s_folderChooser = nullptr;

}  // namespace

void FilesSettingsPage::SetFolderChooser(FolderChooser chooser) {
  s_folderChooser = chooser;
}

FilesSettingsPage::FilesSettingsPage(HWND parent, SettingsStore* store)
    : SettingsPage(IDD_SETTINGS_FILES, parent, store, kStack, sizeof kStack / sizeof kStack[0]) {}

BOOL FilesSettingsPage::OnInitDialog() {
  ShowText(IDC_SETTINGS_EDIT1, kSettingRecDir);
  ShowText(IDC_SETTINGS_EDIT2, kSettingFileName);
  ShowCheck(IDC_SETTINGS_CHECK2, kSettingDateDir);
  ShowText(IDC_SETTINGS_EDIT3, kSettingDateDirFormat);
  ShowCheck(IDC_SETTINGS_CHECK1, kSettingGotoLast);
  // Has to follow ShowCheck for the date folder, because it reads the check box and not the stored
  // setting.
  EnableDateFormat();
  SetItemBold(IDC_SETTINGS_LABEL1);
  SetItemBold(IDC_SETTINGS_LABEL2);
  InitFullScreen(IDR_MENUBAR_SETTINGS_FILES);
  SetForegroundWindow(m_hwnd);
  return 1;
}

void FilesSettingsPage::EnableDateFormat() {
  EnableWindow(Item(IDC_SETTINGS_EDIT3), IsChecked(IDC_SETTINGS_CHECK2));
}

BOOL FilesSettingsPage::Apply() {
  WCHAR folder[MAX_PATH];
  WCHAR name[MAX_PATH];
  WCHAR dateFormat[MAX_PATH];
  // Reading stops at the first field that fails, leaving the later buffers unfilled; that is why
  // no SetString may move above this test. The date pattern is read and stored even while its
  // field is disabled.
  if (!ReadCheckedText(IDC_SETTINGS_EDIT1, TRUE, folder) || !ReadCheckedText(IDC_SETTINGS_EDIT2, FALSE, name) ||
      !ReadCheckedText(IDC_SETTINGS_EDIT3, FALSE, dateFormat))
    return FALSE;
  m_store->SetString(kSettingRecDir, folder);
  m_store->SetString(kSettingFileName, name);
  StoreCheck(IDC_SETTINGS_CHECK2, kSettingDateDir);
  m_store->SetString(kSettingDateDirFormat, dateFormat);
  StoreCheck(IDC_SETTINGS_CHECK1, kSettingGotoLast);
  return TRUE;
}

void FilesSettingsPage::Browse() {
  WCHAR folder[MAX_PATH] = {};
  // The dialog starts at what the field shows now, which may be an edit not stored yet.
  GetWindowTextW(Item(IDC_SETTINGS_EDIT1), folder, MAX_PATH);
  FolderChooser chooser = s_folderChooser ? s_folderChooser : ChooseFolderWithDialog;
  if (chooser(m_hwnd, IDS_OPEN_FOLDER, folder))
    SetWindowTextW(Item(IDC_SETTINGS_EDIT1), folder);
}

BOOL FilesSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_SETTINGS_CHECK2:
      EnableDateFormat();
      return 1;
    case IDS_CMD_BROWSE:
      Browse();
      return 1;
    case IDC_SETTINGS_NAME_OPTIONS:
      ShowHelp(IDS_NAME_VARIABLES);
      return 1;
    case IDC_SETTINGS_DATE_OPTIONS:
      ShowHelp(IDS_DATE_FOLDER_VARIABLES);
      return 1;
    default:
      break;
  }
  return SettingsPage::OnCommand(wParam, lParam);
}
