/*
 * Lets the user pick an encoder, a quality level and a PCM format, and keeps the picks in
 * m_preset, a copy of the caller's preset that Run loads before the dialog opens. Choosing an
 * encoder creates it and fills the other two lists from its answers to Control. A choice in those
 * lists goes into m_preset and ends in UpdateInfo, which asks the encoder for the bit rate, writes
 * the texts and has the dialog laid out again. Layout in turn rewrites the format rows to suit the
 * width of their list.
 */
#include "app/settings/ChangeFormatDialog.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/Encoder.h"
#include "audio/engine/AudioEngine.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/TextFit.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

// An index into each table is one part of a row's code, and rows appear in table order. The code
// leaves one decimal digit each for bits and channels, so those two tables must not grow past ten
// entries.
const DWORD kFormatRates[kFormatRateCount] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100};
const WORD kFormatBits[kFormatBitsCount] = {8, 16};
const WORD kFormatChannels[kFormatChannelsCount] = {1, 2};

namespace {

constexpr DWORD kSpinnerStyle = 0x204;  // aligned right, steps its list box


struct ListRow {
  int label;
  int list;
  int spinner;
};
// Top to bottom, as Layout places them; Layout gives index 0 the wider gap.
const ListRow kRows[] = {
    {IDC_FORMAT_ENCODER_LABEL, IDC_FORMAT_ENCODER, IDC_FORMAT_ENCODER_SPIN},
    {IDC_FORMAT_QUALITY_LABEL, IDC_FORMAT_QUALITY, IDC_FORMAT_QUALITY_SPIN},
    {IDC_FORMAT_PROPERTIES_LABEL, IDC_FORMAT_PROPERTIES, IDC_FORMAT_PROPERTIES_SPIN},
};

template <typename T, int n>
int IndexIn(const T (&table)[n], DWORD value) {
  for (int i = 0; i < n; ++i) {
    if (table[i] == value)
      return i;
  }
  return 0;  // a value not in its table adds nothing to the code
}

// Unpacks a row code. Code 311 has rate index 3, bits index 1 and channels index 1: 16000 Hz, 16
// bits, 2 channels, so nBlockAlign is 2 * 16 / 8 = 4 and nAvgBytesPerSec is 64000. The indexes are
// not checked here, so a code read from a list must pass IsKnownCode first.
WAVEFORMATEX PcmFormat(int code) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nSamplesPerSec = kFormatRates[code / 100];
  format.wBitsPerSample = kFormatBits[code / 10 % 10];
  format.nChannels = kFormatChannels[code % 10];
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  format.cbSize = kFormatBlockCbSize;
  return format;
}

// Rejects LB_ERR (-1) and codes with a part outside its table: 800 has rate index 8 of 8, and 20
// has bits index 2 of 2.
bool IsKnownCode(LRESULT code) {
  return code >= 0 && code / 100 < kFormatRateCount && code / 10 % 10 < kFormatBitsCount &&
         code % 10 < kFormatChannelsCount;
}

// The forms of a property row, widest first. The rows take the first form
// in which every one of them reads whole in the list, so that a narrow
// screen shortens the words but keeps every part of a format.
struct PropertyForm {
  const WCHAR* pattern;  // rate, bits, bits' unit, channels
  int bitsUnit;
};
// PropertyText passes one argument list to all patterns, so a new form must take the same four
// values in the same order.
const PropertyForm kPropertyForms[] = {
    {u"%u Hz, %u %s, %s", IDS_BITS},
    {u"%u Hz, %u %s, %s", IDS_BIT},
    {u"%u Hz %u %s %s", IDS_BIT},
    {u"%uHz %u%s %s", IDS_BIT},
};
constexpr int kPropertyFormCount = sizeof kPropertyForms / sizeof kPropertyForms[0];

// "%d" below 10 with a leading 0.
void TwoDigits(DWORD value, WCHAR* out) {
  swprintf(out, 8, value < 10 ? u"0%u" : u"%u", value);
}

}  // namespace

// The destructor releases m_registry in either case, so the code counts on GetCodecRegistry
// handing over a reference of its own.
ChangeFormatDialog::ChangeFormatDialog(HWND parent, CodecRegistry* registry)
    : Dialog(IDD_CHANGE_FORMAT, parent), m_registry(registry) {
  ScrollWhenTooHigh();
  if (m_registry)
    m_registry->AddRef();
  else
    m_registry = TheAudioEngine.GetCodecRegistry();
}

ChangeFormatDialog::~ChangeFormatDialog() {
  ReleaseEncoder();
  if (m_registry)
    m_registry->Release();
}

void ChangeFormatDialog::ReleaseEncoder() {
  if (m_encoder)
    m_encoder->Release();
  // Cleared so that the destructor, coming after OnDestroy, does not release the encoder a second
  // time.
  m_encoder = nullptr;
}

int ChangeFormatDialog::Run(QualityPreset* preset, DWORD* bitRateOut, BOOL showTime) {
  if (!preset)
    return -1;
  m_preset = *preset;
  // FillEncoders compares the name with wcscmp, which needs the end mark even if the caller's
  // array is full.
  m_preset.encoderName[kEncoderNameChars - 1] = 0;
  m_showTime = showTime;
  // OnInitDialog reads m_preset and m_showTime, so both must be set before this call.
  const int result = DoModal();
  if (result == IDOK) {
    *preset = m_preset;
    if (bitRateOut)
      *bitRateOut = m_bitRate;
  }
  return result;
}

// --- Opening -----------------------------------------------------------------------------

BOOL ChangeFormatDialog::OnInitDialog() {
  for (const ListRow& row : kRows) {
    CreateUpDown(Item(row.list), row.spinner, kSpinnerStyle);
    SetItemBold(row.label);
  }
  FillEncoders();
  ShowWindow(Item(IDC_FORMAT_MAX_TIME), m_showTime ? SW_SHOW : SW_HIDE);
  InitFullScreen(IDR_MENUBAR_DONE_CANCEL);
  SetForegroundWindow(m_hwnd);
  return 1;
}

void ChangeFormatDialog::FillEncoders() {
  HWND list = Item(IDC_FORMAT_ENCODER);
  const int count = m_registry ? m_registry->GetCount() : 0;
  int match = -1;
  for (int i = 0; i < count; ++i) {
    CodecInfo info;
    // A name the preset cannot hold is not offered: it would be stored cut
    // and name no encoder.
    if (!m_registry->GetEntry(&info, i) || info.type != kCodecTypeEncoder || wcslen(info.name) >= kEncoderNameChars)
      continue;
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info.name));
    if (row < 0)
      continue;
    // Skipped entries make row numbers differ from registry indexes, so each row carries its index
    // for SelectEncoder.
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), i);
    if (match < 0 && wcscmp(info.name, m_preset.encoderName) == 0)
      match = static_cast<int>(row);
  }
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) <= 0)
    return;
  // While this is set, SelectEncoder takes quality and format from the preset. It is cleared
  // below, so that an encoder picked later by the user starts at its first level and first format.
  m_restoring = match >= 0;
  const int row = match >= 0 ? match : 0;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the choice is carried out here.
  SelectEncoder(row);
  m_restoring = FALSE;
}

// --- Choices -----------------------------------------------------------------------------

void ChangeFormatDialog::SelectEncoder(int row) {
  // The old encoder and its rows go first, so that a failure below leaves both lists empty instead
  // of showing what another encoder accepts.
  ReleaseEncoder();
  SendMessageW(Item(IDC_FORMAT_QUALITY), LB_RESETCONTENT, 0, 0);
  SendMessageW(Item(IDC_FORMAT_PROPERTIES), LB_RESETCONTENT, 0, 0);
  const LRESULT index = SendMessageW(Item(IDC_FORMAT_ENCODER), LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  CodecInfo info;
  if (index < 0 || !m_registry->GetEntry(&info, static_cast<int>(index)))
    return;
  Encoder* encoder = nullptr;
  if (!m_registry->CreateEncoder(&encoder, nullptr, info.name) || !encoder)
    return;
  m_encoder = encoder;
  // The name is stored only once its encoder exists. Zeroing the array removes the tail of a
  // longer earlier name and supplies the end mark, which wcsncpy leaves out when it copies its
  // full count.
  std::memset(m_preset.encoderName, 0, sizeof m_preset.encoderName);
  wcsncpy(m_preset.encoderName, info.name, kEncoderNameChars - 1);
  const int levels = m_encoder->Control(kEncoderQualityLevels, 0, 0);
  FillQualities(levels);
  if (levels > 0) {
    // Levels count from 0 here, though the list shows them from 1. With 5 levels a stored quality
    // of 4 is restored, while 5 falls back to 0.
    const int level = m_restoring && m_preset.format.quality < levels ? m_preset.format.quality : 0;
    SendMessageW(Item(IDC_FORMAT_QUALITY), LB_SETCURSEL, static_cast<WPARAM>(level), 0);
    SetQuality(level);
  }
  // PresetCode has to be read before SelectProperties overwrites the preset's format. This step
  // also renews the bit rate, which SetQuality worked out with the earlier format.
  SelectProperties(FillProperties(m_restoring ? PresetCode() : 0));
}

// Only appends, so SelectEncoder must have emptied the list. Of 5 levels, rows 1 and 5 carry a
// word and the others just their number; a single level gets the lowest word, as that test comes
// first.
void ChangeFormatDialog::FillQualities(int levels) {
  HWND list = Item(IDC_FORMAT_QUALITY);
  EnableWindow(list, levels > 0);
  EnableWindow(Item(IDC_FORMAT_QUALITY_SPIN), levels > 0);
  WCHAR lowest[kSharedTextBufferChars];
  WCHAR highest[kSharedTextBufferChars];
  LoadResString(IDS_LOWEST, lowest, kSharedTextBufferChars);
  LoadResString(IDS_HIGHEST, highest, kSharedTextBufferChars);
  for (int level = 1; level <= levels; ++level) {
    WCHAR text[kSharedTextBufferChars + 16];
    const WCHAR* word = level == 1 ? lowest : level == levels ? highest : u"";
    swprintf(text, sizeof text / sizeof text[0], u"%d %s", level, word);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

// Turns the preset's format back into a row code: 44100 Hz, 16 bits, mono gives 7 * 100 + 1 * 10 +
// 0 = 710. A rate outside the table, such as 48000, counts as index 0.
int ChangeFormatDialog::PresetCode() const {
  const WAVEFORMATEX& format = m_preset.format.format;
  return IndexIn(kFormatRates, format.nSamplesPerSec) * 100 + IndexIn(kFormatBits, format.wBitsPerSample) * 10 +
         IndexIn(kFormatChannels, format.nChannels);
}

// Lists the combinations the encoder accepts and returns the selected row, or -1 for none; the
// callers hand that to SelectProperties, which stores the format. The code counts only while
// m_restoring is set. Otherwise, or when its row is not offered, the first row is selected.
int ChangeFormatDialog::FillProperties(int code) {
  HWND list = Item(IDC_FORMAT_PROPERTIES);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  if (!m_encoder)
    return -1;
  const bool showAll = IsDlgButtonChecked(m_hwnd, IDC_FORMAT_SHOW_ALL) == BST_CHECKED;
  int selected = 0;
  for (int rate = 0; rate < kFormatRateCount; ++rate) {
    for (int bit = 0; bit < kFormatBitsCount; ++bit) {
      for (int count = 0; count < kFormatChannelsCount; ++count) {
        // Without the box only 16-bit mono is tried, which gives at most 8 rows instead of 32.
        if (!showAll && (kFormatBits[bit] == 8 || kFormatChannels[count] == 2))
          continue;
        const int rowCode = rate * 100 + bit * 10 + count;
        WAVEFORMATEX format = PcmFormat(rowCode);
        if (!m_encoder->Control(kEncoderAcceptsFormat, reinterpret_cast<UINT_PTR>(&format), 0))
          continue;
        WCHAR text[3 * kSharedTextBufferChars];
        PropertyText(rowCode, m_propertyForm, text, sizeof text / sizeof text[0]);
        const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (row < 0)
          continue;
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), rowCode);
        if (m_restoring && rowCode == code)
          selected = static_cast<int>(row);
      }
    }
  }
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) <= 0)
    return -1;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return selected;
}

void ChangeFormatDialog::PropertyText(int code, int form, WCHAR* out, size_t outChars) const {
  const WAVEFORMATEX format = PcmFormat(code);
  WCHAR bits[kSharedTextBufferChars];
  WCHAR channels[kSharedTextBufferChars];
  LoadResString(kPropertyForms[form].bitsUnit, bits, kSharedTextBufferChars);
  LoadResString(format.nChannels == 1 ? IDS_MONO : IDS_STEREO, channels, kSharedTextBufferChars);
  swprintf(out, outChars, kPropertyForms[form].pattern, static_cast<unsigned>(format.nSamplesPerSec),
           format.wBitsPerSample, bits, channels);
}

// Calls visit(row, code, text) for each property row that holds a format,
// text being the row written in form; stops at the first visit that
// returns false, and then returns false.
template <typename Visit>
bool ChangeFormatDialog::EachPropertyRow(int form, Visit visit) const {
  // The row count is read once, so visit may replace a row but must keep the number and order of
  // rows.
  HWND list = Item(IDC_FORMAT_PROPERTIES);
  const int rows = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    const LRESULT code = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (!IsKnownCode(code))
      continue;
    WCHAR text[3 * kSharedTextBufferChars];
    PropertyText(static_cast<int>(code), form, text, sizeof text / sizeof text[0]);
    if (!visit(row, code, text))
      return false;
  }
  return true;
}

bool ChangeFormatDialog::PropertiesFit(int form, int room) const {
  HWND list = Item(IDC_FORMAT_PROPERTIES);
  return EachPropertyRow(form, [&](int, LRESULT, const WCHAR* text) { return TextWidth(list, text) <= room; });
}

// Writes the property rows again in the widest form that fits the list as
// it is now laid out; the selected row stays selected.
void ChangeFormatDialog::FitPropertyRows() {
  HWND list = Item(IDC_FORMAT_PROPERTIES);
  RECT client;
  GetClientRect(list, &client);
  // A list box keeps two borders' room on each side of a row's text.
  const int room = client.right - 4 * GetSystemMetrics(SM_CXBORDER);
  int form = 0;
  // The last form is not measured: it is taken when the others fail, even if it is too wide as
  // well. An empty list fits the first form.
  while (form + 1 < kPropertyFormCount && !PropertiesFit(form, room))
    ++form;
  if (form == m_propertyForm)
    return;
  m_propertyForm = form;
  // Deleting the selected row drops the selection, so it is read before the walk and set again
  // after it.
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  EachPropertyRow(form, [&](int row, LRESULT code, const WCHAR* text) {
    // A list box has no message to change a row's text, so the row is deleted and inserted at the
    // same place. Its code goes with the deleted row and has to be set again, or the row would no
    // longer stand for its format.
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), code);
    return true;
  });
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// An encoder that accepts none of the formats leaves the preset's format as
// it was.
void ChangeFormatDialog::SelectProperties(int row) {
  // A row of -1 or an LB_ERR from the list fails IsKnownCode, and then only the texts are renewed.
  const LRESULT code =
      row < 0 ? -1 : SendMessageW(Item(IDC_FORMAT_PROPERTIES), LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  if (IsKnownCode(code))
    m_preset.format.format = PcmFormat(static_cast<int>(code));
  UpdateInfo();
}

void ChangeFormatDialog::SetQuality(int level) {
  if (level < 0)
    return;
  m_preset.format.quality = static_cast<BYTE>(level);
  UpdateInfo();
}

// --- Bit rate and recording time ---------------------------------------------------------

void ChangeFormatDialog::UpdateInfo() {
  if (!m_encoder)
    return;
  m_bitRate = static_cast<DWORD>(m_encoder->Control(
      kEncoderBitrateKbps, reinterpret_cast<UINT_PTR>(&m_preset.format.format), m_preset.format.quality));
  WCHAR label[kSharedTextBufferChars];
  LoadResString(IDS_BITRATE, label, kSharedTextBufferChars);
  WCHAR text[kSharedTextBufferChars + 32];
  swprintf(text, sizeof text / sizeof text[0], u"%s: %u kbps", label, static_cast<unsigned>(m_bitRate));
  SetWindowTextW(Item(IDC_FORMAT_BITRATE), text);
  // ShowMaxTime divides by the bit rate, so 0 must not reach it.
  if (m_showTime && m_bitRate > 0)
    ShowMaxTime(m_bitRate);
  Relayout();
}

void ChangeFormatDialog::ShowMaxTime(DWORD kbps) {
  // The free space is read once for each dialog object, so later picks change the time through the
  // bit rate alone.
  if (!m_freeSpaceKnown) {
    WCHAR folder[kSettingTextChars];
    TheSettings.GetString(kSettingRecDir, folder);
    m_freeBytes = GetFreeSpace(folder, nullptr);
    m_freeSpaceKnown = TRUE;
  }
  // Bits divided by bits per second: 57,600,000 bytes at 128 kbit/s are 460,800,000 / 128,000 =
  // 3600 seconds, shown as 1h 00m 00s. The factor 8.0 makes the product a double, which keeps it
  // from wrapping at 32 bits.
  const DWORD seconds = static_cast<DWORD>(m_freeBytes * 8.0 / (kbps * 1000.0));
  WCHAR minutes[8];
  WCHAR secondsText[8];
  TwoDigits(seconds % 3600 / 60, minutes);
  TwoDigits(seconds % 60, secondsText);
  WCHAR label[kSharedTextBufferChars];
  LoadResString(IDS_MAX_RECORDING_TIME, label, kSharedTextBufferChars);
  // The label ends with its colon; the time goes on a line of its own.
  WCHAR text[kSharedTextBufferChars + 48];
  swprintf(text, sizeof text / sizeof text[0], u"%s\n%uh %sm %ss", label, static_cast<unsigned>(seconds / 3600),
           minutes, secondsText);
  SetWindowTextW(Item(IDC_FORMAT_MAX_TIME), text);
}

// --- Commands and layout -----------------------------------------------------------------

BOOL ChangeFormatDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // The notification code is tested before the list is asked, because other commands need not come
  // from a list box. A list with no selection gives -1 and goes on to the base class.
  const int selection =
      code == LBN_SELCHANGE ? static_cast<int>(SendMessageW(Item(id), LB_GETCURSEL, 0, 0)) : -1;
  if (code == LBN_SELCHANGE && selection >= 0) {
    if (id == IDC_FORMAT_ENCODER) {
      SelectEncoder(selection);
      return 1;
    }
    if (id == IDC_FORMAT_QUALITY) {
      SetQuality(selection);
      return 1;
    }
    if (id == IDC_FORMAT_PROPERTIES) {
      SelectProperties(selection);
      return 1;
    }
  }
  if (id == IDC_FORMAT_SHOW_ALL && code == BN_CLICKED) {
    // The set of rows changes with the box, so an old row number means nothing; the new first row
    // becomes the preset's format.
    SelectProperties(FillProperties(0));
    return 1;
  }
  return Dialog::OnCommand(wParam, lParam);
}

void ChangeFormatDialog::OnDestroy() {
  // The encoder goes with the window, while m_preset and m_bitRate stay for Run to copy out.
  ReleaseEncoder();
}

void ChangeFormatDialog::Layout() {
  Dialog::Layout();
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int spinner = LayoutScale::ScaleX(kSpinnerWidthUnits);
  const int width = client.right - 2 * margin;
  // Places a text control at y with the height its text needs; the y below it.
  auto placeText = [&](int id, int y, int heightUnits) {
    const int height = FitTextHeight(Item(id), width, LayoutScale::ScaleY(heightUnits));
    MoveWindow(Item(id), margin, y, width, height, TRUE);
    return y + height;
  };
  int y = margin;
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) {
    y = placeText(kRows[i].label, y, kLabelUnits);
    // The first label stands a little further from its list than the others.
    y += LayoutScale::ScaleY(i == 0 ? kRowGapUnits : kRowGapUnits - 1);
    const int height = LayoutScale::ScaleY(kListUnits);
    MoveWindow(Item(kRows[i].list), margin, y, width - spinner, height, TRUE);
    MoveWindow(Item(kRows[i].spinner), margin + width - spinner, y, spinner, height, TRUE);
    y += height + LayoutScale::ScaleY(kRowGapUnits);
  }
  // Has to follow the moves above, since the form is chosen by the list's new client width.
  FitPropertyRows();
  y = placeText(IDC_FORMAT_SHOW_ALL, y, kCheckBoxUnits) + LayoutScale::ScaleY(kRowGapUnits);
  y = placeText(IDC_FORMAT_BITRATE, y, kLabelUnits) + LayoutScale::ScaleY(kLabelGapUnits);
  // Two lines high, because ShowMaxTime puts the time below its label.
  placeText(IDC_FORMAT_MAX_TIME, y, 2 * kLabelUnits);
}
