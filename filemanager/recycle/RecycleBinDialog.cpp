// The Recycle Bin's settings page.

#include "filemanager/recycle/RecycleBinDialog.h"

#include "filemanager/recycle/RecycleBin.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

#include <new>

namespace {

// The field's number: its leading digits (the field takes digits only).
DWORD ParsePercent(const WCHAR* text) {
  DWORD value = 0;
  // Stops at the first character that is no digit, so "7x" gives 7, and null or empty text gives
  // 0. The digit limit keeps the result at 99 or less.
  for (int i = 0; text && i < kRecyclePercentDigits && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + static_cast<DWORD>(text[i] - u'0');
  return value;
}

}  // namespace

// The page keeps its state in m_boxTicked and m_percentText, apart from the controls. Start,
// OnBoxClicked and OnDefaults change that state only, and ShowInControls must follow them to make
// it visible.
RecycleBinDialog::RecycleBinDialog(HWND owner)
    : Dialog(IDD_RECYCLE_BIN, owner), m_owner(owner), m_boxTicked(FALSE), m_percentText() {
  TemplateInLayoutUnits();
  ScrollWhenTooHigh();
}

RecycleBinDialog* CreateRecycleBinDialog(HWND owner) {
  return new (std::nothrow) RecycleBinDialog(owner);
}

// The cap also protects m_percentText, which has room for two digits and the terminator.
void RecycleBinDialog::Show(BOOL ticked, DWORD percent) {
  m_boxTicked = ticked;
  // Two digits are all the field shows; a larger stored value shows as 99.
  wsprintfW(m_percentText, u"%u", percent > 99 ? 99u : percent);
}

void RecycleBinDialog::Start() {
  RecycleSettings settings = ReadRecycleSettings();
  Show(settings.disabled, settings.percent);
}

void RecycleBinDialog::AskAndEmpty() {
  // An answer other than Yes leaves the bins alone, and the box stays ticked if ticking it led
  // here.
  if (ShowMessageBox(m_owner, MB_YESNO | MB_ICONQUESTION, IDS_RECYCLE_BIN, IDS_ASK_EMPTY_RECYCLE_BIN) == IDYES)
    EmptyRecycleBin();
}

void RecycleBinDialog::OnBoxClicked(BOOL ticked) {
  m_boxTicked = ticked;
  if (ticked)
    AskAndEmpty();
}

void RecycleBinDialog::OnEmptyCommand() {
  AskAndEmpty();
}

// Nothing is stored here; the registry changes only through OnDone.
void RecycleBinDialog::OnDefaults() {
  Show(FALSE, kDefaultRecyclePercent);
}

BOOL RecycleBinDialog::OnDone(const WCHAR* percentText) {
  RecycleSettings settings;
  settings.percent = ParsePercent(percentText);
  // A percent of 0 is stored as it is, together with the disabled flag, so the page next opens
  // with the box ticked and "0" in the field.
  settings.disabled = m_boxTicked || settings.percent < 1;
  return WriteRecycleSettings(settings);
}

void RecycleBinDialog::ShowInControls() {
  // Without a window the state is still valid, there is just nothing to update.
  if (!m_hwnd)
    return;
  CheckDlgButton(m_hwnd, IDC_RECYCLE_DISABLE, m_boxTicked ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(m_hwnd, IDC_RECYCLE_PERCENT, m_percentText);
  BOOL enabled = AreLimitControlsEnabled();
  const int limitControls[] = {IDC_RECYCLE_PERCENT, IDC_RECYCLE_PERCENT_SPIN, IDC_RECYCLE_PERCENT_LABEL};
  for (int id : limitControls)
    EnableWindow(GetDlgItem(m_hwnd, id), enabled);
}

// The rows span the screen's width; the check box's text wraps onto as
// many lines as it needs, and the rows below it move down.
void RecycleBinDialog::Layout() {
  PlaceTemplateInLayoutUnits();
  const int fromEdge = LayoutScale::ScaleX(kDialogMarginUnits) + ScrollBarWidth(m_hwnd);
  StretchControl(kPlaceRight, fromEdge, 0, IDC_RECYCLE_DISABLE);
  StretchControl(kPlaceRight, fromEdge, 0, IDC_RECYCLE_PERCENT_LABEL);
  // The up-down control has to be in its final place before the field is sized, because the
  // field's right edge is taken from it.
  MoveControl(kPlaceRight, fromEdge, 0, IDC_RECYCLE_PERCENT_SPIN);
  HWND field = Item(IDC_RECYCLE_PERCENT);
  HWND spin = Item(IDC_RECYCLE_PERCENT_SPIN);
  if (field && spin) {
    RECT fieldBox;
    RECT spinBox;
    GetWindowRect(field, &fieldBox);
    GetWindowRect(spin, &spinBox);
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
    // client area. Each RECT is converted as two points.
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&fieldBox), 2);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&spinBox), 2);
    // Only the width changes: with the field's left at 10 and the up-down control's left at 200,
    // the field becomes 190 wide and the two touch.
    MoveWindow(field, fieldBox.left, fieldBox.top, spinBox.left - fieldBox.left, fieldBox.bottom - fieldBox.top, TRUE);
  }
  // Comes after the stretching, since a text's width decides how many lines it wraps onto.
  GrowTextRows(m_hwnd);
  Dialog::Layout();
}

BOOL RecycleBinDialog::OnInitDialog() {
  InitFullScreen(IDM_RECYCLE_BIN);
  // This limits what the user types, not text set by the program; the cap in Show takes care of
  // the latter.
  SendDlgItemMessageW(m_hwnd, IDC_RECYCLE_PERCENT, EM_LIMITTEXT, kRecyclePercentDigits, 0);
  Start();
  ShowInControls();
  return Dialog::OnInitDialog();
}

BOOL RecycleBinDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_RECYCLE_DISABLE:
      // Other notifications of the check box, such as focus changes, must not raise the question
      // about emptying.
      if (HIWORD(wParam) != BN_CLICKED)
        return 0;
      OnBoxClicked(IsDlgButtonChecked(m_hwnd, IDC_RECYCLE_DISABLE) == BST_CHECKED);
      ShowInControls();
      return 1;
    case kRecycleEmptyCommand:
      OnEmptyCommand();
      return 1;
    case kRecycleDefaultsCommand:
      OnDefaults();
      ShowInControls();
      return 1;
    case IDOK:
    case kDoneCommand: {
      // Starts empty, so text that cannot be read counts as 0 in ParsePercent.
      WCHAR text[kRecyclePercentDigits + 1] = u"";
      GetDlgItemTextW(m_hwnd, IDC_RECYCLE_PERCENT, text, kRecyclePercentDigits + 1);
      OnDone(text);
      EndDialog(IDOK);
      return 1;
    }
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}
