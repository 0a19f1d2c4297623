// Format Flash Card.

#include "filemanager/properties/FormatCardDialog.h"

#include "filemanager/operations/CommandState.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/system/SystemUtilities.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TextFit.h"
#include "foundation/StorageCards.h"
#include "resources/resource.h"

#include <shlobj.h>

#include <cwchar>

namespace {

// The first component of the My Documents path ("My Documents", or the
// card that holds it).
void MyDocumentsStorage(WCHAR* storage) {
  // The name starts empty, so after a failed lookup ListCards compares the cards with an empty
  // string and leaves none out on this account.
  storage[0] = 0;
  WCHAR path[MAX_PATH];
  if (!SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE))
    return;
  // "\Storage Card\My Documents" gives "Storage Card". With no further backslash, wcscspn runs to
  // the end of the string and the whole rest is taken. wcsncpy adds no terminator when it copies
  // exactly length characters, so the caller's buffer is closed by hand.
  const WCHAR* start = path[0] == u'\\' ? path + 1 : path;
  size_t length = wcscspn(start, u"\\");
  wcsncpy(storage, start, length);
  storage[length] = 0;
}

}  // namespace

// Only the pointer to the card's name is kept, so the string must outlive the dialog. The leading
// backslash is skipped because ListCards compares with bare names from the search.
FormatCardDialog::FormatCardDialog(HWND owner, CommandState* state, const WCHAR* card)
    : Dialog(IDD_FORMAT_CARD, owner), m_state(state), m_card(card && card[0] == u'\\' ? card + 1 : card) {
  TemplateInLayoutUnits();
}

int ShowFormatCard(HWND owner, CommandState* state, const WCHAR* cardPath) {
  FormatCardDialog dialog(owner, state, cardPath);
  return dialog.DoModal() == IDOK ? 1 : 0;
}

BOOL FormatCardDialog::ListCards() {
  WIN32_FIND_DATAW card;
  HANDLE search = FindFirstStorageCard(&card);
  if (search == INVALID_HANDLE_VALUE)
    return FALSE;
  WCHAR myDocuments[MAX_PATH];
  MyDocumentsStorage(myDocuments);
  HWND list = GetDlgItem(m_hwnd, IDC_FORMAT_CARDS);
  int selected = -1;
  do {
    // In a do-while loop, continue still evaluates the condition, so a skipped card moves the
    // search on.
    if (!card.cFileName[0] || !_wcsicmp(card.cFileName, myDocuments))
      continue;
    LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(card.cFileName));
    if (index >= 0 && m_card && !_wcsicmp(card.cFileName, m_card))
      selected = static_cast<int>(index);
  } while (FindNextStorageCard(search, &card));
  FindClose(search);
  // Without a match the first row is selected. When the only card was left out, the list is empty,
  // nothing gets selected and FormatSelected returns at once.
  SendMessageW(list, LB_SETCURSEL, selected >= 0 ? selected : 0, 0);
  return TRUE;
}

BOOL FormatCardDialog::OnInitDialog() {
  if (!ListCards()) {
    MessageBeep(MB_ICONHAND);
    // Ending the dialog during its initialization makes DoModal return IDCANCEL, which
    // ShowFormatCard turns into 0.
    EndDialog(IDCANCEL);
    return 1;
  }
  SetItemBold(IDC_FORMAT_SELECT);
  InitFullScreen(IDM_FORMAT_CARD);
  return Dialog::OnInitDialog();
}

// The label and the list span the screen's width, and the list reaches
// down to the bottom margin: on a low screen it shows fewer rows and
// scrolls them, instead of running below the screen.
void FormatCardDialog::Layout() {
  // The order matters: the label gets its final width before its text rows are fitted, and the
  // list is stretched down to the margin last, from wherever that leaves it.
  PlaceTemplateInLayoutUnits();
  const int fromEdge = LayoutScale::ScaleX(kDialogMarginUnits);
  StretchControl(kPlaceRight, fromEdge, 0, IDC_FORMAT_SELECT);
  GrowTextRows(m_hwnd);
  StretchControl(kPlaceRight | kPlaceBottom, fromEdge, LayoutScale::ScaleY(kDialogMarginUnits), IDC_FORMAT_CARDS);
  Dialog::Layout();
}

BOOL FormatCardDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_FORMAT_START) {
    FormatSelected();
    return 1;
  }
  // Only a card that was formatted ends the dialog with 1.
  if (LOWORD(wParam) == IDOK || LOWORD(wParam) == kDoneCommand)
    return 1;
  return Dialog::OnCommand(wParam, lParam);
}

void FormatCardDialog::FormatSelected() {
  HWND list = GetDlgItem(m_hwnd, IDC_FORMAT_CARDS);
  LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
  WCHAR name[MAX_PATH];
  // The length excludes the terminator, so at most 258 characters pass and fit the buffer. An
  // error from LB_GETTEXTLEN is negative and passes this test, but then LB_GETTEXT has to succeed
  // as well. On failure the dialog stays open.
  if (index < 0 || SendMessageW(list, LB_GETTEXTLEN, index, 0) >= MAX_PATH - 1 ||
      SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name)) <= 0)
    return;
  // Any answer but Yes closes the whole dialog instead of going back to the list.
  if (ShowMessageBox(m_hwnd, MB_YESNO | MB_ICONEXCLAMATION, IDS_CAPTION_WARNING, IDS_FORMAT_ASK) != IDYES) {
    EndDialog(IDCANCEL);
    return;
  }
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  BOOL formatted = FormatVolume(name);
  SetCursor(previous);
  if (!formatted) {
    ShowMessageBox(m_hwnd, MB_OK | MB_ICONSTOP, IDS_CAPTION_WARNING, IDS_FORMAT_FAILED);
    EndDialog(IDCANCEL);
    return;
  }
  // One character longer than name, for the backslash put in front.
  WCHAR folder[MAX_PATH + 1];
  swprintf(folder, MAX_PATH + 1, u"\\%s", name);
  if (m_state)
    m_state->Notify(kEventFolderChanged, folder, nullptr);
  ShowMessageBox(m_hwnd, MB_OK | MB_ICONINFORMATION, IDS_FORMAT_TITLE, IDS_FORMAT_DONE);
  // The one place that ends the dialog with IDOK, since OnCommand swallows the OK and Done
  // commands.
  EndDialog(IDOK);
}
