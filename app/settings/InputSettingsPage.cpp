/*
 * Lets the user choose the quality preset that recording uses, and shows its format, bit rate and
 * remaining recording time. Selecting a row leads to ShowPresetInfo, which reads the preset from
 * the store, creates its encoder briefly to ask for the bit rate, and notes the preset in
 * m_shownPreset. ChangePreset and Apply both work on that index: the first edits and stores the
 * preset itself, the second stores which preset is chosen.
 */
#include "app/settings/InputSettingsPage.h"

#include <cwchar>
#include <cwctype>

#include "app/settings/ChangeFormatDialog.h"
#include "app/settings/QualityPreset.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/Encoder.h"
#include "audio/engine/AudioEngine.h"
#include "foundation/DialogUnits.h"
#include "resources/resource.h"

namespace {

constexpr DWORD kSpinnerStyle = 0x204;  // aligned right, steps its list box
constexpr int kDefaultRow = 1;          // selected when RecID names no preset
constexpr COLORREF kFormatColour = RGB(0, 0, 255);
constexpr COLORREF kTimeColour = RGB(255, 0, 0);
constexpr int kLineChars = 2 * kSharedTextBufferChars;

// In preset order: the index is both the value stored in RecID and the argument of
// QualityPresetSetting.
const UINT kPresetNames[kQualityPresetCount] = {IDS_PRESET_SPEECH_LOW, IDS_PRESET_SPEECH_MID, IDS_PRESET_SPEECH_HIGH,
                                                IDS_PRESET_MUSIC_LOW, IDS_PRESET_MUSIC_HIGH};

const StackedControl kStack[] = {
    {IDC_SETTINGS_LABEL1, kLabelUnits, kLabelGapUnits},
    {IDC_SETTINGS_LIST, kListUnits, kRowGapUnits},
    // One line, grown to the lines a long format wraps into, so that it
    // keeps its bit rate and a short one leaves no gap above the time.
    {IDC_SETTINGS_FORMAT_LINE, kTextLineUnits, 0},
    {IDC_SETTINGS_TIME_LINE, kTextLineUnits, 0},
};

// The first extension of the registry entry named name, in capitals.
void FirstExtension(CodecRegistry* registry, const WCHAR* name, WCHAR* out, int outChars) {
  out[0] = 0;
  CodecInfo info;
  if (!registry->FindByName(name, &info, nullptr))
    return;
  int i = 0;
  for (; i < outChars - 1 && info.extensions[i]; ++i)
    out[i] = static_cast<WCHAR>(towupper(info.extensions[i]));
  out[i] = 0;
}

}  // namespace

// The time is counted in 64 bits: large cards at low bit rates hold more
// hours than 16 bits count.
void FormatRecordingTime(ULONGLONG freeBytes, int kbps, WCHAR* out, int outChars) {
  // An empty text means no time to show: the bit rate is unknown or zero, or less than one second
  // is left.
  out[0] = 0;
  if (kbps <= 0)
    return;
  // 58,640,000 bytes at 128 kbit/s are 469,120,000 / 128,000 = 3665 seconds, which come out below
  // as 1 hour, 1 minute and 5 seconds.
  const ULONGLONG seconds = static_cast<ULONGLONG>(static_cast<double>(freeBytes) * 8.0 / (kbps * 1000.0));
  if (seconds == 0)
    return;
  WCHAR hours[kSharedTextBufferChars];
  WCHAR minutes[kSharedTextBufferChars];
  WCHAR secondsWord[kSharedTextBufferChars];
  LoadResString(IDS_HOURS, hours, kSharedTextBufferChars);
  LoadResString(IDS_MINUTES, minutes, kSharedTextBufferChars);
  LoadResString(IDS_SECONDS, secondsWord, kSharedTextBufferChars);
  const unsigned long long h = seconds / 3600;
  const unsigned m = static_cast<unsigned>(seconds % 3600 / 60);
  const unsigned s = static_cast<unsigned>(seconds % 60);
  // Leading zero units are dropped, but a zero after a larger unit stays, as in 2 hours 0 minutes
  // 5 seconds.
  if (h)
    swprintf(out, outChars, u"%llu %s %u %s %u %s", h, hours, m, minutes, s, secondsWord);
  else if (m)
    swprintf(out, outChars, u"%u %s %u %s", m, minutes, s, secondsWord);
  else
    swprintf(out, outChars, u"%u %s", s, secondsWord);
}

InputSettingsPage::InputSettingsPage(HWND parent, SettingsStore* store, CodecRegistry* registry)
    : SettingsPage(IDD_SETTINGS_INPUT, parent, store, kStack, sizeof kStack / sizeof kStack[0], IDC_SETTINGS_LIST),
      m_registry(registry) {
  // Either way the destructor releases once, so the code counts on GetCodecRegistry handing over a
  // reference.
  if (m_registry)
    m_registry->AddRef();
  else
    m_registry = TheAudioEngine.GetCodecRegistry();
}

InputSettingsPage::~InputSettingsPage() {
  if (m_registry)
    m_registry->Release();
}

BOOL InputSettingsPage::OnInitDialog() {
  HWND list = Item(IDC_SETTINGS_LIST);
  for (int i = 0; i < kQualityPresetCount; ++i) {
    WCHAR name[kSharedTextBufferChars];
    LoadResString(kPresetNames[i], name, kSharedTextBufferChars);
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (row >= 0)
      SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), i);
  }
  // A RecID of no preset records with the default one, so that one is
  // shown, and Done stores it.
  const DWORD recId = m_store->GetDword(kSettingRecID);
  // The comparison is unsigned, so a stored value with its top bit set also falls back to the
  // default row.
  const int row = recId < static_cast<DWORD>(kQualityPresetCount) ? static_cast<int>(recId) : kDefaultRow;
  ShowRow(row);
  ShowPresetInfo(row);
  CreateUpDown(list, IDC_SETTINGS_LIST_SPIN, kSpinnerStyle);
  SetItemBold(IDC_SETTINGS_LABEL1);
  InitFullScreen(IDR_MENUBAR_SETTINGS_INPUT);
  SetForegroundWindow(m_hwnd);
  return 1;
}

// The list shows one row at a time: the selected one.
void InputSettingsPage::ShowRow(int row) {
  SendMessageW(Item(IDC_SETTINGS_LIST), LB_SETCURSEL, row, 0);
  SendMessageW(Item(IDC_SETTINGS_LIST), LB_SETTOPINDEX, row, 0);
}

// Both lines start empty and are written at the end whatever happens, so nothing of the preset
// shown before remains.
void InputSettingsPage::ShowPresetInfo(int index) {
  m_shownPreset = index;
  WCHAR format[kLineChars] = {};
  WCHAR time[kLineChars] = {};
  const BYTE* bytes = nullptr;
  DWORD size = 0;
  const WCHAR* setting = QualityPresetSetting(index);
  Encoder* encoder = nullptr;
  QualityPreset preset;
  // A value of another size cannot be a QualityPreset and is treated like a missing one. The copy
  // gives preset memory of its own, where the name can be given its end mark.
  if (setting && m_registry && m_store->GetBinary(setting, &bytes, &size) && size == sizeof preset) {
    memcpy(&preset, bytes, sizeof preset);
    preset.encoderName[kEncoderNameChars - 1] = 0;
    if (!m_registry->CreateEncoder(&encoder, nullptr, preset.encoderName))
      encoder = nullptr;
    if (!NamesRegisteredEncoder(preset, m_registry)) {
      // A blank line would look like a preset that records: it does not.
      WCHAR pattern[kSharedTextBufferChars];
      LoadResString(IDS_PRESET_NOT_INSTALLED, pattern, kSharedTextBufferChars);
      swprintf(format, kLineChars, pattern, preset.encoderName);
    }
  }
  // The encoder is set only after preset has been read, so preset is never used here without its
  // contents.
  if (encoder) {
    const WAVEFORMATEX& wave = preset.format.format;
    const int kbps =
        encoder->Control(kEncoderBitrateKbps, reinterpret_cast<UINT_PTR>(&wave), preset.format.quality);
    encoder->Release();
    // An answer of -1 leaves the format line as it was. With 0 the format is shown but no time,
    // since a time needs a rate above 0.
    if (kbps != -1) {
      WCHAR extension[kSharedTextBufferChars];
      WCHAR channels[kSharedTextBufferChars];
      FirstExtension(m_registry, preset.encoderName, extension, kSharedTextBufferChars);
      LoadResString(wave.nChannels == 1 ? IDS_MONO : IDS_STEREO, channels, kSharedTextBufferChars);
      swprintf(format, kLineChars, u"%s, %u Hz, %u bits, %s, %d kbps", extension,
               static_cast<unsigned>(wave.nSamplesPerSec), wave.wBitsPerSample, channels, kbps);
    }
    if (kbps > 0) {
      WCHAR folder[kSettingTextChars];
      m_store->GetString(kSettingRecDir, folder);
      FormatRecordingTime(GetFreeSpace(folder, nullptr), kbps, time, kLineChars);
    }
  }
  SetWindowTextW(Item(IDC_SETTINGS_FORMAT_LINE), format);
  SetWindowTextW(Item(IDC_SETTINGS_TIME_LINE), time);
  Relayout();
}

// The copy is stored at once: the change-format dialog hands it back only
// after its own Done.
void InputSettingsPage::ChangePreset() {
  const WCHAR* setting = QualityPresetSetting(m_shownPreset);
  if (!setting)
    return;
  // Stays zeroed when the store holds no preset of the right size; the dialog then works from
  // that.
  QualityPreset preset = {};
  const BYTE* bytes = nullptr;
  DWORD size = 0;
  if (m_store->GetBinary(setting, &bytes, &size) && size == sizeof preset)
    memcpy(&preset, bytes, sizeof preset);
  ChangeFormatDialog dialog(m_hwnd, m_registry);
  if (dialog.Run(&preset, nullptr, TRUE) != IDOK)
    return;
  m_store->SetBinary(setting, &preset, sizeof preset);
  // The bit rate and time have changed with the preset, so both lines are worked out again.
  ShowPresetInfo(m_shownPreset);
}

BOOL InputSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == IDC_SETTINGS_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
    const LRESULT row = SendMessageW(Item(IDC_SETTINGS_LIST), LB_GETCURSEL, 0, 0);
    if (row >= 0) {
      // ShowRow's messages send no LBN_SELCHANGE, so this does not call itself again.
      ShowRow(static_cast<int>(row));
      ShowPresetInfo(static_cast<int>(SendMessageW(Item(IDC_SETTINGS_LIST), LB_GETITEMDATA, row, 0)));
    }
    return 1;
  }
  if (id == IDC_SETTINGS_CHANGE_FORMAT) {
    ChangePreset();
    return 1;
  }
  return SettingsPage::OnCommand(wParam, lParam);
}

BOOL InputSettingsPage::Apply() {
  // Only the choice of preset is left to store here, as ChangePreset has already stored any
  // changed format.
  m_store->SetDword(kSettingRecID, m_shownPreset >= 0 ? static_cast<DWORD>(m_shownPreset) : 0);
  return TRUE;
}

LRESULT InputSettingsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // For this message wParam is the device context and lParam the control. The returned brush
  // paints the background, and the transparent mode lets it show behind the letters. A stock brush
  // needs no deleting.
  if (message == WM_CTLCOLORSTATIC) {
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id == IDC_SETTINGS_FORMAT_LINE || id == IDC_SETTINGS_TIME_LINE) {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      SetTextColor(hdc, id == IDC_SETTINGS_FORMAT_LINE ? kFormatColour : kTimeColour);
      SetBkMode(hdc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
  }
  return SettingsPage::WindowProc(message, wParam, lParam);
}
