/*
 * Shows the file settings in the page's controls and writes them back when Apply is called. Until
 * then edits, including a folder picked through Browse, live only in the controls. The date
 * folder's check box governs its pattern field: it enables the field and is passed along when that
 * field is checked.
 */
#include "app/settings/FilesSettingsPage.h"

#include "filemanager/dialogs/FolderChoice.h"
#include "app/settings/SettingsStore.h"
#include "foundation/DialogUnits.h"
#include "resources/resource.h"

namespace {

constexpr int kTwoLineCheckUnits = 44;

// Listed from top to bottom, not by control number: the date folder's box stands directly above
// the pattern it enables.
const StackedControl kStack[] = {
    {IDC_SETTINGS_LABEL1, kLabelUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT1, kListUnits, kRowGapUnits},
    {IDC_SETTINGS_LABEL2, kLabelUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT2, kListUnits, kRowGapUnits},
    {IDC_SETTINGS_CHECK1, kTwoLineCheckUnits, kLabelGapUnits},
    {IDC_SETTINGS_CHECK2, kCheckBoxUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT3, kListUnits, kRowGapUnits},
};

}  // namespace

FilesSettingsPage::FilesSettingsPage(HWND parent, SettingsStore* store)
    : SettingsPage(IDD_SETTINGS_FILES, parent, store, kStack, sizeof kStack / sizeof kStack[0]) {}

BOOL FilesSettingsPage::OnInitDialog() {
  ShowText(IDC_SETTINGS_EDIT1, kSettingRecDir);
  ShowText(IDC_SETTINGS_EDIT2, kSettingFileName);
  ShowCheck(IDC_SETTINGS_CHECK2, kSettingDateDir);
  ShowText(IDC_SETTINGS_EDIT3, kSettingDateDirFormat);
  ShowCheck(IDC_SETTINGS_CHECK1, kSettingGotoLast);
  // Reads the box, so it has to come after ShowCheck has set it.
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
  // All three fields are read before the first SetString, and the first one that fails ends the
  // chain. The last argument tells the date pattern's check whether the date folder is switched
  // on.
  if (!ReadCheckedText(IDC_SETTINGS_EDIT1, TRUE, folder) || !ReadCheckedText(IDC_SETTINGS_EDIT2, FALSE, name) ||
      !ReadCheckedText(IDC_SETTINGS_EDIT3, FALSE, dateFormat, IsChecked(IDC_SETTINGS_CHECK2)))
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
  GetWindowTextW(Item(IDC_SETTINGS_EDIT1), folder, MAX_PATH);
  // Only the edit field changes here. When ChooseFolder returns false, the field keeps its text.
  if (ChooseFolder(m_hwnd, IDS_OPEN_FOLDER, folder, nullptr))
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
