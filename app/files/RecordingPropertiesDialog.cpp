/*
 * Shows one file's properties as rows of a label with its value beneath. SetFile first stores the
 * path and a copy of the media information, then OnInitDialog turns them into text in the
 * controls, and PlaceControls stacks the rows, asking FitName how tall the path must be. The row
 * table drives both the bold labels and the layout. Format and size are found from the path alone,
 * so they can appear even when the media information is unknown.
 */
#include "app/files/RecordingPropertiesDialog.h"

#include <cstdio>
#include <cwchar>

#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/Decoder.h"
#include "audio/engine/AudioEngine.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

namespace {

// The control ids of one row; the label stands above its value.
struct PropertyRow {
  int label;
  int value;
};
// The order here is the order from top to bottom on the screen.
const PropertyRow kRows[] = {
    {IDC_PROPERTIES_NAME_LABEL, IDC_PROPERTIES_NAME},         {IDC_PROPERTIES_FORMAT_LABEL, IDC_PROPERTIES_FORMAT},
    {IDC_PROPERTIES_SIZE_LABEL, IDC_PROPERTIES_SIZE},         {IDC_PROPERTIES_LENGTH_LABEL, IDC_PROPERTIES_LENGTH},
    {IDC_PROPERTIES_RATE_LABEL, IDC_PROPERTIES_RATE},         {IDC_PROPERTIES_BITS_LABEL, IDC_PROPERTIES_BITS},
    {IDC_PROPERTIES_CHANNELS_LABEL, IDC_PROPERTIES_CHANNELS},
};

constexpr ULONGLONG kThousand = 1000;

}  // namespace

// For 1234567 the loop stores 567, 234 and 1; the highest group is written plain as "1", the
// others padded to three digits as ",234" and ",567". The body runs once even for zero, which
// gives "0". Eight groups are more than enough, as the largest 64-bit value has 20 digits and
// takes seven.
void FormatByteCount(ULONGLONG bytes, const WCHAR* unit, WCHAR* out, int outChars) {
  // The groups from the lowest up, then written from the highest down.
  unsigned groups[8];
  int count = 0;
  do {
    groups[count++] = static_cast<unsigned>(bytes % kThousand);
    bytes /= kThousand;
  } while (bytes > 0 && count < 8);
  int written = swprintf(out, static_cast<size_t>(outChars), u"%u", groups[count - 1]);
  for (int i = count - 2; i >= 0 && written > 0 && written < outChars; --i)
    written += swprintf(out + written, static_cast<size_t>(outChars - written), u",%03u", groups[i]);
  if (written > 0 && written < outChars)
    swprintf(out + written, static_cast<size_t>(outChars - written), u" %s", unit);
}

// Fractions of a second are dropped, so 59999 ms is 59 seconds. The largest unit is written
// unpadded and those after it with two digits: 3725000 ms is 3725 s, so 3725 / 3600 = 1 hour, 125
// / 60 = 2 gives "02" and 3725 % 60 = 5 gives "05".
void FormatDuration(DWORD milliseconds, WCHAR* out, int outChars) {
  WCHAR hours[kSharedTextBufferChars];
  WCHAR minutes[kSharedTextBufferChars];
  WCHAR seconds[kSharedTextBufferChars];
  LoadResString(IDS_HOURS, hours, kSharedTextBufferChars);
  LoadResString(IDS_MINUTES, minutes, kSharedTextBufferChars);
  LoadResString(IDS_SECONDS, seconds, kSharedTextBufferChars);
  const unsigned total = milliseconds / 1000;
  const size_t chars = static_cast<size_t>(outChars);
  if (total >= 3600)
    swprintf(out, chars, u"%u %s %02u %s %02u %s", total / 3600, hours, total % 3600 / 60, minutes, total % 60,
             seconds);
  else if (total >= 60)
    swprintf(out, chars, u"%u %s %02u %s", total / 60, minutes, total % 60, seconds);
  else
    swprintf(out, chars, u"%u %s", total, seconds);
}

RecordingPropertiesDialog::RecordingPropertiesDialog(HWND parent, CodecRegistry* registry)
    : ScrollingDialog(IDD_RECORDING_PROPERTIES, parent), m_registry(registry) {
  // The destructor releases m_registry whichever way it was obtained; only a registry passed in
  // needs the extra reference here.
  if (m_registry)
    m_registry->AddRef();
  else
    m_registry = TheAudioEngine.GetCodecRegistry();
}

RecordingPropertiesDialog::~RecordingPropertiesDialog() {
  if (m_registry)
    m_registry->Release();
}

void RecordingPropertiesDialog::SetFile(const WCHAR* path, Decoder* decoder) {
  // Cleared first, so that a second call, even with a null path, leaves nothing of the previous
  // file.
  m_info = MediaInfo{};
  m_infoKnown = FALSE;
  m_path[0] = 0;
  if (!path)
    return;
  // The last element is never written and stays zero from the member's initialiser, so a longer
  // path is cut but still terminated.
  wcsncpy(m_path, path, MAX_PATH - 1);
  if (decoder) {
    MediaInfo* info = nullptr;
    decoder->GetInfo(&info);
    // The information is copied, so the decoder is not needed after this call. A decoder that
    // reports none leaves it unknown; the registry is not tried instead.
    if (info) {
      m_info = *info;
      m_infoKnown = TRUE;
    }
  } else if (m_registry) {
    m_infoKnown = m_registry->ReadMediaInfo(m_path, &m_info);
    // Drops whatever a failed read may have left in the structure.
    if (!m_infoKnown)
      m_info = MediaInfo{};
  }
}

// --- Opening -----------------------------------------------------------------------------

BOOL RecordingPropertiesDialog::OnInitDialog() {
  for (const PropertyRow& row : kRows)
    SetItemBold(row.label);
  SetWindowTextW(Item(IDC_PROPERTIES_NAME), m_path);
  ShowFormatName();
  ShowSize();
  ShowMediaInfo();
  InitFullScreen(IDR_MENUBAR_DONE);
  SetForegroundWindow(m_hwnd);
  return 1;
}

void RecordingPropertiesDialog::ShowFormatName() {
  // The text after the last dot picks the decoder, so "a.b.mp3" is looked up as "mp3"; when
  // nothing is found the row is left as it is.
  const WCHAR* dot = wcsrchr(m_path, u'.');
  CodecInfo info;
  if (dot && m_registry && m_registry->FindByExtension(dot + 1, kCodecTypeDecoder, &info, nullptr))
    SetWindowTextW(Item(IDC_PROPERTIES_FORMAT), info.name);
}

void RecordingPropertiesDialog::ShowSize() {
  WIN32_FILE_ATTRIBUTE_DATA attributes = {};
  ULONGLONG size = 0;
  // The two halves are joined in 64 bits: high 1 and low 0 make 4294967296. If the attributes
  // cannot be read, the size stays 0.
  if (GetFileAttributesExW(m_path, GetFileExInfoStandard, &attributes))
    size = (static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  WCHAR unit[kSharedTextBufferChars];
  LoadResString(IDS_BYTES, unit, kSharedTextBufferChars);
  // The longest number takes 20 digits and 6 commas; with the space that is 27 characters, within
  // the 32 added to the unit's own room.
  WCHAR text[kSharedTextBufferChars + 32];
  FormatByteCount(size, unit, text, sizeof text / sizeof text[0]);
  SetWindowTextW(Item(IDC_PROPERTIES_SIZE), text);
}

// Without the file's information the length says it is unknown and the
// format rows stay empty, rather than showing zeros as if they were read.
void RecordingPropertiesDialog::ShowMediaInfo() {
  // Sized for the longest duration text: three unit words, and a fourth share for the digits and
  // spaces.
  WCHAR text[kSharedTextBufferChars * 4];
  if (!m_infoKnown) {
    SetWindowTextW(Item(IDC_PROPERTIES_LENGTH), LoadResString(IDS_LENGTH_UNKNOWN, text, kSharedTextBufferChars));
    return;
  }
  FormatDuration(m_info.durationMs, text, sizeof text / sizeof text[0]);
  SetWindowTextW(Item(IDC_PROPERTIES_LENGTH), text);
  swprintf(text, sizeof text / sizeof text[0], u"%u Hz", static_cast<unsigned>(m_info.format.nSamplesPerSec));
  SetWindowTextW(Item(IDC_PROPERTIES_RATE), text);
  swprintf(text, sizeof text / sizeof text[0], u"%u", m_info.format.wBitsPerSample);
  SetWindowTextW(Item(IDC_PROPERTIES_BITS), text);
  swprintf(text, sizeof text / sizeof text[0], u"%u", m_info.format.nChannels);
  SetWindowTextW(Item(IDC_PROPERTIES_CHANNELS), text);
}

// The path as it fits width: wrapped where its words fit, else folders
// give way to "..." before the name is cut; the lines it then needs.
int RecordingPropertiesDialog::FitName(int width) {
  HWND name = Item(IDC_PROPERTIES_NAME);
  const int lineHeight = LayoutScale::ScaleY(kTextLineUnits);
  if (!name)
    return lineHeight;
  RECT box;
  GetWindowRect(name, &box);
  // The width is set before the text is fitted, because the fitting calls below are given the
  // control and no width. Only the height is taken from the screen rectangle, so it needs no
  // conversion to client coordinates.
  SetWindowPos(name, nullptr, 0, 0, width, box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  WCHAR shown[MAX_PATH];
  // Fitting starts from the full path, not from the text on show, so a path shortened for a narrow
  // layout comes back when there is more room.
  if (WordsFitWidth(name, m_path))
    wcsncpy(shown, m_path, MAX_PATH);
  else
    FitValueText(name, m_path, ValueShape::Path, shown, MAX_PATH);
  WCHAR current[MAX_PATH] = {};
  GetWindowTextW(name, current, MAX_PATH);
  // Text that has not changed is not set again, which spares a repaint on each layout.
  if (wcscmp(current, shown) != 0)
    SetWindowTextW(name, shown);
  return FitTextHeight(name, width, lineHeight);
}

// Returns the height of the content whatever the scroll position: with a margin of 10, a scroll of
// 30 and rows of 200 in total, y runs from -20 to 180 and the result is 210. The heights are added
// up even when place is false, so measuring and placing agree.
int RecordingPropertiesDialog::PlaceControls(int width, int scroll, bool place) {
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  int y = margin - scroll;
  for (const PropertyRow& row : kRows) {
    // FitName resizes the name control and may change its text even in a pass that only measures.
    const int valueHeight = row.value == IDC_PROPERTIES_NAME ? FitName(width - 2 * margin)
                                                             : LayoutScale::ScaleY(kTextLineUnits);
    if (place)
      MoveWindow(Item(row.label), margin, y, width - 2 * margin, LayoutScale::ScaleY(kLabelUnits), TRUE);
    y += LayoutScale::ScaleY(kLabelUnits) + LayoutScale::ScaleY(kLabelGapUnits);
    if (place)
      MoveWindow(Item(row.value), margin, y, width - 2 * margin, valueHeight, TRUE);
    y += valueHeight + LayoutScale::ScaleY(kRowGapUnits);
  }
  return y + scroll;
}
