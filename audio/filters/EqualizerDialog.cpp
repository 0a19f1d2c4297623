/*
 * Runs the equalizer dialog on list boxes whose selected rows are the working state. OnInitDialog
 * fills the lists and selects the stored choice; after that OnCommand turns list and check box
 * changes into Apply pushes, which reach the filter while the stored values stay as they were.
 * Store copies the rows into the settings and sets m_stored, and EndDialog reads that flag to
 * decide whether Restore must push the stored values again. RowOf gives the row order that
 * filling, enabling, resetting and layout share.
 */
#include "audio/filters/EqualizerDialog.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "audio/filters/EqualizerSettings.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

namespace {

// The position here and in kBandLabels is the band number passed to ApplyBandGain, so both tables
// must keep the same order.
const int kBandLists[kEqBandCount] = {IDC_EQ_BAND_0, IDC_EQ_BAND_1, IDC_EQ_BAND_2, IDC_EQ_BAND_3, IDC_EQ_BAND_4,
                                      IDC_EQ_BAND_5, IDC_EQ_BAND_6, IDC_EQ_BAND_7, IDC_EQ_BAND_8, IDC_EQ_BAND_9};
const int kBandLabels[kEqBandCount] = {IDC_EQ_BAND_LABEL_0, IDC_EQ_BAND_LABEL_1, IDC_EQ_BAND_LABEL_2,
                                       IDC_EQ_BAND_LABEL_3, IDC_EQ_BAND_LABEL_4, IDC_EQ_BAND_LABEL_5,
                                       IDC_EQ_BAND_LABEL_6, IDC_EQ_BAND_LABEL_7, IDC_EQ_BAND_LABEL_8,
                                       IDC_EQ_BAND_LABEL_9};
constexpr int kZeroGainIndex = 12;
constexpr DWORD kSpinnerStyle = 0x204;  // aligned right, steps its list box


// The rows under each other: a label, then its list and spinner.
struct GainRow {
  int label;
  int list;
  int spinner;
};

// Row 0 is the preset, row 1 the preamp and rows 2 to 11 the bands, so index 4 is band 2. The
// index is not checked: callers stay below kRowCount.
GainRow RowOf(int index) {
  if (index == 0)
    return {IDC_EQ_PRESET_LABEL, IDC_EQ_PRESET, IDC_EQ_PRESET_SPIN};
  if (index == 1)
    return {IDC_EQ_PREAMP_LABEL, IDC_EQ_PREAMP, IDC_EQ_PREAMP_SPIN};
  // Lists and labels come from the tables, but the spinner id is computed, so the ten band spinner
  // ids must be consecutive in the resources.
  return {kBandLabels[index - 2], kBandLists[index - 2], IDC_EQ_BAND_SPIN_0 + index - 2};
}
constexpr int kRowCount = 2 + kEqBandCount;

bool IsGainList(int id) {
  if (id == IDC_EQ_PREAMP)
    return true;
  for (int list : kBandLists) {
    if (list == id)
      return true;
  }
  return false;
}

}  // namespace

int EqUnitsToIndex(int units) {
  const int index = static_cast<int>(std::floor(units * 12.0 / 127.0 + 12.5));
  return index < 0 ? 0 : index >= kEqGainSteps ? kEqGainSteps - 1 : index;
}

// Row 16 gives 42.33, so 42 units: a gain of 40 that passes through a list comes back as 42, while
// a row converted to units and back stays the same. The index must be 0 to 24, because the cast
// does not clamp.
int8_t EqIndexToUnits(int index) {
  return static_cast<int8_t>(std::floor((index - kZeroGainIndex) * 127.0 / 12.0 + 0.5));
}

EqualizerDialog::EqualizerDialog(HWND parent, EqualizerSettings* settings)
    : ScrollingDialog(IDD_EQUALIZER, parent), m_settings(settings) {}

Dialog* EqualizerDialog::Create(HWND parent, EqualizerSettings* settings) {
  return new (std::nothrow) EqualizerDialog(parent, settings);
}

// --- Opening -----------------------------------------------------------------------------

BOOL EqualizerDialog::OnInitDialog() {
  CreateUpDown(Item(IDC_EQ_PRESET), IDC_EQ_PRESET_SPIN, kSpinnerStyle);
  for (int row = 1; row < kRowCount; ++row)
    CreateUpDown(Item(RowOf(row).list), RowOf(row).spinner, kSpinnerStyle);
  for (int row = 1; row < kRowCount; ++row)
    FillGainList(RowOf(row).list);
  // Added in preset order, because the row number is used directly as the preset index; a list box
  // that sorts its entries would break this.
  for (int preset = 0; preset < m_settings->GetPresetCount(); ++preset)
    SendMessageW(Item(IDC_EQ_PRESET), LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(m_settings->GetPreset(preset)->name));
  const int active = m_settings->GetActivePreset();
  // LB_SETCURSEL raises no LBN_SELCHANGE, so these selections fill the dialog without pushing
  // anything to the filter. The rows must already exist, since selecting in an empty list fails.
  Select(IDC_EQ_PRESET, active);
  ShowPresetGains(active);
  Select(IDC_EQ_PREAMP, EqUnitsToIndex(m_settings->GetPreamp()));
  const bool enabled = m_settings->IsEnabled();
  CheckDlgButton(m_hwnd, IDC_EQ_ENABLE, enabled ? BST_CHECKED : BST_UNCHECKED);
  EnableLists(enabled);
  for (int row = 0; row < kRowCount; ++row)
    SetItemBold(RowOf(row).label);
  InitFullScreen(IDR_MENUBAR_EQUALIZER);
  return 1;
}

void EqualizerDialog::FillGainList(int listId) {
  for (int index = 0; index < kEqGainSteps; ++index) {
    const int decibels = index - kZeroGainIndex;
    WCHAR text[16];
    swprintf(text, sizeof text / sizeof text[0], decibels > 0 ? u"+%d dB" : u"%d dB", decibels);
    SendMessageW(Item(listId), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

// Gives LB_ERR (-1) when no row is selected, so callers test for a negative index before
// converting it to units.
int EqualizerDialog::Selection(int listId) const {
  return static_cast<int>(SendMessageW(Item(listId), LB_GETCURSEL, 0, 0));
}

void EqualizerDialog::Select(int listId, int index) {
  SendMessageW(Item(listId), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowSelectionOnTop(listId);
}

// Each list is one row high: its selection is the row shown.
void EqualizerDialog::ShowSelectionOnTop(int listId) {
  const LRESULT selection = SendMessageW(Item(listId), LB_GETCURSEL, 0, 0);
  if (selection >= 0)
    SendMessageW(Item(listId), LB_SETTOPINDEX, static_cast<WPARAM>(selection), 0);
}

void EqualizerDialog::ShowPresetGains(int preset) {
  const EqPreset* row = m_settings->GetPreset(preset);
  // An index that is no preset, such as -1 from an empty selection, leaves the band lists as they
  // are.
  if (!row)
    return;
  for (int band = 0; band < kEqBandCount; ++band)
    Select(kBandLists[band], EqUnitsToIndex(row->gains[band]));
}

void EqualizerDialog::EnableLists(BOOL enable) {
  for (int row = 0; row < kRowCount; ++row) {
    EnableWindow(Item(RowOf(row).list), enable);
    EnableWindow(Item(RowOf(row).spinner), enable);
  }
}

// --- Changes -----------------------------------------------------------------------------

BOOL EqualizerDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_EQ_ENABLE && code == BN_CLICKED) {
    const bool on = IsDlgButtonChecked(m_hwnd, IDC_EQ_ENABLE) == BST_CHECKED;
    EnableLists(on);
    // Only the filter is switched here; the stored flag changes in Store, which lets Restore undo
    // this.
    m_settings->ApplyEnabled(on);
    return 1;
  }
  // No return here: the list is brought in line first, then the branches below handle the same
  // notification.
  if ((id == IDC_EQ_PRESET || IsGainList(id)) && code == LBN_SELCHANGE)
    ShowSelectionOnTop(id);
  if (id == IDC_EQ_PRESET && code == LBN_SELCHANGE) {
    ShowPresetGains(Selection(IDC_EQ_PRESET));
    // Must follow ShowPresetGains, because PushAll reads the lists and not the preset. What is
    // heard is therefore in whole dB: a preset gain of 40 is sent as 42.
    PushAll();
    return 1;
  }
  if (IsGainList(id) && code == LBN_SELCHANGE) {
    OnGainChanged(id);
    return 1;
  }
  if ((id == IDC_EQ_PRESET || IsGainList(id)) && code == LBN_SETFOCUS) {
    RevealRowOf(id);
    return 1;
  }
  switch (id) {
    case IDS_EQ_RESET:
      Reset();
      return 1;
    case IDOK:
    case kDoneCommand:
      // Store has to come before EndDialog, which would otherwise find m_stored unset and push the
      // old choice back to the filter.
      Store();
      EndDialog(IDOK);
      return 1;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}

void EqualizerDialog::OnGainChanged(int listId) {
  const int index = Selection(listId);
  if (index < 0)
    return;
  const int8_t units = EqIndexToUnits(index);
  // The preamp is not part of a preset, so changing it leaves the preset selection alone.
  if (listId == IDC_EQ_PREAMP) {
    m_settings->ApplyPreamp(units);
    return;
  }
  // A band of its own makes the user's preset; the other bands keep what
  // the lists show.
  Select(IDC_EQ_PRESET, EqualizerSettings::kCustomPreset);
  for (int band = 0; band < kEqBandCount; ++band) {
    if (kBandLists[band] == listId)
      m_settings->ApplyBandGain(band, units);
  }
}

// A list without a selection is no choice: its band or preamp stays as it
// was, rather than becoming the units of LB_ERR.
void EqualizerDialog::PushAll() {
  for (int band = 0; band < kEqBandCount; ++band) {
    // Without the test below, -1 would convert to -138 and wrap to 118 in the int8_t, about +11 dB
    // instead of no change.
    const int index = Selection(kBandLists[band]);
    if (index >= 0)
      m_settings->ApplyBandGain(band, EqIndexToUnits(index));
  }
  const int preamp = Selection(IDC_EQ_PREAMP);
  if (preamp >= 0)
    m_settings->ApplyPreamp(EqIndexToUnits(preamp));
}

void EqualizerDialog::Reset() {
  // Starting at row 1 includes the preamp and skips the preset list. Row 12 converts to 0 units,
  // and the lists must be set before PushAll reads them. The stored values change only if Store
  // runs later.
  for (int row = 1; row < kRowCount; ++row)
    Select(RowOf(row).list, kZeroGainIndex);
  Select(IDC_EQ_PRESET, EqualizerSettings::kCustomPreset);
  PushAll();
}

// --- Ending ------------------------------------------------------------------------------

// A list without a selection keeps what is stored for it.
void EqualizerDialog::Store() {
  // The setters change only the settings object; its destructor writes the values to the registry.
  m_settings->SetEnabled(IsDlgButtonChecked(m_hwnd, IDC_EQ_ENABLE) == BST_CHECKED);
  const int preamp = Selection(IDC_EQ_PREAMP);
  if (preamp >= 0)
    m_settings->SetPreamp(EqIndexToUnits(preamp));
  const int preset = Selection(IDC_EQ_PRESET);
  // SetActivePreset does not check its argument, so the range is tested here.
  if (preset >= 0 && preset < m_settings->GetPresetCount())
    m_settings->SetActivePreset(preset);
  // The custom gains are replaced only when that preset is selected; choosing a built-in one
  // leaves the user's own gains intact.
  if (preset == EqualizerSettings::kCustomPreset) {
    // Working on a copy that starts from the stored gains lets a band without a selection keep its
    // value.
    EqPreset custom = *m_settings->GetPreset(EqualizerSettings::kCustomPreset);
    for (int band = 0; band < kEqBandCount; ++band) {
      const int index = Selection(kBandLists[band]);
      if (index >= 0)
        custom.gains[band] = EqIndexToUnits(index);
    }
    m_settings->SetCustomGains(&custom);
  }
  m_stored = TRUE;
}

void EqualizerDialog::Restore() {
  // The getters still return the choice from before the dialog, since the changes so far went
  // through the Apply calls alone.
  m_settings->ApplyEnabled(m_settings->IsEnabled());
  m_settings->ApplyPreamp(m_settings->GetPreamp());
  int8_t gains[kEqBandCount];
  int count = 0;
  if (!m_settings->GetGains(gains, &count))
    return;
  for (int band = 0; band < count && band < kEqBandCount; ++band)
    m_settings->ApplyBandGain(band, gains[band]);
}

BOOL EqualizerDialog::EndDialog(int result) {
  // Without a window no control can have changed the filter, so there is nothing to undo.
  if (!m_stored && m_hwnd)
    Restore();
  return Dialog::EndDialog(result);
}

// --- Layout ------------------------------------------------------------------------------

int EqualizerDialog::PlaceControls(int width, int scroll, bool place) {
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int spinner = LayoutScale::ScaleX(kSpinnerWidthUnits);
  const int inner = width - 2 * margin;
  // Starting above the margin by the scroll offset moves every control up by that amount.
  int y = margin - scroll;
  // Captures y by reference, so each control must be put before y advances past it. With place
  // false nothing moves and the same arithmetic only measures the height.
  auto put = [&](int id, int x, int w, int height) {
    if (place)
      MoveWindow(Item(id), x, y, w, height, TRUE);
  };
  const int enableHeight = FitTextHeight(Item(IDC_EQ_ENABLE), inner, LayoutScale::ScaleY(kCheckBoxUnits));
  put(IDC_EQ_ENABLE, margin, inner, enableHeight);
  y += enableHeight + LayoutScale::ScaleY(kRowGapUnits);
  for (int row = 0; row < kRowCount; ++row) {
    const GainRow ids = RowOf(row);
    const int labelHeight = FitTextHeight(Item(ids.label), inner, LayoutScale::ScaleY(kLabelUnits));
    put(ids.label, margin, inner, labelHeight);
    y += labelHeight + LayoutScale::ScaleY(kLabelGapUnits);
    put(ids.list, margin, inner - spinner, LayoutScale::ScaleY(kListUnits));
    // Takes the strip cut from the right of the list, at the same y and height, so y advances once
    // for the pair.
    put(ids.spinner, margin + inner - spinner, spinner, LayoutScale::ScaleY(kListUnits));
    y += LayoutScale::ScaleY(kListUnits) + LayoutScale::ScaleY(kRowGapUnits);
  }
  // Adding scroll back makes the result the full content height at any scroll position: with a
  // margin of 10 and a scroll of 100, y starts at -90, and an end at 500 returns 600.
  return y + scroll;
}

// A list that takes the focus comes into view with its label.
void EqualizerDialog::RevealRowOf(int listId) {
  for (int row = 0; row < kRowCount; ++row) {
    if (RowOf(row).list == listId)
      Reveal(RowOf(row).label, listId);
  }
}
