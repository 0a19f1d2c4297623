#include "scheduler/SchedulerDialog.h"

#include "foundation/PopupMenu.h"
#include "resources/resource.h"
#include "scheduler/ScheduleEventEditor.h"
#include "scheduler/ScheduleText.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// List-view check boxes are state images 1 (clear) and 2 (checked).
constexpr UINT kUncheckedImage = 1;
constexpr UINT kCheckedImage = 2;
constexpr int kTimeTextChars = 128;

UINT CheckImageOf(UINT state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

}  // namespace

SchedulerDialog::SchedulerDialog(HWND parent, ScheduleEventList* list) : Dialog(IDD_SCHEDULER, parent), m_list(list) {}

HWND SchedulerDialog::ListView() const { return GetDlgItem(m_hwnd, IDC_EVENT_LIST); }

BOOL SchedulerDialog::OnInitDialog() {
  HWND list = ListView();
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  const UINT titles[] = {IDS_SCHEDULER_EVENT, IDS_SCHEDULER_TIME};
  for (int column = 0; column < 2; ++column) {
    WCHAR title[kSharedTextBufferChars];
    LoadResString(titles[column], title, kSharedTextBufferChars);
    LVCOLUMNW info = {};
    info.mask = LVCF_TEXT | LVCF_WIDTH;
    info.pszText = title;
    info.cx = 100;
    SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
  }
  Fill();
  InitFullScreen(IDM_SCHEDULER);
  Layout();
  return Dialog::OnInitDialog();
}

void SchedulerDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  HWND list = ListView();
  MoveWindow(list, 1, 1, width - 2, height - 2, TRUE);
  SizeColumns();
  Dialog::Layout();
}

// The columns fill the list's own client width without a horizontal
// scroll bar. The time takes what its longest text needs, leaving the name
// what it needs up to a third; when the two cannot both be whole, the
// dates give up their century first.
void SchedulerDialog::SizeColumns() {
  HWND list = ListView();
  RECT rows;
  GetClientRect(list, &rows);
  const int width = rows.right - rows.left;
  SetTimeTexts(FALSE);
  const int nameNeeded = ColumnNeeds(0);
  int timeNeeded = ColumnNeeds(1);
  if (nameNeeded + timeNeeded > width) {
    SetTimeTexts(TRUE);
    timeNeeded = ColumnNeeds(1);
  }
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const int timeWidth = count ? std::min(timeNeeded, width - std::min(nameNeeded, width / 3)) : width / 2;
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, width - timeWidth);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, timeWidth);
}

// The widest text of the column with the margins the list keeps inside a
// cell; the name column also holds the check box before its text.
int SchedulerDialog::ColumnNeeds(int column) const {
  HWND list = ListView();
  const int margins = 2 * GetSystemMetrics(SM_CXEDGE);
  int needed = 0;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    WCHAR text[kTimeTextChars] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = kTimeTextChars;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    int each = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text))) + margins;
    if (column == 0) {
      RECT bounds = {LVIR_BOUNDS};
      RECT label = {LVIR_LABEL};
      if (SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds)) &&
          SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&label)))
        each += label.left - bounds.left;
    }
    needed = std::max(needed, each);
  }
  return needed;
}

void SchedulerDialog::SetTimeTexts(BOOL twoDigitYear) {
  HWND list = ListView();
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const EventTimeLocale locale = ReadEventTimeLocale(twoDigitYear);
  for (int row = 0; row < count; ++row) {
    const ScheduleEvent* event = m_list->EventAt(EventIndexOf(row));
    if (!event) continue;
    WCHAR time[kTimeTextChars];
    EventTimeText(*event, locale, time, kTimeTextChars);
    LVITEMW text = {};
    text.iSubItem = 1;
    text.pszText = time;
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&text));
  }
}

void SchedulerDialog::AddRow(int eventIndex) {
  const ScheduleEvent* event = m_list->EventAt(eventIndex);
  HWND list = ListView();
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = eventIndex;
  item.pszText = const_cast<WCHAR*>(event->name);
  item.lParam = eventIndex;
  const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0) return;
  LVITEMW state = {};
  state.stateMask = LVIS_STATEIMAGEMASK;
  state.state = INDEXTOSTATEIMAGEMASK(event->enabled ? kCheckedImage : kUncheckedImage);
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
}

void SchedulerDialog::Fill() {
  HWND list = ListView();
  const int selectedEvent = EventIndexOf(SelectedRow());
  m_filling = true;
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (int i = 0; i < m_list->Count(); ++i) AddRow(i);
  m_filling = false;
  SizeColumns();
  if (selectedEvent < 0) return;
  LVFINDINFOW find = {};
  find.flags = LVFI_PARAM;
  find.lParam = selectedEvent;
  const int row = static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(&find)));
  if (row < 0) return;
  LVITEMW state = {};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

int SchedulerDialog::SelectedRow() const {
  return static_cast<int>(SendMessageW(ListView(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int SchedulerDialog::EventIndexOf(int row) const {
  if (row < 0) return -1;
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(ListView(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  return m_list->EventAt(static_cast<int>(item.lParam)) ? static_cast<int>(item.lParam) : -1;
}

const WCHAR* SchedulerDialog::SelectedName() const {
  const ScheduleEvent* event = m_list->EventAt(EventIndexOf(SelectedRow()));
  return event ? event->name : nullptr;
}

void SchedulerDialog::Edit(const WCHAR* name) {
  ScheduleEventEditor editor(m_hwnd, m_list, name);
  const int result = editor.RunWizard();
  if (result == IDOK || result == static_cast<int>(kDoneCommand)) Fill();
  SetFocus(ListView());
}

void SchedulerDialog::DeleteSelected() {
  const WCHAR* selected = SelectedName();
  if (!selected) return;
  // The question runs a message loop: keep the name, not a pointer into the list.
  WCHAR name[ScheduleEvent::kMaxNameChars + 1];
  lstrcpynW(name, selected, ScheduleEvent::kMaxNameChars + 1);
  if (ShowMessageBox(m_hwnd, MB_YESNO | MB_ICONEXCLAMATION, IDS_SCHEDULER, IDS_ASK_DELETE_EVENT) != IDYES) return;
  if (m_list->Remove(name)) Fill();
}

void SchedulerDialog::DeleteAll() {
  if (ShowMessageBox(m_hwnd, MB_YESNO | MB_ICONEXCLAMATION, IDS_SCHEDULER, IDS_ASK_DELETE_ALL_EVENTS) != IDYES)
    return;
  const WCHAR* name;
  while (m_list->GetName(0, &name) && m_list->Remove(name)) {
  }
  m_filling = true;
  SendMessageW(ListView(), LVM_DELETEALLITEMS, 0, 0);
  m_filling = false;
}

// Clearing a box disables its event (OnItemChanged).
void SchedulerDialog::DisableAll() {
  HWND list = ListView();
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW state = {};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(kUncheckedImage);
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
}

void SchedulerDialog::OnItemChanged(const NMLISTVIEW& change) {
  if (m_filling || !(change.uChanged & LVIF_STATE)) return;
  const UINT image = CheckImageOf(change.uNewState);
  if (image == CheckImageOf(change.uOldState) || image == 0) return;
  const ScheduleEvent* event = m_list->EventAt(EventIndexOf(change.iItem));
  if (!event) return;
  ScheduleEvent copy;
  if (!copy.Assign(*event)) return;
  copy.enabled = image == kCheckedImage ? 1 : 0;
  m_list->Replace(event->name, &copy);
}

BOOL SchedulerDialog::OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) {
  if (controlId != IDC_EVENT_LIST || !header || header->code != LVN_ITEMCHANGED) return FALSE;
  OnItemChanged(*reinterpret_cast<NMLISTVIEW*>(header));
  *result = 0;
  return TRUE;
}

int SchedulerDialog::GetCommandState(UINT commandId, int*, PopupMenu*) {
  switch (commandId) {
    case IDC_SCHEDULER_EDIT:
    case IDC_SCHEDULER_DELETE:
      return SelectedRow() >= 0 ? kCommandEnable : kCommandGray;
    case IDC_SCHEDULER_DELETE_ALL:
    case IDC_SCHEDULER_DISABLE_ALL:
      return SendMessageW(ListView(), LVM_GETITEMCOUNT, 0, 0) > 0 ? kCommandEnable : kCommandGray;
    default:
      return kCommandStateUnchanged;
  }
}

BOOL SchedulerDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_SCHEDULER_NEW:
      Edit(nullptr);
      return TRUE;
    case IDC_SCHEDULER_EDIT:
      if (const WCHAR* name = SelectedName()) Edit(name);
      return TRUE;
    case IDC_SCHEDULER_DELETE:
      DeleteSelected();
      return TRUE;
    case IDC_SCHEDULER_DELETE_ALL:
      DeleteAll();
      return TRUE;
    case IDC_SCHEDULER_DISABLE_ALL:
      DisableAll();
      return TRUE;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}
