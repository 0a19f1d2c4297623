/*
 * Carries the call recording settings between the store and the page's controls. OnInitDialog
 * fills the check boxes and edits from the store, then EnableFields works out from the two boxes
 * just filled which controls take input. OnCommand runs EnableFields again on a command from
 * either box. Apply goes the other way, collecting the texts in local buffers before its first
 * write to the store.
 */
#include "app/settings/PhoneSettingsPage.h"

#include <initializer_list>

#include "app/settings/SettingsStore.h"
#include "foundation/DialogUnits.h"
#include "resources/resource.h"

namespace {

const StackedControl kStack[] = {
    {IDC_SETTINGS_CHECK1, kCheckBoxUnits, kRowGapUnits},
    {IDC_SETTINGS_CHECK2, kCheckBoxUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT1, kListUnits, kRowGapUnits},
    {IDC_SETTINGS_LABEL1, kLabelUnits, kLabelGapUnits},
    {IDC_SETTINGS_EDIT2, kListUnits, kRowGapUnits},
    {IDC_SETTINGS_CHECK3, kCheckBoxUnits, kLabelGapUnits},
};

}  // namespace

PhoneSettingsPage::PhoneSettingsPage(HWND parent, SettingsStore* store)
    : SettingsPage(IDD_SETTINGS_PHONE, parent, store, kStack, sizeof kStack / sizeof kStack[0]) {}

BOOL PhoneSettingsPage::OnInitDialog() {
  ShowCheck(IDC_SETTINGS_CHECK1, kSettingPhoneAutoRec);
  ShowCheck(IDC_SETTINGS_CHECK2, kSettingPhonePutInSub);
  ShowText(IDC_SETTINGS_EDIT1, kSettingPhoneSub);
  ShowText(IDC_SETTINGS_EDIT2, kSettingPhoneFileName);
  ShowCheck(IDC_SETTINGS_CHECK3, kSettingPhoneBackground);
  // Reads the boxes, not the store, so it has to come after the ShowCheck calls.
  EnableFields();
  SetItemBold(IDC_SETTINGS_LABEL1);
  InitFullScreen(IDR_MENUBAR_SETTINGS_PHONE);
  SetForegroundWindow(m_hwnd);
  return 1;
}

// "Automatically record phone calls" switches the whole page; the
// subfolder box also its name.
void PhoneSettingsPage::EnableFields() {
  const BOOL on = IsChecked(IDC_SETTINGS_CHECK1);
  for (int id : {IDC_SETTINGS_CHECK2, IDC_SETTINGS_EDIT2, IDC_SETTINGS_CHECK3})
    EnableWindow(Item(id), on);
  // With the first box clear and the second ticked, the name is disabled but the second box keeps
  // its tick, so ticking the first again brings the name back.
  EnableWindow(Item(IDC_SETTINGS_EDIT1), on && IsChecked(IDC_SETTINGS_CHECK2));
}

BOOL PhoneSettingsPage::Apply() {
  // With recording off only that switch is stored: the other settings keep their stored values,
  // and a bad text in a disabled field can't hold the page open.
  if (!IsChecked(IDC_SETTINGS_CHECK1)) {
    StoreCheck(IDC_SETTINGS_CHECK1, kSettingPhoneAutoRec);
    return TRUE;
  }
  const BOOL inSubfolder = IsChecked(IDC_SETTINGS_CHECK2);
  WCHAR subfolder[MAX_PATH];
  WCHAR name[MAX_PATH];
  // The subfolder is read only when its box is ticked; otherwise the buffer stays unset, which is
  // why the SetString for it tests the same flag.
  if ((inSubfolder && !ReadCheckedText(IDC_SETTINGS_EDIT1, FALSE, subfolder)) ||
      !ReadCheckedText(IDC_SETTINGS_EDIT2, FALSE, name))
    return FALSE;
  StoreCheck(IDC_SETTINGS_CHECK1, kSettingPhoneAutoRec);
  StoreCheck(IDC_SETTINGS_CHECK2, kSettingPhonePutInSub);
  if (inSubfolder)
    m_store->SetString(kSettingPhoneSub, subfolder);
  m_store->SetString(kSettingPhoneFileName, name);
  StoreCheck(IDC_SETTINGS_CHECK3, kSettingPhoneBackground);
  return TRUE;
}

BOOL PhoneSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_SETTINGS_CHECK1:
    case IDC_SETTINGS_CHECK2:
      EnableFields();
      return 1;
    case IDC_SETTINGS_PHONE_NAME_OPTIONS:
      ShowHelp(IDS_PHONE_NAME_VARIABLES);
      return 1;
    default:
      break;
  }
  return SettingsPage::OnCommand(wParam, lParam);
}
