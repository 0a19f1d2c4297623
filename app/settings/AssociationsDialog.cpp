#include "app/settings/AssociationsDialog.h"

#include <cwchar>

#include "audio/codecs/CodecRegistry.h"
#include "audio/engine/AudioEngine.h"
#include "foundation/DialogUnits.h"
#include "foundation/FileTypes.h"
#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

const int kBoxIds[kAssociationBoxCount] = {
    IDC_ASSOCIATION_1,  IDC_ASSOCIATION_2,  IDC_ASSOCIATION_3,  IDC_ASSOCIATION_4,  IDC_ASSOCIATION_5,
    IDC_ASSOCIATION_6,  IDC_ASSOCIATION_7,  IDC_ASSOCIATION_8,  IDC_ASSOCIATION_9,  IDC_ASSOCIATION_10,
    IDC_ASSOCIATION_11, IDC_ASSOCIATION_12, IDC_ASSOCIATION_13, IDC_ASSOCIATION_14};

constexpr WCHAR kBoxCaption[] = u"Tarvo";
// A box's text with room for one character more than an extension may
// have, so that a longer text is never taken for a shorter extension.
constexpr int kBoxTextChars = kAssociationExtensionChars + 2;
// "*." or "." before such a text.
constexpr int kDottedChars = kBoxTextChars + 2;
// Both headings and every extension fit, twice over.
constexpr int kMessageChars = 2 * (kSharedTextBufferChars + 2) + 2 * kAssociationBoxCount * kBoxTextChars;

// A text of lines, cut at its buffer's end.
class MessageText {
 public:
  void Append(const WCHAR* text) {
    const size_t length = wcslen(m_text);
    wcsncpy(m_text + length, text, kMessageChars - 1 - length);
    m_text[kMessageChars - 1] = 0;
  }
  void AppendLine(const WCHAR* text) {
    Append(text);
    Append(u"\n");
  }
  void AppendString(UINT id) {
    WCHAR text[kSharedTextBufferChars];
    Append(LoadResString(id, text, kSharedTextBufferChars));
  }
  bool IsEmpty() const { return m_text[0] == 0; }
  const WCHAR* Text() const { return m_text; }

 private:
  WCHAR m_text[kMessageChars] = {};
};

// A paragraph "<heading>\n\n<types>" after what the message holds.
void AppendFailures(MessageText* message, UINT headingId, const MessageText& types) {
  if (types.IsEmpty())
    return;
  if (!message->IsEmpty())
    message->Append(u"\n");
  message->AppendString(headingId);
  message->Append(u"\n\n");
  message->Append(types.Text());
}

void ShowMessage(const WCHAR* text, UINT icon) {
  MessageBoxW(GetForegroundWindow(), text, kBoxCaption, MB_OK | icon);
}

}  // namespace

AssociationsDialog::AssociationsDialog(HWND parent, CodecRegistry* registry, const WCHAR* program)
    : ScrollingDialog(IDD_ASSOCIATIONS, parent), m_registry(registry) {
  if (m_registry)
    m_registry->AddRef();
  else
    m_registry = TheAudioEngine.GetCodecRegistry();
  if (program)
    wcsncpy(m_program, program, MAX_PATH - 1);
  else
    GetModuleFileNameW(nullptr, m_program, MAX_PATH);
}

AssociationsDialog::~AssociationsDialog() {
  if (m_registry)
    m_registry->Release();
}

// --- Opening -----------------------------------------------------------------------------

BOOL AssociationsDialog::OnInitDialog() {
  SetItemBold(IDC_ASSOCIATIONS_LABEL);
  if (!m_initialised) {
    FillBoxes();
    m_initialised = TRUE;
  }
  InitFullScreen(IDR_MENUBAR_ASSOCIATIONS);
  SetForegroundWindow(m_hwnd);
  return 1;
}

void AssociationsDialog::FillBoxes() {
  const int count = m_registry ? m_registry->GetCount() : 0;
  for (int i = 0; i < count && m_shownCount < kAssociationBoxCount; ++i) {
    CodecInfo info;
    if (!m_registry->GetEntry(&info, i) || info.type != kCodecTypeDecoder)
      continue;
    for (const WCHAR* extension = info.extensions; *extension && m_shownCount < kAssociationBoxCount;
         extension += wcslen(extension) + 1)
      AddBox(extension);
  }
  for (int box = m_shownCount; box < kAssociationBoxCount; ++box)
    ShowWindow(Item(kBoxIds[box]), SW_HIDE);
}

// Puts the extension on the next box unless it is too long for one or an
// earlier box has it already (two decoders of one type would otherwise
// undo each other's choice).
BOOL AssociationsDialog::AddBox(const WCHAR* extension) {
  if (wcslen(extension) > static_cast<size_t>(kAssociationExtensionChars))
    return FALSE;
  for (int box = 0; box < m_shownCount; ++box) {
    WCHAR shown[kBoxTextChars];
    GetWindowTextW(Item(kBoxIds[box]), shown, kBoxTextChars);
    if (_wcsicmp(shown, extension) == 0)
      return FALSE;
  }
  WCHAR dotted[kDottedChars];
  swprintf(dotted, kDottedChars, u"*.%s", extension);
  const int id = kBoxIds[m_shownCount++];
  SetWindowTextW(Item(id), extension);
  CheckDlgButton(m_hwnd, id, IsOwnType(dotted) ? BST_CHECKED : BST_UNCHECKED);
  ShowWindow(Item(id), SW_SHOW);
  return TRUE;
}

BOOL AssociationsDialog::IsOwnType(const WCHAR* extension) const {
  WCHAR program[MAX_PATH];
  return GetAssociatedExe(extension, program, nullptr) && _wcsicmp(program, m_program) == 0;
}

BOOL AssociationsDialog::ReadDottedExtension(int box, WCHAR* dotted) const {
  dotted[0] = u'.';
  const int length = GetWindowTextW(Item(kBoxIds[box]), dotted + 1, kBoxTextChars);
  return length > 0 && length <= kAssociationExtensionChars;
}

// --- Commands ----------------------------------------------------------------------------

BOOL AssociationsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_ASSOCIATIONS_SELECT_ALL:
      SelectAll();
      return 1;
    case IDC_ASSOCIATIONS_ASSOCIATE:
      Associate();
      return 1;
    case IDC_ASSOCIATIONS_RESTORE_ALL:
      RestoreAll();
      return 1;
    default:
      return ScrollingDialog::OnCommand(wParam, lParam);
  }
}

void AssociationsDialog::SelectAll() {
  for (int box = 0; box < m_shownCount; ++box)
    CheckDlgButton(m_hwnd, kBoxIds[box], BST_CHECKED);
}

// Checked types are pointed at the program (those already there are left
// alone) and listed as associated, or as failed when that could not be
// written; unchecked types of the program get their earlier program back,
// and those that could not are listed too.
void AssociationsDialog::Associate() {
  MessageText associated;
  MessageText failed;
  MessageText notRestored;
  for (int box = 0; box < m_shownCount; ++box) {
    WCHAR dotted[kDottedChars];
    if (!ReadDottedExtension(box, dotted))
      continue;
    const BOOL own = IsOwnType(dotted);
    if (IsDlgButtonChecked(m_hwnd, kBoxIds[box]) == BST_CHECKED)
      (own || RegisterType(dotted) ? associated : failed).AppendLine(dotted + 1);
    else if (own && !UnregisterFileType(dotted))
      notRestored.AppendLine(dotted + 1);
  }
  MessageText message;
  if (!associated.IsEmpty() || (failed.IsEmpty() && notRestored.IsEmpty())) {
    message.AppendString(IDS_ASSOCIATED);
    message.Append(u"\n\n");
    message.Append(associated.Text());
  }
  AppendFailures(&message, IDS_ASSOCIATION_FAILED, failed);
  AppendFailures(&message, IDS_ASSOCIATIONS_NOT_RESTORED, notRestored);
  ShowMessage(message.Text(), failed.IsEmpty() && notRestored.IsEmpty() ? 0 : MB_ICONEXCLAMATION);
}

// The type's icon comes from the decoder's library, or from the program
// when the library has none.
BOOL AssociationsDialog::RegisterType(const WCHAR* dotted) const {
  WCHAR iconModule[MAX_PATH] = {};
  DWORD iconId = 0;
  if (m_registry) {
    if (HICON icon = m_registry->LoadIcon(dotted + 1, iconModule, &iconId))
      DestroyIcon(icon);
  }
  return RegisterFileType(dotted, m_program, TRUE, nullptr, static_cast<int>(iconId), FALSE,
                          iconModule[0] ? iconModule : nullptr);
}

// A type that stays the program's (its earlier program could not be put
// back) keeps its box checked and is named in the message.
void AssociationsDialog::RestoreAll() {
  MessageText notRestored;
  for (int box = 0; box < m_shownCount; ++box) {
    WCHAR dotted[kDottedChars];
    const BOOL kept = ReadDottedExtension(box, dotted) && IsOwnType(dotted) && !UnregisterFileType(dotted);
    if (kept)
      notRestored.AppendLine(dotted + 1);
    CheckDlgButton(m_hwnd, kBoxIds[box], kept ? BST_CHECKED : BST_UNCHECKED);
  }
  if (notRestored.IsEmpty()) {
    WCHAR text[kSharedTextBufferChars];
    ShowMessage(LoadResString(IDS_ASSOCIATIONS_RESTORED, text, kSharedTextBufferChars), 0);
    return;
  }
  MessageText message;
  AppendFailures(&message, IDS_ASSOCIATIONS_NOT_RESTORED, notRestored);
  ShowMessage(message.Text(), MB_ICONEXCLAMATION);
}

// --- Layout ------------------------------------------------------------------------------

int AssociationsDialog::PlaceControls(int width, int scroll, bool place) {
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int boxWidth = width - 2 * margin;
  int y = margin - scroll;
  if (place)
    MoveWindow(Item(IDC_ASSOCIATIONS_LABEL), margin, y, boxWidth, LayoutScale::ScaleY(kTextLineUnits), TRUE);
  y += LayoutScale::ScaleY(kTextLineUnits) + LayoutScale::ScaleY(kRowGapUnits);
  const int boxHeight = LayoutScale::ScaleY(kCheckBoxUnits);
  for (int box = 0; box < m_shownCount; ++box) {
    if (place)
      MoveWindow(Item(kBoxIds[box]), margin, y, boxWidth, boxHeight, TRUE);
    y += boxHeight + (box + 1 < m_shownCount ? LayoutScale::ScaleY(kLabelGapUnits) : 0);
  }
  return y + scroll;
}

int RunAssociationsDialog(HWND parent) {
  AssociationsDialog dialog(parent);
  return dialog.DoModal();
}
