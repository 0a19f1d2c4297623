#include "app/files/FilesPopupDialog.h"

#include "app/files/FileListElement.h"
#include "app/files/FilesView.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "skin/SkinContainer.h"
#include "skin/SkinWindow.h"

FilesPopupDialog::FilesPopupDialog(HWND parent, SkinContainer* frame, FilesView* view)
    : Dialog(IDD_FILES_POPUP, parent), m_frame(frame), m_view(view) {}

HWND FilesPopupDialog::FrameWindow() const { return m_frame && m_frame->window ? m_frame->window->Handle() : nullptr; }

BOOL FilesPopupDialog::OnInitDialog() {
  if (HWND frame = FrameWindow()) {
    MoveWindow(frame, 0, 0, 10, 10, FALSE);
    m_frame->window->SetParent(m_hwnd);
  }
  m_view->SetPopup(this);
  if (FileListElement* list = m_view->List())
    SetFocus(list->ListWindow());
  InitFullScreen(IDR_MENUBAR_FILES);
  return 0;  // the focus is set
}

void FilesPopupDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  if (HWND frame = FrameWindow())
    MoveWindow(frame, 0, 0, client.right, client.bottom, TRUE);
  FitListIntoClient(client);
  Dialog::Layout();
}

// The frame is drawn for the whole screen, but the popup shows it between
// its caption and its soft keys: a list reaching below the client would
// keep its last rows (and the selection on them) under the soft-key bar.
void FilesPopupDialog::FitListIntoClient(const RECT& client) {
  FileListElement* element = m_view->List();
  HWND list = element ? element->ListWindow() : nullptr;
  if (!list || ::GetParent(list) != FrameWindow())
    return;
  RECT place;
  GetWindowRect(list, &place);
  MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&place), 2);
  if (place.bottom > client.bottom && client.bottom > place.top)
    SetWindowPos(list, nullptr, 0, 0, place.right - place.left, client.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL FilesPopupDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_view->OnCommand(LOWORD(wParam)))
    return TRUE;
  return Dialog::OnCommand(wParam, lParam);
}

// The Action menu holds Close (702): the list's commands come before it.
void FilesPopupDialog::UpdateMenu(HMENU menu) {
  if (!menu || GetMenuState(menu, kDoneCommand, MF_BYCOMMAND) == static_cast<UINT>(-1))
    return;
  m_view->UpdateMenu(menu);
  WCHAR close[64];
  LoadResString(IDS_CLOSE, close, 64);
  AppendMenuW(menu, MF_STRING, kDoneCommand, close);
}

void FilesPopupDialog::OnDestroy() {
  if (FrameWindow())
    m_frame->window->SetParent(nullptr);
  m_view->SetPopup(nullptr);
  Dialog::OnDestroy();
}
