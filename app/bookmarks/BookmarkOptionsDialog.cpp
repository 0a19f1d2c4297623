/*
 * Ties two check boxes to two stored settings through the table kBoxes, which both directions
 * walk: OnInitDialog loads the boxes and OnCommand stores them. Nothing is written until Done, so
 * leaving otherwise keeps the old settings.
 */
#include "app/bookmarks/BookmarkOptionsDialog.h"

#include "app/settings/SettingsStore.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

namespace {

constexpr int kTwoLineCheckBoxUnits = 2 * kCheckBoxUnits;

struct OptionBox {
  int box;
  const WCHAR* setting;
};
// A box listed here is loaded and stored without further code, but Layout must still place it.
const OptionBox kBoxes[] = {{IDC_BOOKMARK_OPTIONS_SHOW, kSettingBMShow}, {IDC_BOOKMARK_OPTIONS_ASK, kSettingBMAsk}};

}  // namespace

BookmarkOptionsDialog::BookmarkOptionsDialog(HWND parent) : Dialog(IDD_BOOKMARK_OPTIONS, parent) {
  ScrollWhenTooHigh();
}

BOOL BookmarkOptionsDialog::OnInitDialog() {
  for (const OptionBox& option : kBoxes)
    CheckDlgButton(m_hwnd, option.box, TheSettings.GetDword(option.setting) ? BST_CHECKED : BST_UNCHECKED);
  InitFullScreen(IDR_MENUBAR_DONE_CANCEL);
  SetForegroundWindow(m_hwnd);
  return 1;
}

BOOL BookmarkOptionsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  if (command == IDOK || command == kDoneCommand) {
    // The comparison stores exactly 1 or 0. It happens before the base class handles the command,
    // while the check boxes can still be read.
    for (const OptionBox& option : kBoxes)
      TheSettings.SetDword(option.setting, IsDlgButtonChecked(m_hwnd, option.box) == BST_CHECKED);
  }
  return Dialog::OnCommand(wParam, lParam);
}

void BookmarkOptionsDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int width = client.right - 2 * margin;
  int y = margin;
  const int showHeight = FitTextHeight(Item(IDC_BOOKMARK_OPTIONS_SHOW), width, LayoutScale::ScaleY(kCheckBoxUnits));
  MoveWindow(Item(IDC_BOOKMARK_OPTIONS_SHOW), margin, y, width, showHeight, TRUE);
  // The second box depends on the first one's fitted height: with a margin of 8, a height of 30
  // and a gap of 4 it starts at 42.
  y += showHeight + LayoutScale::ScaleY(kRowGapUnits);
  MoveWindow(Item(IDC_BOOKMARK_OPTIONS_ASK), margin, y, width,
             FitTextHeight(Item(IDC_BOOKMARK_OPTIONS_ASK), width, LayoutScale::ScaleY(kTwoLineCheckBoxUnits)), TRUE);
}

int RunBookmarkOptionsDialog(HWND parent) {
  BookmarkOptionsDialog dialog(parent);
  return dialog.DoModal();
}
