/*
 * Fills the page's check boxes from the settings store, the system's mute value and the key
 * manager, and writes them back when the page ends with Done. OnInitDialog decides which boxes
 * apply and disables the others; Apply takes the enabled state as the sign that a box holds a real
 * choice. The key choice is not carried out here: Apply leaves it in the caller's
 * RecordKeyMapping, and ApplyRecordKeyMapping changes the shell's key later.
 */
#include "app/settings/RecordingSettingsPage.h"

#include "app/settings/SettingsStore.h"
#include "app/settings/SystemIntegration.h"
#include "foundation/DialogUnits.h"
#include "foundation/HwKeyManagerBase.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"

namespace {

const WCHAR kVolumeKey[] = u"ControlPanel\\Volume";
const WCHAR kMuteValue[] = u"Mute";
// The system's "Mute" value when it is missing, and its bit that lets
// programs play their own sounds.
constexpr DWORD kDefaultMute = 2;
constexpr DWORD kProgramSoundsOn = 0x2;
constexpr int kTwoLineCheckUnits = 44;

const WCHAR kRecordArguments[] = u"-rec";

const StackedControl kStack[] = {
    {IDC_SETTINGS_CHECK1, kCheckBoxUnits, kLabelGapUnits},
    {IDC_SETTINGS_CHECK2, kCheckBoxUnits, kLabelGapUnits},
    {IDC_SETTINGS_CHECK3, kCheckBoxUnits, kLabelGapUnits},
    {IDC_SETTINGS_LIVE_MONITOR, kCheckBoxUnits, kLabelGapUnits},
    {IDC_SETTINGS_RECORD_KEY, kTwoLineCheckUnits, kLabelGapUnits},
};

bool IsAppButtonKey(UINT vk) {
  return vk >= kFirstAppButton && vk < kFirstAppButton + kAppButtonCount;
}

// The default is set before the key is opened, so a key that cannot be opened gives 2; 2 & 0x2 is
// not zero and the beeps stay available.
DWORD ReadMute() {
  DWORD mute = kDefaultMute;
  RegKey key(kVolumeKey, HKEY_CURRENT_USER);
  if (key.Open(nullptr, FALSE))
    key.QueryDword(kMuteValue, &mute);
  return mute;
}

}  // namespace

void ApplyRecordKeyMapping(const RecordKeyMapping& mapping) {
  // A vk of 0 is the state before Apply has recorded a choice, so the shell's key table is left
  // untouched.
  if (!mapping.vk)
    return;
  if (mapping.mapToProgram)
    MapHardwareKey(mapping.vk, kRecordArguments);
  else
    RestoreHardwareKey(mapping.vk);
}

RecordingSettingsPage::RecordingSettingsPage(HWND parent, SettingsStore* store, HwKeyManagerBase* buttons,
                                             UINT recordCommand, RecordKeyMapping* mapping)
    : SettingsPage(IDD_SETTINGS_RECORDING, parent, store, kStack, sizeof kStack / sizeof kStack[0]),
      m_buttons(buttons),
      m_recordCommand(recordCommand),
      m_mapping(mapping) {}

BOOL RecordingSettingsPage::OnInitDialog() {
  UINT vk = 0;
  // m_recordKey stays 0 when Record has no button or its key lies outside the application buttons.
  // The box is then disabled, which also makes Apply skip the mapping.
  if (m_buttons && m_buttons->GetKeyForCommand(m_recordCommand, &vk) && IsAppButtonKey(vk))
    m_recordKey = vk;
  // A change not yet applied shows as the shell would have it.
  BOOL mapped = m_recordKey && IsKeyMappedToProgram(m_recordKey);
  // The mapping may hold a choice from an earlier visit to this page that the shell has not yet
  // received. It counts only for the same key: once Record has moved to another button, the
  // shell's own state is shown.
  if (m_mapping && m_mapping->vk && m_mapping->vk == m_recordKey)
    mapped = m_mapping->mapToProgram;
  EnableWindow(Item(IDC_SETTINGS_RECORD_KEY), m_recordKey != 0);
  CheckDlgButton(m_hwnd, IDC_SETTINGS_RECORD_KEY, mapped ? BST_CHECKED : BST_UNCHECKED);

  const bool soundsOn = (ReadMute() & kProgramSoundsOn) != 0;
  const struct {
    int id;
    const WCHAR* setting;
  } beeps[] = {{IDC_SETTINGS_CHECK1, kSettingBeepBegin}, {IDC_SETTINGS_CHECK2, kSettingBeepEnd}};
  for (const auto& beep : beeps) {
    // With a mute value of 1, soundsOn is false (1 & 0x2 = 0), and both beep boxes show unchecked
    // and disabled even if the store holds 1.
    CheckDlgButton(m_hwnd, beep.id, soundsOn && m_store->GetDword(beep.setting) ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(Item(beep.id), soundsOn);
  }
  ShowCheck(IDC_SETTINGS_CHECK3, kSettingFlashLED);
  ShowCheck(IDC_SETTINGS_LIVE_MONITOR, kSettingLiveMonitor);
  InitFullScreen(IDR_MENUBAR_DONE_CANCEL);
  SetForegroundWindow(m_hwnd);
  return 1;
}

BOOL RecordingSettingsPage::Apply() {
  // A disabled beep box is shown unchecked whatever the setting is; storing it would overwrite the
  // user's choice with 0.
  if (IsWindowEnabled(Item(IDC_SETTINGS_CHECK1)))
    StoreCheck(IDC_SETTINGS_CHECK1, kSettingBeepBegin);
  if (IsWindowEnabled(Item(IDC_SETTINGS_CHECK2)))
    StoreCheck(IDC_SETTINGS_CHECK2, kSettingBeepEnd);
  StoreCheck(IDC_SETTINGS_CHECK3, kSettingFlashLED);
  StoreCheck(IDC_SETTINGS_LIVE_MONITOR, kSettingLiveMonitor);
  if (m_mapping && IsWindowEnabled(Item(IDC_SETTINGS_RECORD_KEY))) {
    m_mapping->vk = m_recordKey;
    m_mapping->mapToProgram = IsChecked(IDC_SETTINGS_RECORD_KEY);
  }
  return TRUE;
}
