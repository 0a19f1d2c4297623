// Select File Type.

#include "filemanager/dialogs/SelectFileTypeDialog.h"

#include "resources/resource.h"

// Lets the user pick one entry of the caller's filter from a list that fills the client area; the
// choice goes back through the shared params as a filter index and through Pattern() as the
// pattern text.
SelectFileTypeDialog::SelectFileTypeDialog(HWND owner, FileDialogParams* params)
    : Dialog(IDD_SELECT_FILE_TYPE, owner), m_params(params) {}

BOOL SelectFileTypeDialog::OnInitDialog() {
  FillFilterList(Item(IDC_FILE_TYPES), m_params->lpstrFilter, m_params->nFilterIndex);
  InitFullScreen(IDR_SELECT_CANCEL);
  Layout();
  return Dialog::OnInitDialog();
}

void SelectFileTypeDialog::Layout() {
  HWND list = Item(IDC_FILE_TYPES);
  if (list) {
    RECT client;
    GetClientRect(m_hwnd, &client);
    SetWindowPos(list, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Dialog::Layout();
}

BOOL SelectFileTypeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != IDOK && LOWORD(wParam) != kDoneCommand)
    return Dialog::OnCommand(wParam, lParam);
  HWND list = Item(IDC_FILE_TYPES);
  const LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
  // With no row selected LB_GETCURSEL gives LB_ERR (-1): the command is swallowed and the dialog
  // stays open.
  if (selection < 0)
    return TRUE;
  // List rows count from 0 and nFilterIndex from 1, so row 2 is stored as 3.
  m_params->nFilterIndex = static_cast<DWORD>(selection + 1);
  m_pattern = reinterpret_cast<const WCHAR*>(SendMessageW(list, LB_GETITEMDATA, selection, 0));
  EndDialog(IDOK);
  return TRUE;
}
