#include "app/files/ExportDialog.h"

#include <aygshell.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/settings/AppServices.h"
#include "app/settings/ChangeFormatDialog.h"
#include "app/settings/RecordingPath.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/Decoder.h"
#include "audio/engine/AudioEngine.h"
#include "audio/streams/StreamFactory.h"
#include "filemanager/dialogs/FileDialogs.h"
#include "foundation/DialogUnits.h"
#include "foundation/ErrorStack.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/LayoutScale.h"
#include "foundation/TextFit.h"
#include "foundation/LeftoverFiles.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

constexpr WCHAR kExportMark[] = u"Exp";
constexpr DWORD kSourceBlockBytes = 32768;
constexpr int kProgressUnits = 22;
constexpr int kDescriptionChars = 128;
constexpr int kFilterChars = 1024;

// Shown while editing; hidden while a conversion runs, and the reverse.
const int kEditingControls[] = {IDC_EXPORT_TARGET_LABEL,      IDC_EXPORT_SOURCE_LABEL, IDC_EXPORT_SOURCE_INFO,
                                IDC_EXPORT_TARGET_INFO_LABEL, IDC_EXPORT_TARGET_INFO,  IDC_EXPORT_TARGET};
const int kConvertingControls[] = {IDC_EXPORT_STATUS, IDC_EXPORT_PROGRESS};

// From the top: each control and its height, then the gap after it.
struct LayoutRow {
  int id;
  int heightUnits;
  int gapUnits;
};
const LayoutRow kTopRows[] = {
    {IDC_EXPORT_TARGET_LABEL, kLabelUnits, kLabelGapUnits},
    {IDC_EXPORT_TARGET, kListUnits, kRowGapUnits},
    {IDC_EXPORT_SOURCE_LABEL, kLabelUnits, kLabelGapUnits},
    {IDC_EXPORT_SOURCE_INFO, kTextLineUnits, kLabelGapUnits},
    {IDC_EXPORT_TARGET_INFO_LABEL, kLabelUnits, kLabelGapUnits},
    {IDC_EXPORT_TARGET_INFO, kTextLineUnits, 0},
};

// The '.' of the file name's extension, or null when the name has none.
WCHAR* ExtensionDot(WCHAR* path) { return wcsrchr(path + (NamePartOrPath(path) - path), u'.'); }

void TrimBlanks(WCHAR* text) {
  size_t length = wcslen(text);
  while (length > 0 && text[length - 1] == u' ')
    text[--length] = 0;
  size_t lead = 0;
  while (text[lead] == u' ')
    ++lead;
  if (lead)
    std::memmove(text, text + lead, (length - lead + 1) * sizeof(WCHAR));
}

// "%d Hz, stereo, %d bits, " of a format.
void AppendPcmText(const WAVEFORMATEX& format, WCHAR* out, size_t outChars) {
  WCHAR channels[kSharedTextBufferChars];
  LoadResString(format.nChannels == 2 ? IDS_STEREO : IDS_MONO, channels, kSharedTextBufferChars);
  const size_t used = wcslen(out);
  swprintf(out + used, outChars - used, u"%d Hz, %s, %d bits, ", static_cast<int>(format.nSamplesPerSec), channels,
           static_cast<int>(format.wBitsPerSample));
}

void AppendSizeText(ULONGLONG bytes, WCHAR* out, size_t outChars) {
  const size_t used = wcslen(out);
  FormatSizeText(bytes, out + used, static_cast<int>(outChars - used));
}

// An extension in capitals followed by ", ".
void StartWithExtension(const WCHAR* ext, WCHAR* out, size_t outChars) {
  swprintf(out, outChars, u"%s, ", ext);
  _wcsupr(out);
}

void ShowControls(HWND dialog, const int* ids, size_t count, BOOL show) {
  for (size_t i = 0; i < count; ++i)
    ShowWindow(GetDlgItem(dialog, ids[i]), show ? SW_SHOW : SW_HIDE);
}

}  // namespace

void ProposeExportName(const WCHAR* path, WCHAR* out) {
  wcsncpy(out, path, MAX_PATH - 1);
  out[MAX_PATH - 1] = 0;
  WCHAR* dot = ExtensionDot(out);
  const size_t markChars = wcslen(kExportMark);
  if (!dot || wcslen(out) + markChars >= MAX_PATH)
    return;
  std::memmove(dot + markChars, dot, (wcslen(dot) + 1) * sizeof(WCHAR));
  std::memcpy(dot, kExportMark, markChars * sizeof(WCHAR));
}

void ReplaceFileExtension(WCHAR* path, const WCHAR* ext) {
  TrimBlanks(path);
  WCHAR* dot = ExtensionDot(path);
  WCHAR* end = dot ? dot : path + wcslen(path);
  *end = 0;
  if (ext) {
    const size_t room = static_cast<size_t>(MAX_PATH - (end - path));
    swprintf(end, room, u".%s", ext);
    path[MAX_PATH - 1] = 0;
  }
}

void FormatSizeText(ULONGLONG bytes, WCHAR* out, int outChars) {
  static const struct {
    ULONGLONG unit;
    const WCHAR* format;
  } kUnits[] = {{1000000000ull, u"%u GB"}, {1000000ull, u"%u MB"}, {1000ull, u"%u kB"}, {1ull, u"%u B"}};
  for (const auto& unit : kUnits) {
    if (bytes >= unit.unit || unit.unit == 1) {
      swprintf(out, static_cast<size_t>(outChars), unit.format, static_cast<unsigned>(bytes / unit.unit));
      return;
    }
  }
}

ExportDialog::ExportDialog(HWND parent, CodecRegistry* registry) : Dialog(IDD_EXPORT, parent), m_registry(registry) {
  ScrollWhenTooHigh();
  if (m_registry)
    m_registry->AddRef();
  else
    m_registry = TheAudioEngine.GetCodecRegistry();
}

ExportDialog::~ExportDialog() {
  m_worker.Cancel();
  ReleaseSource();
  if (m_registry)
    m_registry->Release();
}

// --- The source --------------------------------------------------------------------------

void ExportDialog::SetSource(const WCHAR* path, Decoder* decoder) {
  ReleaseSource();
  m_path[0] = 0;
  if (!path)
    return;
  wcsncpy(m_path, path, MAX_PATH - 1);
  if (decoder && HasLength(decoder))
    m_decoder = decoder;
  else
    OpenSource(m_path);
}

// Without a length only the stream under a decoder tells whether it read
// its source whole; the player's stream is not ours to ask, so the dialog
// then reads the file itself.
BOOL ExportDialog::HasLength(Decoder* decoder) {
  MediaInfo* info = nullptr;
  decoder->GetInfo(&info);
  return info && info->durationMs > 0;
}

BOOL ExportDialog::OpenSource(const WCHAR* path) {
  if (OpenReadStream(&m_stream, path, kSourceBlockBytes, 0, FALSE) != 0) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_OPEN_FILE, u"%s", path);
    return FALSE;
  }
  m_ownsSource = TRUE;
  if (!m_registry || !m_registry->CreateDecoder(&m_decoder, path, nullptr) || !m_decoder) {
    m_decoder = nullptr;
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_NO_DECODER, u"%s", path);
    ReleaseSource();
    return FALSE;
  }
  MediaInfo info = {};
  if (!m_decoder->Open(m_stream, &info)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_OPEN_DECODER, u"%s", path);
    ReleaseSource();
    return FALSE;
  }
  return TRUE;
}

void ExportDialog::ReleaseSource() {
  if (m_ownsSource) {
    if (m_decoder)
      m_decoder->Release();
    if (m_stream)
      m_stream->Release();
  }
  m_decoder = nullptr;
  m_stream = nullptr;
  m_ownsSource = FALSE;
}

int ExportDialog::Run(const WCHAR* path, Decoder* decoder) {
  SetSource(path, decoder);
  return DoModal();
}

void ExportDialog::SetTargetFormat(const QualityPreset& preset, DWORD bitRateKbps) {
  m_format = preset;
  m_format.encoderName[kEncoderNameChars - 1] = 0;
  m_hasFormat = TRUE;
  m_bitRate = bitRateKbps;
  if (m_hwnd) {
    ShowTargetInfo();
    UpdateTargetExtension();
  }
}

// --- Opening -----------------------------------------------------------------------------

BOOL ExportDialog::OnInitDialog() {
  // A source that cannot be decoded has nothing to show: say why and go.
  if (!m_decoder) {
    TheErrorStack->Show(m_hwnd);
    EndDialog(IDCANCEL);
    return 0;
  }
  ShowSourceInfo();
  ProposeTarget();
  ShowTargetInfo();
  if (m_hasFormat)
    UpdateTargetExtension();
  ShowControls(m_hwnd, kConvertingControls, sizeof kConvertingControls / sizeof kConvertingControls[0], FALSE);
  SetItemBold(IDC_EXPORT_TARGET_LABEL);
  SetItemBold(IDC_EXPORT_SOURCE_LABEL);
  SetItemBold(IDC_EXPORT_TARGET_INFO_LABEL);
  InitFullScreen(IDR_MENUBAR_EXPORT);
  SetForegroundWindow(m_hwnd);
  return 1;
}

void ExportDialog::ShowSourceInfo() {
  WCHAR text[kDescriptionChars] = {};
  const WCHAR* dot = ExtensionDot(m_path);
  StartWithExtension(dot ? dot + 1 : u"", text, kDescriptionChars);
  MediaInfo* info = nullptr;
  m_decoder->GetInfo(&info);
  if (info)
    AppendPcmText(info->format, text, kDescriptionChars);
  WIN32_FILE_ATTRIBUTE_DATA attributes = {};
  m_sourceSize = 0;
  if (GetFileAttributesExW(m_path, GetFileExInfoStandard, &attributes))
    m_sourceSize = (static_cast<ULONGLONG>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  AppendSizeText(m_sourceSize, text, kDescriptionChars);
  SetWindowTextW(Item(IDC_EXPORT_SOURCE_INFO), text);
  Relayout();
}

void ExportDialog::ProposeTarget() {
  WCHAR target[MAX_PATH];
  ProposeExportName(m_path, target);
  SetWindowTextW(Item(IDC_EXPORT_TARGET), target);
}

// The estimate is the bit rate times the source's length: 125 bytes per
// kbit.
void ExportDialog::ShowTargetInfo() {
  WCHAR text[kDescriptionChars] = {};
  m_estimate = 0;
  WCHAR ext[kCodecExtensionChars];
  if (m_hasFormat && TargetExtension(ext)) {
    StartWithExtension(ext, text, kDescriptionChars);
    AppendPcmText(m_format.format.format, text, kDescriptionChars);
    MediaInfo* info = nullptr;
    m_decoder->GetInfo(&info);
    const DWORD durationMs = info ? info->durationMs : 0;
    if (m_bitRate && m_sourceSize && durationMs) {
      m_estimate = static_cast<ULONGLONG>(m_bitRate * 125.0 * (durationMs * 0.001));
      AppendSizeText(m_estimate, text, kDescriptionChars);
    }
  }
  SetWindowTextW(Item(IDC_EXPORT_TARGET_INFO), text);
  Relayout();
}

// The target encoder's first extension; FALSE without a format or when
// the encoder is not registered.
BOOL ExportDialog::TargetExtension(WCHAR* out) const {
  CodecInfo info;
  if (!m_hasFormat || !m_registry || !m_registry->FindByName(m_format.encoderName, &info, nullptr) ||
      !info.extensions[0])
    return FALSE;
  wcscpy(out, info.extensions);
  return TRUE;
}

void ExportDialog::UpdateTargetExtension() {
  WCHAR path[MAX_PATH] = {};
  GetWindowTextW(Item(IDC_EXPORT_TARGET), path, MAX_PATH);
  WCHAR ext[kCodecExtensionChars];
  ReplaceFileExtension(path, TargetExtension(ext) ? ext : nullptr);
  SetWindowTextW(Item(IDC_EXPORT_TARGET), path);
}

// --- Commands ----------------------------------------------------------------------------

BOOL ExportDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  const BOOL converting = IsConverting();
  switch (command) {
    case IDCANCEL:
      if (!converting)
        break;
      StopConversion();
      // A worker that ended just before the cancel reached it converted or
      // failed all the same, and its end message is dropped: that is the
      // result, not a cancel.
      if (m_worker.Outcome() != ExportOutcome::Cancelled)
        OnConversionEnded(static_cast<WPARAM>(m_worker.Outcome()));
      return 1;
    case IDC_EXPORT_SAVE:
      if (!converting)
        Save();
      return 1;
    case IDC_EXPORT_BROWSE:
      if (!converting)
        BrowseTarget();
      return 1;
    case IDC_EXPORT_CHANGE_PROPERTIES:
      if (!converting)
        ChangeProperties();
      return 1;
    default:
      break;
  }
  return Dialog::OnCommand(wParam, lParam);
}

void ExportDialog::UpdateMenu(HMENU menu) {
  const UINT state = MF_BYCOMMAND | (IsConverting() ? MF_GRAYED : MF_ENABLED);
  EnableMenuItem(menu, IDC_EXPORT_BROWSE, state);
  EnableMenuItem(menu, IDC_EXPORT_CHANGE_PROPERTIES, state);
}

// The file manager's Save dialog; the export asks about replacing a file
// itself when it saves.
BOOL ExportDialog::ChooseTargetFile(WCHAR* path, const WCHAR* title, const WCHAR* filter) {
  FileDialogParams params = {};
  params.lStructSize = sizeof params;
  params.hwndOwner = m_hwnd;
  params.hInstance = ExeInstance;
  params.lpstrFilter = filter;
  params.nFilterIndex = 1;
  params.lpstrFile = path;
  params.nMaxFile = MAX_PATH;
  params.lpstrTitle = title;
  return ShowSaveDialog(&params);
}

BOOL ExportDialog::ChooseTargetFormat(QualityPreset* preset, DWORD* bitRateKbps) {
  ChangeFormatDialog dialog(m_hwnd, m_registry);
  return dialog.Run(preset, bitRateKbps, FALSE) == IDOK;
}

// The filter offers every extension of every encoder, in registry order:
// "Audio Formats\0*.ogg;*.wav;\0\0".
void ExportDialog::BrowseTarget() {
  WCHAR filter[kFilterChars] = {};
  LoadResString(IDS_AUDIO_FORMATS, filter, kSharedTextBufferChars);
  size_t used = wcslen(filter) + 1;
  const int count = m_registry ? m_registry->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    CodecInfo info;
    if (!m_registry->GetEntry(&info, i) || info.type != kCodecTypeEncoder)
      continue;
    for (const WCHAR* ext = info.extensions; *ext; ext += wcslen(ext) + 1) {
      if (used + wcslen(ext) + 4 >= kFilterChars - 2)
        break;
      used += static_cast<size_t>(swprintf(filter + used, kFilterChars - used, u"*.%s;", ext));
    }
  }
  filter[used + 1] = 0;  // ends the patterns and the list
  WCHAR title[64];
  LoadResString(IDS_EXPORT_BROWSE_TITLE, title, 64);
  WCHAR path[MAX_PATH] = {};
  GetWindowTextW(Item(IDC_EXPORT_TARGET), path, MAX_PATH);
  if (!ChooseTargetFile(path, title, filter))
    return;
  SetWindowTextW(Item(IDC_EXPORT_TARGET), path);
  UpdateTargetExtension();
}

void ExportDialog::ChangeProperties() {
  QualityPreset preset = {};
  if (m_hasFormat)
    preset = m_format;
  DWORD bitRate = 0;
  if (!ChooseTargetFormat(&preset, &bitRate))
    return;
  SetTargetFormat(preset, bitRate);
}

void ExportDialog::Save() {
  UpdateTargetExtension();
  GetWindowTextW(Item(IDC_EXPORT_TARGET), m_target, MAX_PATH);
  if (!m_target[0]) {
    ShowError(IDS_ERR_SELECT_TARGET);
    BrowseTarget();
    return;
  }
  if (!m_hasFormat) {
    ChangeProperties();
    if (!m_hasFormat)
      return;
    GetWindowTextW(Item(IDC_EXPORT_TARGET), m_target, MAX_PATH);
  }
  if (!CheckTarget() || !AskOverwrite())
    return;
  if (!EnoughFreeSpace()) {
    ShowError(IDS_ERR_EXPORT_FREE_SPACE);
    return;
  }
  StartConversion();
}

// The name may hold folders but no other forbidden character; it must be a
// full path (the device has no current folder), and it must not name the
// source, in whatever spelling: deleting an existing target would delete
// the file being read.
BOOL ExportDialog::CheckTarget() {
  if (m_target[0] != u'\\') {
    ShowError(IDS_ERR_SELECT_TARGET);
    FocusTarget();
    return FALSE;
  }
  if (!CheckFileName(m_target, TRUE)) {
    TheErrorStack->Show(m_hwnd);
    FocusTarget();
    return FALSE;
  }
  if (IsSameDevicePath(m_target, m_path)) {
    ShowError(IDS_ERR_EXPORT_TARGET_IS_SOURCE);
    FocusTarget();
    return FALSE;
  }
  return TRUE;
}

// A refusal of Save, in a box captioned with the program's title.
void ExportDialog::ShowError(UINT textId) {
  MessageBoxW(m_hwnd, LoadResString(textId, SharedTextBuffer, kSharedTextBufferChars), TheAppServices.GetTitle(),
              MB_ICONERROR);
}

void ExportDialog::FocusTarget() {
  HWND edit = Item(IDC_EXPORT_TARGET);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

// Every existing target is asked about before the worker replaces it.
BOOL ExportDialog::AskOverwrite() {
  if (GetFileAttributesW(m_target) == INVALID_FILE_ATTRIBUTES)
    return TRUE;
  WCHAR format[kSharedTextBufferChars];
  LoadResString(IDS_ASK_REPLACE_FILE, format, kSharedTextBufferChars);
  WCHAR question[kSharedTextBufferChars + MAX_PATH];
  swprintf(question, sizeof question / sizeof question[0], format, NamePartOrPath(m_target));
  return MessageBoxW(m_hwnd, question, TheAppServices.GetTitle(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

// A storage with no room at all refuses any target. An existing target keeps
// its space until the new file is complete, so the new file needs room of
// its own: the estimate at the next whole kbit/s (bit rates are given cut
// to whole ones), and room for the headers no bit rate counts, which a
// target of unknown size needs too.
BOOL ExportDialog::EnoughFreeSpace() const {
  constexpr ULONGLONG kHeaderRoomBytes = 32768;
  const DWORD freeBytes = GetFreeSpace(m_target, nullptr);
  if (freeBytes == 0)
    return FALSE;
  const ULONGLONG perKbps = m_bitRate ? m_estimate / m_bitRate : 0;
  // 0xFFFFFFFF stands for 4 GB or more.
  return freeBytes == 0xFFFFFFFFu || m_estimate + perKbps + kHeaderRoomBytes <= freeBytes;
}

// --- The conversion ----------------------------------------------------------------------

void ExportDialog::StartConversion() {
  TheErrorStack->Clear();
  ExportJob job = {};
  job.decoder = m_decoder;
  job.registry = m_registry;
  job.sourcePath = m_path;
  job.source = m_ownsSource ? m_stream : nullptr;
  job.targetPath = m_target;
  job.encoderName = m_format.encoderName;
  job.format = m_format.format;
  job.notify = m_hwnd;
  if (!m_worker.Start(job))
    return;
  SetSaveKey(TRUE);
}

void ExportDialog::StopConversion() {
  if (!IsConverting())
    return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  m_worker.Cancel();
  SetCursor(previous);
  TheLeftoverFiles.Sweep();
  ShowConverting(FALSE);
  SetSaveKey(FALSE);
}

LRESULT ExportDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the current run's messages count: one still queued from a
  // cancelled run is dropped, and the dialog manager's own messages of
  // these numbers (DM_SETDEFID) pass on.
  const bool fromWorker = IsConverting() && static_cast<DWORD>(lParam) == m_worker.RunNumber();
  switch (fromWorker ? message : 0) {
    case kExportRunningMessage:
      OnConversionRunning(wParam);
      return 1;
    case kExportProgressMessage:
      SendMessageW(Item(IDC_EXPORT_PROGRESS), PBM_SETPOS, wParam, 0);
      return 1;
    case kExportEndedMessage:
      OnConversionEnded(wParam);
      return 1;
    default:
      return Dialog::WindowProc(message, wParam, lParam);
  }
}

void ExportDialog::OnConversionRunning(WPARAM seconds) {
  HWND progress = Item(IDC_EXPORT_PROGRESS);
  SendMessageW(progress, PBM_SETRANGE32, 0, static_cast<LPARAM>(seconds));
  SendMessageW(progress, PBM_SETPOS, 0, 0);
  ShowConverting(TRUE);
}

void ExportDialog::OnConversionEnded(WPARAM outcome) {
  m_worker.Join();
  // A partial file on a storage card pulled meanwhile goes when the card
  // comes back.
  TheLeftoverFiles.Sweep();
  ShowConverting(FALSE);
  SetSaveKey(FALSE);
  if (static_cast<ExportOutcome>(outcome) != ExportOutcome::Converted) {
    TheErrorStack->Show(m_hwnd);
    EndDialog(kExportFailed);
    return;
  }
  EndDialog(kExportConverted);
}

void ExportDialog::ShowConverting(BOOL converting) {
  // The Back key deletes in a focused edit box: away from the hidden one,
  // it cancels.
  if (converting)
    SetFocus(m_hwnd);
  ShowControls(m_hwnd, kEditingControls, sizeof kEditingControls / sizeof kEditingControls[0], !converting);
  ShowControls(m_hwnd, kConvertingControls, sizeof kConvertingControls / sizeof kConvertingControls[0], converting);
}

// The left soft key: Save, or Cancel (IDCANCEL) while converting.
void ExportDialog::SetSaveKey(BOOL converting) {
  HWND bar = SHFindMenuBar(m_hwnd);
  if (!bar)
    return;
  WCHAR text[kSharedTextBufferChars];
  LoadResString(converting ? IDS_EXPORT_CANCEL : IDS_EXPORT_SAVE, text, kSharedTextBufferChars);
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_COMMAND | TBIF_TEXT;
  info.idCommand = converting ? IDCANCEL : IDC_EXPORT_SAVE;
  info.pszText = text;
  SendMessageW(bar, TB_SETBUTTONINFOW, converting ? IDC_EXPORT_SAVE : IDCANCEL, reinterpret_cast<LPARAM>(&info));
}

BOOL ExportDialog::EndDialog(int result) {
  StopConversion();
  return Dialog::EndDialog(result);
}

void ExportDialog::OnDestroy() {
  m_worker.Cancel();
  Dialog::OnDestroy();
}

// --- Layout ------------------------------------------------------------------------------

void ExportDialog::Layout() {
  Dialog::Layout();
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int width = client.right - 2 * LayoutScale::ScaleX(kDialogMarginUnits);
  const int left = LayoutScale::ScaleX(kDialogMarginUnits);
  int y = margin;
  for (const LayoutRow& row : kTopRows) {
    const int height = FitTextHeight(Item(row.id), width, LayoutScale::ScaleY(row.heightUnits));
    MoveWindow(Item(row.id), left, y, width, height, TRUE);
    y += height + LayoutScale::ScaleY(row.gapUnits);
  }
  const int progressHeight = LayoutScale::ScaleY(kProgressUnits);
  const int progressTop = client.bottom - margin - progressHeight;
  MoveWindow(Item(IDC_EXPORT_PROGRESS), left, progressTop, width, progressHeight, TRUE);
  const int statusHeight = LayoutScale::ScaleY(kTextLineUnits);
  MoveWindow(Item(IDC_EXPORT_STATUS), left, progressTop - LayoutScale::ScaleY(kLabelGapUnits) - statusHeight, width,
             statusHeight, TRUE);
}
