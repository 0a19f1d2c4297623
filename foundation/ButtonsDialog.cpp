/*
 * Shows commands in a two-column list with the key each one has, and edits the assignments
 * directly in the key manager. OnInitDialog takes a snapshot of the assignments, then fills the
 * list at once or, in page mode, leaves that to the notification handled in OnNotify. Activating a
 * row runs the capture dialog and changes the manager straight away, so the dialog holds no
 * pending edits. OnCommand sets m_done when the user finishes; without it OnDestroy hands the
 * snapshot back to the manager.
 */
#include "foundation/ButtonsDialog.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/CaptureButtonDialog.h"
#include "foundation/ErrorStack.h"
#include "foundation/HwKeyManager.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

constexpr int kActionColumnBorders = 100;  // initial widths in SM_CXBORDER units
constexpr int kButtonColumnBorders = 90;
// One-click activation makes a single tap send LVN_ITEMACTIVATE, which OnNotify turns into a key
// capture.
constexpr DWORD kListExtendedStyle = LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE;
// Room a list-view cell keeps beside its text.
constexpr int kCellPadding = 12;
constexpr int kKeyNameChars = 32;

}  // namespace

ButtonsDialog::ButtonsDialog(HWND parent, const ButtonCommand* commands, int count, HwKeyManager* manager,
                             int pageMode, DWORD reserved, HIMAGELIST imageList)
    : Dialog(IDD_BUTTONS, parent),
      m_manager(manager),
      m_imageList(imageList),
      m_ownsImageList(imageList != nullptr),
      m_pageMode(pageMode ? 1 : 0),
      m_reserved(reserved) {
  // When the allocation fails m_commandCount stays 0, so the row loops do nothing and the range
  // checks reject any row.
  if (commands && count >= 1) {
    m_commands = new (std::nothrow) ButtonCommand[count];
    if (m_commands) {
      std::memcpy(m_commands, commands, count * sizeof(ButtonCommand));
      m_commandCount = count;
    }
  }
}

ButtonsDialog::~ButtonsDialog() {
  delete[] m_commands;
  delete[] m_original;
  // Ownership was settled in the constructor. A list that FillList got from the parent later sits
  // in the same field but must not be destroyed here.
  if (m_ownsImageList)
    ImageList_Destroy(m_imageList);
}

BOOL ButtonsDialog::OnInitDialog() {
  m_populated = 0;
  m_done = 0;
  m_list = Item(IDC_BUTTONS_LIST);
  delete[] m_original;
  m_original = m_manager ? m_manager->CopyAssignments(&m_originalCount) : nullptr;
  // In page mode the list stays empty until kFillPageNotification arrives, and the dialog neither
  // goes full screen nor takes the focus here.
  if (m_pageMode)
    return 1;
  InitFullScreen(IDR_MENUBAR_BUTTONS);
  FillList();
  ListView_SetItemState(m_list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  SetForegroundWindow(m_hwnd);
  SetFocus(m_list);
  return 1;
}

void ButtonsDialog::FillList() {
  if (!m_list)
    return;
  (void)ListView_SetExtendedListViewStyle(m_list, kListExtendedStyle);
  if (!m_imageList && m_parent)
    m_imageList = reinterpret_cast<HIMAGELIST>(
        SendMessageW(m_parent, kGetCommandImages, 0, reinterpret_cast<LPARAM>(m_hwnd)));
  if (m_imageList) {
    // Without LVS_SHAREIMAGELISTS the list view would destroy the image list along with itself,
    // although the parent or this dialog's destructor still has to deal with it.
    SetWindowLongW(m_list, GWL_STYLE, GetWindowLongW(m_list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    (void)ListView_SetImageList(m_list, m_imageList, LVSIL_SMALL);
  }
  const int border = GetSystemMetrics(SM_CXBORDER);
  const struct {
    UINT title;
    int width;
  } columns[] = {{IDS_KEY_ACTION, kActionColumnBorders * border},
                 {IDS_BUTTONS_COLUMN_BUTTON, kButtonColumnBorders * border}};
  m_wantedWidth[0] = columns[0].width;  // the actions' column is never narrower while both fit
  for (int i = 0; i < 2; ++i) {
    WCHAR title[kSharedTextBufferChars];
    LoadResString(columns[i].title, title, kSharedTextBufferChars);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = columns[i].width;
    column.pszText = title;
    SendMessageW(m_list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    WidenColumn(i, title);
  }
  // Each item is inserted at its index in m_commands. RefreshRow and CaptureForRow use that one
  // number for both the item and the command, so the two orders must stay the same.
  for (int row = 0; row < m_commandCount; ++row) {
    WCHAR name[kSharedTextBufferChars];
    LoadResString(m_commands[row].nameId, name, kSharedTextBufferChars);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | (m_imageList ? LVIF_IMAGE : 0);
    item.iItem = row;
    item.pszText = name;
    item.iImage = static_cast<int>(m_commands[row].icon);
    SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    WidenColumn(0, name);
    RefreshRow(row);
  }
  Layout();
  // Keeps a further fill notification from inserting the columns and rows a second time.
  m_populated = 1;
}

void ButtonsDialog::WidenColumn(int column, const WCHAR* text) {
  const int wanted = static_cast<int>(SendMessageW(m_list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text))) +
                     kCellPadding;
  // Wanted widths only grow: when a long key name gives way to a short one, the column keeps the
  // room it had.
  if (wanted <= m_wantedWidth[column])
    return;
  m_wantedWidth[column] = wanted;
  FitColumns();
}

void ButtonsDialog::FitColumns() {
  RECT inside;
  GetClientRect(m_list, &inside);
  int first = m_wantedWidth[0];
  int second = m_wantedWidth[1];
  if (inside.right > 0) {
    // In a list 240 wide, wishes of 100 and 90 fit, so the second column takes the spare room and
    // becomes 140. Wishes of 150 and 120 do not fit; the second keeps 120, being under the cap of
    // 144, and the first shrinks to 120. A second wish of 200 would be cut to 144, leaving 96.
    // With no client width yet, the wishes are set as they are.
    second = first + second > inside.right ? std::min(second, inside.right * 3 / 5) : inside.right - first;
    first = inside.right - second;
  }
  SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 0, first);
  SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 1, second);
}

void ButtonsDialog::RefreshRow(int row) {
  if (row < 0 || row >= m_commandCount || !m_manager)
    return;
  WCHAR text[kKeyNameChars] = {};
  UINT vk = 0;
  // The text depends on what the manager holds now, so this has to run after an assignment
  // changes. A command without a key gets the "no button" text; a key whose name cannot be found
  // gets a general "assigned" text.
  if (!m_manager->GetKeyForCommand(m_commands[row].command, &vk))
    LoadResString(IDS_NO_BUTTON, text, kKeyNameChars);
  else if (!GetKeyName(vk, text, kKeyNameChars))
    LoadResString(IDS_KEY_ASSIGNED, text, kKeyNameChars);
  LVITEMW item = {};
  item.iSubItem = 1;
  item.pszText = text;
  SendMessageW(m_list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  WidenColumn(1, text);
}

void ButtonsDialog::RefreshAll() {
  for (int row = 0; row < m_commandCount; ++row)
    RefreshRow(row);
}

int ButtonsDialog::RowOfCommand(DWORD command) const {
  for (int row = 0; row < m_commandCount; ++row) {
    if (m_commands[row].command == command)
      return row;
  }
  return -1;
}

// A key carries at most one command and a command at most one key.
void ButtonsDialog::CaptureForRow(int row) {
  if (row < 0 || row >= m_commandCount || !m_manager)
    return;
  const DWORD command = m_commands[row].command;
  const int captured = RunCaptureButtonDialog(m_hwnd, m_manager, m_commands[row].nameId);
  if (captured == 0)
    return;
  UINT oldKey = 0;
  const BOOL hadKey = m_manager->GetKeyForCommand(command, &oldKey);
  // A negative answer asks for removal. The row is refreshed even if the command had no key to
  // remove.
  if (captured < 0) {
    if (hadKey)
      m_manager->UnassignKey(oldKey);
    RefreshRow(row);
    return;
  }
  const UINT key = static_cast<UINT>(captured);
  DWORD otherCommand = 0;
  // If the key belongs to another command, that one loses it and its row is redrawn at once. When
  // that command is not in the list, RowOfCommand gives -1, which RefreshRow ignores.
  if (m_manager->GetCommandForKey(key, &otherCommand) && otherCommand != command) {
    m_manager->UnassignKey(key);
    RefreshRow(RowOfCommand(otherCommand));
  }
  // The old key must go before the new one is assigned. If the user pressed the key the command
  // already had, the two are equal, and the reverse order would remove the fresh assignment.
  if (hadKey)
    m_manager->UnassignKey(oldKey);
  m_manager->AssignKey(key, command);
  RefreshRow(row);
}

// Clears only the keys of commands listed here; assignments of other commands stay. The manager is
// used unchecked, so the caller tests it first.
void ButtonsDialog::UnassignAll() {
  for (int row = 0; row < m_commandCount; ++row) {
    UINT vk = 0;
    if (m_manager->GetKeyForCommand(m_commands[row].command, &vk))
      m_manager->UnassignKey(vk);
  }
}

// Only the menu's own commands act: the string ids of the list's texts are
// no commands.
BOOL ButtonsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
    case kDoneCommand:
      // A table that could not be stored is not kept as if it were: the
      // user hears why and can leave with Back, which puts the old one back.
      if (m_manager && !(m_reserved & kAssignDialogDefersSave) && !m_manager->Save()) {
        TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_WRITE);
        TheErrorStack->Show(m_hwnd);
        return 1;
      }
      // Must be set before the dialog ends, because OnDestroy reads it to decide whether to put
      // the old assignments back.
      m_done = 1;
      EndDialog(IDOK);
      return 1;
    case IDC_BUTTONS_RESET_ALL:
      if (m_manager) {
        // The change is live in the manager but not yet stored, so leaving without Done still
        // undoes it.
        UnassignAll();
        RefreshAll();
      }
      return 1;
    case IDC_BUTTONS_RESTORE_DEFAULTS:
      if (m_manager && m_manager->SetDefaults(m_commands, m_commandCount))
        RefreshAll();
      return 1;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}

BOOL ButtonsDialog::OnNotify(WPARAM, NMHDR* header, LRESULT* result) {
  if (header->code == kFillPageNotification) {
    if (!m_populated)
      FillList();
    return 1;
  }
  // An activation that hit no item carries index -1, which CaptureForRow turns away.
  if (header->hwndFrom == m_list && header->code == LVN_ITEMACTIVATE) {
    CaptureForRow(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
    *result = 0;
    return 1;
  }
  return 0;
}

void ButtonsDialog::OnDestroy() {
  if (!m_done && m_manager && m_original)
    m_manager->RestoreAssignments(m_original, m_originalCount);
  delete[] m_original;
  m_original = nullptr;
}

void ButtonsDialog::Layout() {
  Dialog::Layout();
  if (!m_list)
    return;
  RECT client;
  GetClientRect(m_hwnd, &client);
  MoveWindow(m_list, 0, 0, client.right, client.bottom, TRUE);
  // The column widths depend on the list's client width, so they are fitted again after the move.
  FitColumns();
}
