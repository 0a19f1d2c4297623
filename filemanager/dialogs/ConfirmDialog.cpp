// The confirmation dialogs' common part.

#include "filemanager/dialogs/ConfirmDialog.h"

#include "filemanager/operations/ShellCommands.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TextFit.h"
#include "resources/resource.h"

namespace {

// The texts reach the right margin, whatever the screen's width.
const int kStretchedTexts[] = {IDC_CONFIRM_OVERWRITE, IDC_CONFIRM_NAME1,   IDC_CONFIRM_INFO1, IDC_CONFIRM_WITH,
                               IDC_CONFIRM_NAME2,     IDC_CONFIRM_INFO2,   IDC_CONFIRM_MESSAGE,
                               IDC_CONFIRM_NO_BIN,    0};

}  // namespace

// question is a set of kAsk bits; it decides which commands work and which menu is shown, so it
// must be complete here.
ConfirmDialog::ConfirmDialog(UINT resId, HWND parent, DWORD question) : Dialog(resId, parent), m_question(question) {
  TemplateInLayoutUnits();
  ScrollWhenTooHigh();
}

void ConfirmDialog::Layout() {
  PlaceTemplateInLayoutUnits();
  // The texts end at the margin of the client, beside the scroll bar when
  // there is one.
  const int fromEdge = LayoutScale::ScaleX(kDialogMarginUnits) + ScrollBarWidth(m_hwnd);
  // The list covers the controls of both dialogs and ends at the 0.
  for (const int* id = kStretchedTexts; *id; ++id)
    StretchControl(kPlaceRight, fromEdge, 0, *id);
  // The order matters: FitTexts measures against the widths just set, GrowTextRows then counts the
  // lines of the texts it chose, and the base lays out the result.
  FitTexts();
  GrowTextRows(m_hwnd);
  Dialog::Layout();
}

BOOL ConfirmDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT command = LOWORD(wParam);
  BOOL inRom = (m_question & kAskRom) != 0;
  switch (command) {
    case IDCANCEL:
      EndDialog(kConfirmCancel);
      return 1;
    case IDC_CONFIRM_NO:
    case IDC_CONFIRM_NO_ALL:
      // Set before EndDialog, so that ForAll is right once the dialog has closed. Cancel leaves it
      // as it was, FALSE from the start.
      m_forAll = command == IDC_CONFIRM_NO_ALL;
      EndDialog(kConfirmNo);
      return 1;
    case IDC_CONFIRM_YES:
    case IDC_CONFIRM_YES_ALL:
      // The command counts as handled but the dialog stays open, in case it arrives although
      // UpdateMenu has greyed the item.
      if (inRom)
        return 1;
      m_forAll = command == IDC_CONFIRM_YES_ALL;
      // EndDialog is virtual: ConfirmOperationDialog adds its Recycle Bin bit to this result on
      // the way out.
      EndDialog(kConfirmYes);
      return 1;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}

void ConfirmDialog::UpdateMenu(HMENU menu) {
  // Must match the commands that OnCommand ignores for a file in ROM.
  if (m_question & kAskRom) {
    EnableMenuItem(menu, IDC_CONFIRM_YES, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, IDC_CONFIRM_YES_ALL, MF_BYCOMMAND | MF_GRAYED);
  }
  Dialog::UpdateMenu(menu);
}

// The program's own icons: its resources are the library's.
HICON LoadConfirmIcon(UINT iconId) {
  return LoadIconW(ExeInstance, MAKEINTRESOURCEW(iconId));
}

void SetStaticIcon(HWND dialog, int itemId, HICON icon) {
  // With no icon the control keeps the one it has, which lets ConfirmReplaceDialog fall back on
  // the default set by the base.
  if (icon)
    SendDlgItemMessageW(dialog, itemId, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

BOOL ConfirmDialog::OnInitDialog() {
  HICON file = LoadConfirmIcon(IDI_CONFIRM_FILE);
  SetStaticIcon(m_hwnd, IDC_CONFIRM_ICON1, file);
  SetStaticIcon(m_hwnd, IDC_CONFIRM_ICON2, file);
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(file));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(file));
  // Any question without kAskDelete gets the replace menu.
  InitFullScreen((m_question & kAskDelete) ? IDM_CONFIRM_OPERATION : IDM_CONFIRM_REPLACE);
  return Dialog::OnInitDialog();
}

void TextTail(const WCHAR* text, int maxChars, WCHAR* out, int outChars) {
  int length = static_cast<int>(wcslen(text));
  if (length <= maxChars) {
    swprintf(out, outChars, u"%s", text);
    return;
  }
  // With maxChars 10, "\Docs\Work\a.txt" (16 characters) has the tail "Work\a.txt", which starts
  // again at its '\' and shows as "...\a.txt". Without a separator the tail stays whole.
  const WCHAR* tail = text + length - maxChars;
  for (const WCHAR* cursor = tail; *cursor; ++cursor) {
    if (*cursor == u'\\' || *cursor == u'/') {
      tail = cursor;
      break;
    }
  }
  // The dots come on top of maxChars, so out needs maxChars + 4 characters with the closing null.
  swprintf(out, outChars, u"...%s", tail);
}

void SetWindowTextTail(HWND window, const WCHAR* text, int maxChars) {
  WCHAR shown[MAX_PATH + 4];
  TextTail(text, maxChars, shown, MAX_PATH + 4);
  SetWindowTextW(window, shown);
}
