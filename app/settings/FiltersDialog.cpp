/*
 * Fills the filter controls from TheSettings and writes them back on Done. The two graded filters
 * are driven by one table, which set-up, command handling, storing and layout all walk, so a
 * further filter of that kind needs only a new entry. The controls hold the choices while the
 * dialog is open, so Store has to read them before the dialog closes.
 */
#include "app/settings/FiltersDialog.h"

#include "app/settings/SettingsStore.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/TextFit.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

constexpr DWORD kSpinnerStyle = 0x204;  // aligned right, steps its list box
constexpr int kLevelCount = 5;
// The space between a filter's list and the next filter's box.
constexpr int kFilterGapUnits = 14;

// A filter that is switched by a box and graded by a list of levels.
struct GradedFilter {
  int box;
  int list;
  int spinner;
  const WCHAR* onSetting;
  const WCHAR* levelSetting;
  UINT levels[kLevelCount];  // string ids of the rows
};

// The stored level is the index into levels: 3 in kSettingNoise means IDS_LEVEL_STRONGER.
// Reordering the ids would therefore change the meaning of levels already stored.
const GradedFilter kGradedFilters[] = {
    {IDC_FILTERS_NOISE_ON, IDC_FILTERS_NOISE, IDC_FILTERS_NOISE_SPIN, kSettingNoiseOn, kSettingNoise,
     {IDS_LEVEL_SOFT, IDS_LEVEL_MODERATE, IDS_LEVEL_STRONG, IDS_LEVEL_STRONGER, IDS_LEVEL_FULL}},
    {IDC_FILTERS_GAIN_ON, IDC_FILTERS_GAIN, IDC_FILTERS_GAIN_SPIN, kSettingGainOn, kSettingGain,
     {IDS_LEVEL_SOFT, IDS_LEVEL_MODERATE, IDS_LEVEL_LOUD, IDS_LEVEL_LOUDER, IDS_LEVEL_FULL}},
};

WPARAM CheckState(DWORD on) {
  return on ? BST_CHECKED : BST_UNCHECKED;
}

// The arrows go with their list: left working beside a greyed list they would
// still change the level of a filter that is off.
void EnableLevels(HWND dialog, const GradedFilter& filter, bool on) {
  EnableWindow(GetDlgItem(dialog, filter.list), on);
  EnableWindow(GetDlgItem(dialog, filter.spinner), on);
}

}  // namespace

FiltersDialog::FiltersDialog(HWND parent) : Dialog(IDD_FILTERS, parent) {
  ScrollWhenTooHigh();
}

BOOL FiltersDialog::OnInitDialog() {
  for (const GradedFilter& filter : kGradedFilters) {
    HWND list = Item(filter.list);
    CreateUpDown(list, filter.spinner, kSpinnerStyle);
    for (UINT level : filter.levels) {
      WCHAR text[kSharedTextBufferChars];
      LoadResString(level, text, kSharedTextBufferChars);
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // A stored level outside the rows selects none; Done then keeps it.
    const DWORD level = TheSettings.GetDword(filter.levelSetting);
    // LB_SETCURSEL takes rows 0 to 4 here; level is unsigned, so this one test covers the whole
    // range.
    if (level < kLevelCount)
      SendMessageW(list, LB_SETCURSEL, level, 0);
    const DWORD on = TheSettings.GetDword(filter.onSetting);
    CheckDlgButton(m_hwnd, filter.box, CheckState(on));
    EnableLevels(m_hwnd, filter, on != 0);
  }
  CheckDlgButton(m_hwnd, IDC_FILTERS_VAS_ON, CheckState(TheSettings.GetDword(kSettingVASOn)));
  InitFullScreen(IDR_MENUBAR_DONE_CANCEL);
  SetForegroundWindow(m_hwnd);
  return 1;
}

BOOL FiltersDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  // BN_CLICKED is 0, which menu commands carry as well, so the box is recognised by its id.
  if (HIWORD(wParam) == BN_CLICKED) {
    for (const GradedFilter& filter : kGradedFilters) {
      if (command == static_cast<UINT>(filter.box)) {
        EnableLevels(m_hwnd, filter, IsDlgButtonChecked(m_hwnd, filter.box) == BST_CHECKED);
        return 1;
      }
    }
  }
  // Store runs before the base class gets the command, while the controls can still be read. The
  // command is passed on afterwards, as the base class ends the dialog.
  if (command == IDOK || command == kDoneCommand)
    Store();
  return Dialog::OnCommand(wParam, lParam);
}

void FiltersDialog::Store() const {
  for (const GradedFilter& filter : kGradedFilters) {
    TheSettings.SetDword(filter.onSetting, IsDlgButtonChecked(m_hwnd, filter.box) == BST_CHECKED);
    const LRESULT row = SendMessageW(Item(filter.list), LB_GETCURSEL, 0, 0);
    // With no row selected LB_GETCURSEL gives LB_ERR (-1), and the stored level is left alone. The
    // switch is written in any case, so turning a filter off keeps its level for the next time.
    if (row >= 0 && row < kLevelCount)
      TheSettings.SetDword(filter.levelSetting, static_cast<DWORD>(row));
  }
  TheSettings.SetDword(kSettingVASOn, IsDlgButtonChecked(m_hwnd, IDC_FILTERS_VAS_ON) == BST_CHECKED);
}

void FiltersDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int spinner = LayoutScale::ScaleX(kSpinnerWidthUnits);
  const int width = client.right - 2 * margin;
  const int boxHeight = LayoutScale::ScaleY(kCheckBoxUnits);
  const int listHeight = LayoutScale::ScaleY(kListUnits);
  int y = margin;
  for (const GradedFilter& filter : kGradedFilters) {
    // A long label may wrap, so the box takes the height its text needs and everything below moves
    // down by the same amount.
    const int height = FitTextHeight(Item(filter.box), width, boxHeight);
    MoveWindow(Item(filter.box), margin, y, width, height, TRUE);
    y += height + LayoutScale::ScaleY(kLabelGapUnits);
    // The list gives up the spinner's width, so that the two together are as wide as the box
    // above.
    MoveWindow(Item(filter.list), margin, y, width - spinner, listHeight, TRUE);
    MoveWindow(Item(filter.spinner), margin + width - spinner, y, spinner, listHeight, TRUE);
    y += listHeight + LayoutScale::ScaleY(kFilterGapUnits);
  }
  MoveWindow(Item(IDC_FILTERS_VAS_ON), margin, y, width, FitTextHeight(Item(IDC_FILTERS_VAS_ON), width, boxHeight),
             TRUE);
}

int RunFiltersDialog(HWND parent) {
  FiltersDialog dialog(parent);
  return dialog.DoModal();
}
