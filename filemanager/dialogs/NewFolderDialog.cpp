// The New Folder dialog.

#include "filemanager/dialogs/NewFolderDialog.h"

#include "filemanager/dialogs/FileDialogResults.h"
#include "filemanager/dialogs/FileDialogs.h"
#include "filemanager/system/SystemUtilities.h"
#include "foundation/GeneralHelpers.h"
#include "resources/resource.h"

#include <cwchar>

namespace {

// Right margin of the name field, passed to StretchControl.
constexpr int kMargin = 7;

}  // namespace

BOOL ShowNewFolderDialog(WCHAR* folder, HWND owner) {
  if (!folder)
    return FALSE;
  NewFolderDialog dialog(folder, owner);
  return dialog.DoModal() == IDOK;
}

NewFolderDialog::NewFolderDialog(WCHAR* folder, HWND owner) : Dialog(IDD_NEW_FOLDER, owner), m_folder(folder) {}

BOOL NewFolderDialog::OnInitDialog() {
  WCHAR preset[MAX_PATH];
  LoadResString(IDS_NEW_FOLDER_PRESET, preset, MAX_PATH);
  HWND name = Item(IDC_NEW_FOLDER_NAME);
  // One character less than the buffers that Accept reads into, which leaves room for the NUL.
  SendMessageW(name, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SetWindowTextW(name, preset);
  SetItemBold(IDC_NEW_FOLDER_LABEL);
  InitFullScreen(IDR_MENUBAR_DONE_CANCEL);
  Layout();
  return Dialog::OnInitDialog();
}

void NewFolderDialog::Layout() {
  StretchControl(kPlaceRight, kMargin, 0, IDC_NEW_FOLDER_NAME);
  Dialog::Layout();
}

BOOL NewFolderDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == kDoneCommand) {
    Accept();
    return TRUE;
  }
  return Dialog::OnCommand(wParam, lParam);
}

// Joins the typed name to the parent folder and ends the dialog with IDOK once that folder exists.
// An empty, bad or too long name beeps and keeps the dialog open for another try.
void NewFolderDialog::Accept() {
  WCHAR name[MAX_PATH] = u"";
  GetDlgItemTextW(m_hwnd, IDC_NEW_FOLDER_NAME, name, MAX_PATH);
  WCHAR path[MAX_PATH];
  // A name with a separator would make the folder somewhere else.
  if (!name[0] || HasBadNameCharacter(name) || !JoinPathIfFits(path, m_folder, name)) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  // A folder that is already there counts as success. If creation fails, the dialog ends as
  // cancelled and the caller's buffer still holds the parent.
  if (!IsExistingFolder(path) && !CreateDirectoryW(path, nullptr)) {
    MessageBeep(MB_ICONHAND);
    EndDialog(IDCANCEL);
    return;
  }
  // Written on success alone; until then m_folder is the parent that Accept joins names to.
  wcscpy(m_folder, path);
  EndDialog(IDOK);
}
