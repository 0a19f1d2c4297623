// The Recycle Bin's settings page.

#include "filemanager/RecycleBinDialog.h"

#include "filemanager/RecycleBin.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <new>

namespace {

// The field's number: its leading digits (the field takes digits only).
DWORD ParsePercent(const WCHAR* text) {
  // Stays 0 for a null text or one that does not start with a digit, and OnDone takes 0 as
  // switching the bin off.
  DWORD value = 0;
  // "25" gives 2, then 2 * 10 + 5 = 25; reading ends at the first other character.
  for (int i = 0; text && i < kRecyclePercentDigits && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + static_cast<DWORD>(text[i] - u'0');
  return value;
}

}  // namespace

RecycleBinDialog::RecycleBinDialog(HWND owner) : m_owner(owner), m_boxTicked(FALSE), m_percentText() {}

RecycleBinDialog* CreateRecycleBinDialog(HWND owner) {
  // Null when memory runs out, which CreatePage turns into E_FAIL; the page provider owns the
  // object and deletes it.
  return new (std::nothrow) RecycleBinDialog(owner);
}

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
  if (ShowMessageBox(m_owner, MB_YESNO | MB_ICONQUESTION, IDS_RECYCLE_BIN, IDS_ASK_EMPTY_RECYCLE_BIN) == IDYES)
    EmptyRecycleBin();
}

void RecycleBinDialog::OnBoxClicked(BOOL ticked) {
  m_boxTicked = ticked;
  // Only ticking asks. A "no" keeps the files but leaves the box ticked, and the setting itself
  // waits for OnDone.
  if (ticked)
    AskAndEmpty();
}

void RecycleBinDialog::OnEmptyCommand() {
  AskAndEmpty();
}

void RecycleBinDialog::OnDefaults() {
  Show(FALSE, kDefaultRecyclePercent);
}

BOOL RecycleBinDialog::OnDone(const WCHAR* percentText) {
  RecycleSettings settings;
  settings.percent = ParsePercent(percentText);
  // A percent of 0, which an empty field also gives, switches the bin off even when the box is
  // clear.
  settings.disabled = m_boxTicked || settings.percent < 1;
  return WriteRecycleSettings(settings);
}
