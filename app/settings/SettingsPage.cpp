/*
 * Gives the settings pages their common handling of Done, the transfer between controls and store,
 * and the stacked layout. A derived page fills its controls with ShowCheck and ShowText; on Done,
 * OnCommand calls its Apply and passes the command on to Dialog only if that succeeds.
 * ReadCheckedText reports a bad entry itself, so Apply need only answer FALSE. The store is used
 * without a null check and must outlive the page.
 */
#include "app/settings/SettingsPage.h"

#include "app/settings/AppServices.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "foundation/DialogUnits.h"
#include "foundation/ErrorStack.h"
#include "foundation/LayoutScale.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

SettingsPage::SettingsPage(UINT resId, HWND parent, SettingsStore* store, const StackedControl* stack,
                           int stackCount, int spinnerListId)
    : Dialog(resId, parent),
      m_store(store),
      m_stack(stack),
      m_stackCount(stackCount),
      m_spinnerListId(spinnerListId) {
  ScrollWhenTooHigh();
}

SettingsPage::~SettingsPage() = default;

BOOL SettingsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Apply runs for the two Done commands only, so Cancel stores nothing. Returning 1 without
  // calling Dialog keeps the page open.
  if ((id == IDOK || id == kDoneCommand) && !Apply())
    return 1;
  return Dialog::OnCommand(wParam, lParam);
}

void SettingsPage::Layout() {
  // The base layout runs first, so that the stack's positions are the ones that remain.
  Dialog::Layout();
  StackControls(m_stack, m_stackCount, m_spinnerListId);
}

void SettingsPage::ShowCheck(int id, const WCHAR* setting) {
  CheckDlgButton(m_hwnd, id, m_store->GetDword(setting) ? BST_CHECKED : BST_UNCHECKED);
}

BOOL SettingsPage::IsChecked(int id) const {
  // A box in the indeterminate state counts as unchecked.
  return IsDlgButtonChecked(m_hwnd, id) == BST_CHECKED;
}

void SettingsPage::StoreCheck(int id, const WCHAR* setting) {
  m_store->SetDword(setting, IsChecked(id) ? 1 : 0);
}

void SettingsPage::ShowText(int id, const WCHAR* setting) {
  WCHAR text[kSettingTextChars];
  m_store->GetString(setting, text);
  // The limit matches the MAX_PATH buffer of ReadCheckedText. It holds back typing only;
  // SetWindowTextW can still put in a longer text.
  SendMessageW(Item(id), EM_LIMITTEXT, MAX_PATH - 1, 0);
  SetWindowTextW(Item(id), text);
}

// A folder must be a whole path: a relative one would make every recording
// fail.
BOOL SettingsPage::ReadCheckedText(int id, BOOL isFolder, WCHAR* text, BOOL required) {
  text[0] = 0;
  GetWindowTextW(Item(id), text, MAX_PATH);
  if (!required && !text[0])
    return TRUE;
  BOOL valid;
  // An empty folder text also fails here, as its first character is the NUL. "Notes" is refused as
  // a folder, while "\Notes" goes on to CheckFileName.
  if (isFolder && text[0] != u'\\') {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_PATH_NOT_FOUND);
    valid = FALSE;
  } else {
    valid = CheckFileName(text, isFolder);
  }
  if (valid)
    return TRUE;
  TheErrorStack->Show(m_hwnd);
  SetFocus(Item(id));
  SendMessageW(Item(id), EM_SETSEL, 0, -1);
  return FALSE;
}

void SettingsPage::ShowHelp(UINT stringId) {
  WCHAR text[4 * kSharedTextBufferChars];
  LoadResString(stringId, text, sizeof text / sizeof text[0]);
  MessageBoxW(m_hwnd, text, TheAppServices.GetTitle(), MB_OK);
}

void SettingsPage::StackControls(const StackedControl* controls, int count, int spinnerListId) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int width = client.right - 2 * margin;
  const int spinner = LayoutScale::ScaleX(kSpinnerWidthUnits);
  int y = margin;
  for (int i = 0; i < count; ++i) {
    // An id of 0 means that the page has no spinner; the first test keeps it from matching a
    // control.
    const bool hasSpinner = spinnerListId && controls[i].id == spinnerListId;
    const int height = FitTextHeight(Item(controls[i].id), width, LayoutScale::ScaleY(controls[i].heightUnits));
    // With a client width of 240, a margin of 7 and a spinner of 12, the width is 226: the list
    // gets 214 and the spinner starts at 221, ending at the same right edge as the other controls.
    MoveWindow(Item(controls[i].id), margin, y, hasSpinner ? width - spinner : width, height, TRUE);
    if (hasSpinner)
      MoveWindow(Item(IDC_SETTINGS_LIST_SPIN), margin + width - spinner, y, spinner, height, TRUE);
    // y advances by the fitted height, so a label that grew moves everything below it down instead
    // of covering it.
    y += height + LayoutScale::ScaleY(controls[i].gapUnits);
  }
}
