/*
 * Lets the user pick an event's action type, name the event and disable it. Each list row carries
 * a type id as item data, and choosing a row makes a fresh action object through that type's
 * create function. The page owns that object until the next choice or its own destruction releases
 * it. For an existing event the stored parameters are loaded into the object, and the properties
 * command edits them there. The event itself is written only in Store, which runs when the page is
 * left by Next, OK or Done.
 */
#include "scheduler/EventActionPage.h"

#include "foundation/LayoutScale.h"
#include "resources/resource.h"

#include <commctrl.h>

#include <new>

namespace {

constexpr DWORD kSpinnerStyle = UDS_EXPANDABLE | UDS_ALIGNRIGHT;
constexpr int kSpinnerWidth = 30;
constexpr int kBoldLabels[] = {IDC_EVENT_LABEL1, IDC_EVENT_LABEL2, 0};

}  // namespace

EventActionPage::EventActionPage(HWND parent, ScheduleEventList* list, ScheduleEvent* event, BOOL isNew,
                                 DWORD errorId)
    : EventPage(IDD_EVENT_ACTION, parent, list, event, isNew, errorId) {
  ScrollWhenTooHigh();
}

EventActionPage::~EventActionPage() { ReleaseAction(); }

// Clearing the pointer lets this run again, from the next choice or the destructor, without a
// second release.
void EventActionPage::ReleaseAction() {
  if (m_action) m_action->Release();
  m_action = nullptr;
}

// A list of at most 32 events leaves one of the first 33 numbers free.
void EventActionPage::DefaultName(const ScheduleEventList& list, const WCHAR* displayName, WCHAR* out) {
  constexpr int kChars = ScheduleEvent::kMaxNameChars + 1;
  lstrcpynW(out, displayName ? displayName : u"", kChars);
  const ScheduleEvent* used = nullptr;
  // The bare name is tried first. With "Play" and "Play1" taken, the passes write "Play1", then
  // "Play2", and the third test finds that one free.
  for (int number = 1; list.Find(out, &used) && number <= ScheduleEventList::kMaxEvents + 1; ++number)
    swprintf(out, kChars, u"%s%d", displayName ? displayName : u"", number);
}

// False means the type is not in the list and the first row was selected instead, so the caller
// must not load the event's parameters into that row's action.
bool EventActionPage::SelectType(DWORD typeId) {
  HWND types = GetDlgItem(m_hwnd, IDC_EVENT_ACTION_LIST);
  const int rows = static_cast<int>(SendMessageW(types, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row)
    if (static_cast<DWORD>(SendMessageW(types, LB_GETITEMDATA, row, 0)) == typeId) {
      SendMessageW(types, LB_SETCURSEL, row, 0);
      return true;
    }
  SendMessageW(types, LB_SETCURSEL, 0, 0);
  return false;
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so code that selects a row must call this itself. It also
// replaces the name field with a default name.
void EventActionPage::ChooseSelectedType() {
  ReleaseAction();
  m_hasProperties = false;
  HWND types = GetDlgItem(m_hwnd, IDC_EVENT_ACTION_LIST);
  const int row = static_cast<int>(SendMessageW(types, LB_GETCURSEL, 0, 0));
  const EventActionType* type = nullptr;
  if (row < 0 || !m_list->FindType(static_cast<DWORD>(SendMessageW(types, LB_GETITEMDATA, row, 0)), &type)) return;
  // If creation fails the page goes on without an action, and Store then keeps the event's type
  // and parameters.
  if (!type->create || !type->create(&m_action)) m_action = nullptr;
  m_hasProperties = type->hasProperties != 0;
  WCHAR name[ScheduleEvent::kMaxNameChars + 1];
  DefaultName(*m_list, type->displayName, name);
  SetDlgItemTextW(m_hwnd, IDC_EVENT_NAME, name);
}

BOOL EventActionPage::OnInitDialog() {
  HWND types = GetDlgItem(m_hwnd, IDC_EVENT_ACTION_LIST);
  CreateUpDown(types, IDC_EVENT_ACTION_SPIN, kSpinnerStyle);
  SendDlgItemMessageW(m_hwnd, IDC_EVENT_NAME, EM_LIMITTEXT, ScheduleEvent::kMaxNameChars, 0);
  for (int i = 0; i < m_list->TypeCount(); ++i) {
    const EventActionType* type = nullptr;
    // A skipped type makes row and type index differ, which is why rows are identified by item
    // data.
    if (!m_list->GetType(i, &type)) continue;
    const int row = static_cast<int>(
        SendMessageW(types, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type->displayName ? type->displayName : u"")));
    if (row >= 0) SendMessageW(types, LB_SETITEMDATA, row, type->typeId);
  }
  if (m_isNew) {
    SendMessageW(types, LB_SETCURSEL, 0, 0);
    ChooseSelectedType();
    CheckDlgButton(m_hwnd, IDC_EVENT_DISABLE, BST_UNCHECKED);
  } else {
    CheckDlgButton(m_hwnd, IDC_EVENT_DISABLE, m_event->enabled ? BST_UNCHECKED : BST_CHECKED);
    const bool found = SelectType(m_event->actionTypeId);
    ChooseSelectedType();
    // A parameter block suits only the type that wrote it, hence the test of found.
    if (found && m_action && m_event->params) m_action->SetParams(m_event->params, m_event->paramsSize);
    // Must follow ChooseSelectedType, which has just put a default name here.
    SetDlgItemTextW(m_hwnd, IDC_EVENT_NAME, m_event->name);
  }
  InitPage(kBoldLabels, IDM_EVENT_ACTION);
  Layout();
  ShowPendingError();
  return Dialog::OnInitDialog();
}

void EventActionPage::Layout() {
  const Row rows[] = {{IDC_EVENT_LABEL1, 18, 3},
                          {IDC_EVENT_NAME, 25, 7},
                          {IDC_EVENT_LABEL2, 18, 3},
                          {IDC_EVENT_ACTION_LIST, 25, 7},
                          {IDC_EVENT_DISABLE, 22, 0}};
  const int spinnerWidth = LayoutScale::ScaleX(kSpinnerWidth);
  PlaceRows(rows, sizeof rows / sizeof rows[0], IDC_EVENT_ACTION_LIST, spinnerWidth);
  RECT list;
  GetWindowRect(GetDlgItem(m_hwnd, IDC_EVENT_ACTION_LIST), &list);
  // Screen to client coordinates; the RECT is passed as two points.
  MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&list), 2);
  MoveWindow(GetDlgItem(m_hwnd, IDC_EVENT_ACTION_SPIN), list.right, list.top, spinnerWidth, list.bottom - list.top,
             TRUE);
  // One row as high as the box: the spinner's choice alone shows.
  RECT inside;
  GetClientRect(GetDlgItem(m_hwnd, IDC_EVENT_ACTION_LIST), &inside);
  SendDlgItemMessageW(m_hwnd, IDC_EVENT_ACTION_LIST, LB_SETITEMHEIGHT, 0, inside.bottom - inside.top);
  Dialog::Layout();
}

bool EventActionPage::OwnsError(DWORD errorId) const {
  return errorId == IDS_ERR_EVENT_NAME_EXISTS || errorId == IDS_ERR_EVENT_NAME_EMPTY;
}

// Both errors this page owns concern the name, so the id is not needed.
void EventActionPage::FocusFor(DWORD) {
  HWND name = GetDlgItem(m_hwnd, IDC_EVENT_NAME);
  SetFocus(name);
  SendMessageW(name, EM_SETSEL, 0, -1);
}

void EventActionPage::Store() {
  WCHAR name[ScheduleEvent::kMaxNameChars + 1];
  GetDlgItemTextW(m_hwnd, IDC_EVENT_NAME, name, ScheduleEvent::kMaxNameChars + 1);
  m_event->SetName(name);
  m_event->enabled = IsDlgButtonChecked(m_hwnd, IDC_EVENT_DISABLE) == BST_CHECKED ? 0 : 1;
  if (!m_action) return;
  m_event->actionTypeId = m_action->TypeId();
  DWORD size = 0;
  // The type id is already set, so a block that is missing, empty or too large clears the old one
  // rather than leaving another type's data beside it.
  if (!m_action->GetParams(nullptr, &size) || size == 0 || size > ScheduleEvent::kMaxParamsSize) {
    (void)m_event->SetParams(nullptr, 0);
    return;
  }
  BYTE* params = new (std::nothrow) BYTE[size];
  if (!params || !m_action->GetParams(params, &size) || !m_event->SetParams(params, size))
    (void)m_event->SetParams(nullptr, 0);
  delete[] params;
}

int EventActionPage::GetCommandState(UINT commandId, int*, PopupMenu*) {
  if (commandId != IDC_EVENT_PROPERTIES) return kCommandStateUnchanged;
  return m_action && m_hasProperties ? kCommandEnable : kCommandGray;
}

BOOL EventActionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_EVENT_ACTION_LIST:
      // A new choice discards property edits made on the previous action.
      if (HIWORD(wParam) == LBN_SELCHANGE) ChooseSelectedType();
      return TRUE;
    case IDC_EVENT_PROPERTIES:
      if (m_action && m_hasProperties) m_action->EditProperties(m_hwnd);
      return TRUE;
    // The result code tells the caller whether to go on to the next page or finish.
    case kEventNext:
      Store();
      EndDialog(kEventNext);
      return TRUE;
    case IDOK:
    case kDoneCommand:
      Store();
      EndDialog(IDOK);
      return TRUE;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}
