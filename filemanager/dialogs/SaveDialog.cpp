// The Save dialog.

#include "filemanager/dialogs/SaveDialog.h"

#include "filemanager/dialogs/FileDialogResults.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/system/SystemUtilities.h"
#include "foundation/DialogUnits.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/LayoutScale.h"
#include "resources/resource.h"

#include <commctrl.h>

#include <cstring>
#include <cwchar>

namespace {

constexpr int kMaxNameChars = 127;
constexpr DWORD kSpinnerStyle = UDS_ALIGNRIGHT | UDS_EXPANDABLE;
constexpr int kMargin = 4;
const int kEdits[] = {IDC_SAVE_NAME, IDC_SAVE_FOLDER, 0};

BOOL IsBlank(WCHAR c) {
  return c == u' ' || c == u'\t';
}

// Works in place. For "  a b " the end is cut first, then the three characters left and their
// terminator move to the front. A text of blanks alone ends up empty, since the second loop stops
// at the terminator.
void Trim(WCHAR* text) {
  size_t length = wcslen(text);
  while (length && IsBlank(text[length - 1]))
    text[--length] = 0;
  size_t start = 0;
  while (IsBlank(text[start]))
    ++start;
  // The two ranges overlap, so this has to be memmove; the + 1 takes the terminator along.
  memmove(text, text + start, (length - start + 1) * sizeof(WCHAR));
}

}  // namespace

// The results are written into params. FALSE covers a null record as well as a dialog that did not
// end with IDOK.
BOOL ShowSaveDialog(FileDialogParams* params) {
  if (!params)
    return FALSE;
  SaveDialog dialog(params);
  return dialog.DoModal() == IDOK;
}

SaveDialog::SaveDialog(FileDialogParams* params) : FileDialog(IDD_FILE_SAVE, params), m_initialExtension() {}

// Fills the fields and the type list before the owner and its hook hear of the dialog, so both
// find it complete. Layout comes after the spinner is created, because it places that too.
BOOL SaveDialog::OnInitDialog() {
  UseLanguageResources();
  SetItemBold(IDC_SAVE_NAME_LABEL);
  SetItemBold(IDC_SAVE_FOLDER_LABEL);
  SetItemBold(IDC_SAVE_TYPE_LABEL);
  SendDlgItemMessageW(m_hwnd, IDC_SAVE_NAME, EM_LIMITTEXT, kMaxNameChars, 0);
  // Leaves room for the terminator in the MAX_PATH buffers that read this box back.
  SendDlgItemMessageW(m_hwnd, IDC_SAVE_FOLDER, EM_LIMITTEXT, MAX_PATH - 1, 0);
  ShowInitialName();
  ShowInitialFolder();
  HWND types = Item(IDC_SAVE_TYPE);
  FillFilterList(types, m_params->lpstrFilter, m_params->nFilterIndex);
  CreateUpDown(types, IDC_SAVE_TYPE_SPIN, kSpinnerStyle);
  ApplyTitle();
  Notify(CDN_INITDONE, nullptr);
  InitFullScreen(HasFlag(kSaveNoMenuBar) ? 0 : IDR_SAVE_MENUBAR);
  Layout();
  PassInitToHook(reinterpret_cast<LPARAM>(m_params));
  HWND name = Item(IDC_SAVE_NAME);
  // ShowInitialName disables the box when several files are saved, and then the focus is not moved
  // to it.
  if (IsWindowEnabled(name)) {
    SetFocus(name);
    SendMessageW(name, EM_SETSEL, 0, -1);
  }
  // Zero tells the dialog manager not to set the focus itself, which would undo the choice above.
  return 0;
}

// Prefers lpstrFileTitle, then the last part of lpstrFile unless that is an existing folder. With
// neither, the box stays as it is. For several files a fixed text stands in for the name.
void SaveDialog::ShowInitialName() {
  HWND edit = Item(IDC_SAVE_NAME);
  if (HasFlag(kSaveMultipleFiles)) {
    WCHAR text[64];
    LoadResString(IDS_MULTIPLE_FILES, text, 64);
    SetWindowTextW(edit, text);
    EnableWindow(edit, FALSE);
    return;
  }
  const WCHAR* given = nullptr;
  if (m_params->lpstrFileTitle && m_params->lpstrFileTitle[0])
    given = m_params->lpstrFileTitle;
  else if (m_params->lpstrFile && !IsExistingFolder(m_params->lpstrFile))
    given = GetFileNamePart(m_params->lpstrFile);
  if (!given)
    return;
  WCHAR name[MAX_PATH];
  wcsncpy(name, given, MAX_PATH - 1);
  name[MAX_PATH - 1] = 0;
  // Shown without its extension, which is kept to be put back.
  if (WCHAR* dot = wcsrchr(name, u'.')) {
    // The dot is kept with it: "report.txt" shows "report" and stores ".txt" for TakeName.
    wcscpy(m_initialExtension, dot);
    *dot = 0;
  }
  SetWindowTextW(edit, name);
}

// Starts from lpstrFile, taken as a folder if it exists as one and otherwise cut to the folder of
// the file. A missing, overlong or nonexistent path leads to My Documents.
void SaveDialog::ShowInitialFolder() {
  WCHAR folder[MAX_PATH] = u"";
  const WCHAR* file = m_params->lpstrFile;
  if (file && wcslen(file) < MAX_PATH) {
    wcscpy(folder, file);
    if (!IsExistingFolder(folder))
      FolderOfFile(folder);
  }
  if (!folder[0] || !IsExistingFolder(folder))
    MyDocumentsFolder(folder);
  SetDlgItemTextW(m_hwnd, IDC_SAVE_FOLDER, folder);
}

void SaveDialog::Layout() {
  // The edit boxes must be stretched first, as PlaceTypeSpinner takes its right edge from the name
  // box.
  StretchControls(kPlaceRight, kMargin, 0, kEdits);
  PlaceTypeSpinner();
  Dialog::Layout();
}

// The type list reaches as far as the edit boxes, with its spinner as high
// as it and as wide as the other dialogs' spinners inside that width.
void SaveDialog::PlaceTypeSpinner() {
  HWND types = Item(IDC_SAVE_TYPE);
  HWND spinner = Item(IDC_SAVE_TYPE_SPIN);
  HWND name = Item(IDC_SAVE_NAME);
  if (!types || !spinner || !name)
    return;
  POINT list;
  GetControlOrigin(m_hwnd, types, &list);
  POINT edit;
  GetControlOrigin(m_hwnd, name, &edit);
  RECT listBox;
  GetWindowRect(types, &listBox);
  RECT editBox;
  GetWindowRect(name, &editBox);
  // For a name box at x = 8 that is 160 wide, the right edge is 168. A spinner 20 wide then starts
  // at 148, and a list at x = 8 becomes 140 wide.
  const int right = edit.x + (editBox.right - editBox.left);
  const int height = listBox.bottom - listBox.top;
  const int width = LayoutScale::ScaleX(kSpinnerWidthUnits);
  // No room would be left for the list, so both controls stay where they are.
  if (right - width <= list.x)
    return;
  MoveWindow(types, list.x, list.y, right - width - list.x, height, TRUE);
  MoveWindow(spinner, right - width, list.y, width, height, TRUE);
}

BOOL SaveDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
    case kDoneCommand:
      Accept();
      return TRUE;
    case IDC_SAVE_TYPE:
      if (HIWORD(wParam) == LBN_SELCHANGE)
        OnTypeChanged();
      return TRUE;
    case IDM_OPEN_BROWSE:
      BrowseFolder();
      return TRUE;
    case kCmdNewFolder:
      NewFolder();
      return TRUE;
    default:
      return FileDialog::OnCommand(wParam, lParam);
  }
}

void SaveDialog::OnTypeChanged() {
  const LRESULT selection = SendDlgItemMessageW(m_hwnd, IDC_SAVE_TYPE, LB_GETCURSEL, 0, 0);
  if (selection < 0)
    return;
  // nFilterIndex counts from 1 while the list counts from 0. It is set before the notification so
  // that the owner can read the new type from the record.
  m_params->nFilterIndex = static_cast<DWORD>(selection + 1);
  Notify(CDN_TYPECHANGE, nullptr);
}

void SaveDialog::BrowseFolder() {
  WCHAR folder[MAX_PATH] = u"";
  GetDlgItemTextW(m_hwnd, IDC_SAVE_FOLDER, folder, MAX_PATH);
  // The buffer carries the start folder in and the chosen one out; the box changes just when the
  // call reports success.
  if (BrowseForFolder(folder))
    SetDlgItemTextW(m_hwnd, IDC_SAVE_FOLDER, folder);
}

void SaveDialog::NewFolder() {
  WCHAR folder[MAX_PATH] = u"";
  GetDlgItemTextW(m_hwnd, IDC_SAVE_FOLDER, folder, MAX_PATH);
  if (ShowNewFolderDialog(folder, m_hwnd))
    SetDlgItemTextW(m_hwnd, IDC_SAVE_FOLDER, folder);
}

void SaveDialog::ReturnToName() {
  HWND name = Item(IDC_SAVE_NAME);
  SetFocus(name);
  SendMessageW(name, EM_SETSEL, 0, -1);
}

// Reads, checks and completes the name, showing the message itself when it fails; the caller then
// puts the focus back. The buffer must hold MAX_PATH characters, because an extension may be
// added.
BOOL SaveDialog::TakeName(WCHAR* name) {
  GetDlgItemTextW(m_hwnd, IDC_SAVE_NAME, name, kMaxNameChars + 1);
  Trim(name);
  if (!name[0]) {
    ShowProblem(IDS_FILE_NAME_EMPTY);
    return FALSE;
  }
  // A separator would put the file outside the chosen folder.
  if (HasBadNameCharacter(name)) {
    ShowProblem(IDS_FM_BAD_NAME_CHARS);
    return FALSE;
  }
  // ".." would name the folder's parent, "." the folder itself.
  if (IsDotName(name)) {
    ShowProblem(IDS_ERR_BAD_PATH);
    return FALSE;
  }
  // A name with a dot anywhere in it is taken as typed and gets no extension.
  if (wcschr(name, u'.'))
    return TRUE;
  const LRESULT selection = SendDlgItemMessageW(m_hwnd, IDC_SAVE_TYPE, LB_GETCURSEL, 0, 0);
  // Each list entry carries its pattern as item data; without a selection the pointer is null.
  const WCHAR* pattern = reinterpret_cast<const WCHAR*>(
      selection < 0 ? 0 : SendDlgItemMessageW(m_hwnd, IDC_SAVE_TYPE, LB_GETITEMDATA, selection, 0));
  WCHAR extension[MAX_PATH];
  // The chosen type's extension comes first. If it gives none, the one removed by ShowInitialName
  // returns, so "report" becomes "report.txt" again.
  PatternExtension(pattern, extension);
  if (!extension[0])
    wcscpy(extension, m_initialExtension);
  // The sum must stay below MAX_PATH to leave space for the terminator, and has to be checked
  // before wcscat, which knows no limit.
  if (wcslen(name) + wcslen(extension) >= MAX_PATH) {
    ShowProblem(IDS_ERR_NAME_TOO_LONG);
    return FALSE;
  }
  wcscat(name, extension);
  return TRUE;
}

// Each step that fails returns with the dialog still open, so the user can correct the entry. The
// owner's say in AcceptPath comes last, after the overwrite question.
void SaveDialog::Accept() {
  if (HasFlag(kSaveMultipleFiles)) {
    AcceptFolder();
    return;
  }
  WCHAR name[MAX_PATH];
  if (!TakeName(name)) {
    ReturnToName();
    return;
  }
  WCHAR folder[MAX_PATH] = u"";
  GetDlgItemTextW(m_hwnd, IDC_SAVE_FOLDER, folder, MAX_PATH);
  WCHAR path[MAX_PATH];
  if (!JoinPathIfFits(path, folder, name)) {
    ShowProblem(IDS_ERR_NAME_TOO_LONG);
    ReturnToName();
    return;
  }
  // The question needs both the flag and an existing path, and an existing folder of that name
  // counts too. Any reply but Yes goes back to the name.
  if (HasFlag(OFN_OVERWRITEPROMPT) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES &&
      ShowMessageBox(m_hwnd, MB_YESNO | MB_ICONEXCLAMATION, IDS_CAPTION_WARNING, IDS_ASK_OVERWRITE_PATH) != IDYES) {
    ReturnToName();
    return;
  }
  if (AcceptPath(path))
    EndDialog(IDOK);
}

// Several files keep their names: the result is the chosen folder, without
// asking the owner.
void SaveDialog::AcceptFolder() {
  WCHAR folder[MAX_PATH] = u"";
  GetDlgItemTextW(m_hwnd, IDC_SAVE_FOLDER, folder, MAX_PATH);
  // Has to come before the copy, which has no bound of its own.
  if (!m_params->lpstrFile || !ResultFits(folder, m_params->nMaxFile)) {
    ShowProblem(IDS_ERR_NAME_TOO_LONG);
    return;
  }
  const size_t length = wcslen(folder);
  memcpy(m_params->lpstrFile, folder, (length + 1) * sizeof(WCHAR));
  // A second null ends the result as a list. A folder of 12 characters has its nulls at 12 and 13,
  // and so takes 14 characters in all.
  m_params->lpstrFile[length + 1] = 0;
  // Points at the folder's terminator, so a reader finds an empty file name there.
  m_params->nFileOffset = static_cast<WORD>(length);
  m_params->nFileExtension = 0;
  EndDialog(IDOK);
}
