// Confirm File Operation.

#include "filemanager/dialogs/ConfirmOperationDialog.h"

#include "filemanager/operations/ShellCommands.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

namespace {

// Asks one question about deleting or overwriting a path and reports whether the Recycle Bin may
// be used. The constructor picks the text from the question bits and builds a shortened path and
// message for a wide screen. OnInitDialog shows them and sets up the box, and FitTexts rebuilds
// the message from the same format and path at each layout. EndDialog reads the box while the
// window still exists and adds its answer to the result.
constexpr size_t kShownPathChars = 45;

// The question's text, in the order the questions are tested; 0: none.
UINT MessageOf(DWORD question) {
  // The first match wins: a non-empty folder comes before ROM, and ROM before read-only. A replace
  // that is not read-only has no text here and gives 0.
  if (question & kAskDelete) {
    if (question & kAskFolderNotEmpty)
      return IDS_FM_ASK_FOLDER_NOT_EMPTY;
    if (question & kAskRom)
      return IDS_FM_ROM_NO_DELETE;
    if (question & kAskReadOnly)
      return IDS_FM_ASK_DELETE_READ_ONLY;
    return IDS_FM_ASK_DELETE;
  }
  if ((question & kAskReplace) && (question & kAskReadOnly))
    return IDS_FM_ASK_OVERWRITE_READ_ONLY;
  return 0;
}

}  // namespace

// A long path is shown from a '\' that leaves at most 45 characters.
ConfirmOperationDialog::ConfirmOperationDialog(HWND parent, const WCHAR* path, DWORD question)
    : ConfirmDialog(IDD_CONFIRM_OPERATION, parent, question), m_message(), m_format(), m_path() {
  const WCHAR* shown = path ? path : u"";
  BOOL cut = FALSE;
  while (wcslen(shown) > kShownPathChars) {
    // The search starts one character on, because after the first cut shown itself begins with '\'
    // and would be found again for ever. A last name longer than 45 characters is kept whole.
    const WCHAR* next = wcschr(shown + 1, u'\\');
    if (!next)
      break;
    shown = next;
    cut = TRUE;
  }
  swprintf(m_path, MAX_PATH + 4, cut ? u"...%s" : u"%s", shown);
  UINT messageId = MessageOf(question);
  // m_message and m_format stay empty, and FitTexts then leaves the control alone.
  if (!messageId)
    return;
  LoadResString(messageId, m_format, kMessageChars);
  _snwprintf(m_message, kMessageChars - 1, m_format, m_path);
  // _snwprintf writes no closing null when the text fills its count.
  m_message[kMessageChars - 1] = 0;
}

void ConfirmOperationDialog::FitTexts() {
  HWND control = GetDlgItem(m_hwnd, IDC_CONFIRM_MESSAGE);
  if (!control || !m_format[0])
    return;
  const WCHAR* rest = m_path;
  WCHAR message[kMessageChars];
  for (;;) {
    WCHAR path[MAX_PATH + 4];
    swprintf(path, MAX_PATH + 4, rest == m_path ? u"%s" : u"...%s", rest);
    _snwprintf(message, kMessageChars - 1, m_format, path);
    message[kMessageChars - 1] = 0;
    const WCHAR* next = wcschr(rest + 1, u'\\');
    // For "\A\B\c.txt" the rounds try the whole path, then "...\B\c.txt", then "...\c.txt". When
    // no '\' is left, the last form is shown even if it is too wide.
    if (WordsFitWidth(control, message) || !next)
      break;
    rest = next;
  }
  SetWindowTextW(control, message);
}

BOOL ConfirmOperationDialog::OnInitDialog() {
  HWND box = GetDlgItem(m_hwnd, IDC_CONFIRM_NO_BIN);
  // With the box gone, GetDlgItem in EndDialog finds nothing and the result carries no Recycle Bin
  // bit.
  if (m_question & kAskDeleteForGood)
    DestroyWindow(box);
  else
    CheckDlgButton(m_hwnd, IDC_CONFIRM_NO_BIN, (m_question & kAskUseRecycleBin) ? BST_UNCHECKED : BST_CHECKED);
  SetStaticIcon(m_hwnd, IDC_CONFIRM_OP_ICON, LoadConfirmIcon(IDI_CONFIRM_DELETE));
  SetDlgItemTextW(m_hwnd, IDC_CONFIRM_MESSAGE, m_message);
  return ConfirmDialog::OnInitDialog();
}

BOOL ConfirmOperationDialog::EndDialog(int result) {
  HWND box = GetDlgItem(m_hwnd, IDC_CONFIRM_NO_BIN);
  // Both yes and no can carry the bit, so a caller has to separate it from the result before
  // comparing with kConfirmYes or kConfirmNo.
  if (result != kConfirmCancel && box && IsDlgButtonChecked(m_hwnd, IDC_CONFIRM_NO_BIN) != BST_CHECKED)
    result |= static_cast<int>(kAskUseRecycleBin);
  return ConfirmDialog::EndDialog(result);
}
