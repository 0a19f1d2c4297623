/*
 * Shows an event's start, length and weekdays in controls and writes them back when the user is
 * done. OnInitDialog looks up the action type first, then fills the controls from m_event, and
 * only then lays them out, because the type and the ticked days decide which rows are visible.
 * While the page is open the controls hold the edits; m_event changes only in Store. The week
 * start found by ShowDays maps boxes to days in both directions, so Store relies on ShowDays
 * having run.
 */
#include "scheduler/EventTimePage.h"

#include "resources/resource.h"
#include "scheduler/ScheduleText.h"

#include <commctrl.h>

namespace {

// The day boxes from the top; the first stands for the locale's first day.
constexpr int kDayBoxes[kDaysPerWeek] = {IDC_EVENT_DAY1, IDC_EVENT_DAY2, IDC_EVENT_DAY3, IDC_EVENT_DAY4,
                                         IDC_EVENT_DAY5, IDC_EVENT_DAY6, IDC_EVENT_DAY7};
constexpr int kBoldLabels[] = {IDC_EVENT_LABEL1, IDC_EVENT_LABEL2, IDC_EVENT_LENGTH_LABEL, IDC_EVENT_REPEAT_LABEL,
                               0};
constexpr int kTimeFormatChars = 32;
constexpr WCHAR kLengthFormat[] = u"H:mm";
// The length picker is a time of day: lengths go up to 23:59.
constexpr DWORD kLongestLength = 23 * 3600 + 59 * 60;

bool IsDayBox(int id) {
  for (int box : kDayBoxes)
    if (box == id) return true;
  return false;
}

}  // namespace

EventTimePage::EventTimePage(HWND parent, ScheduleEventList* list, ScheduleEvent* event, BOOL isNew, DWORD errorId)
    : EventPage(IDD_EVENT_TIME, parent, list, event, isNew, errorId) {
  ScrollWhenTooHigh();
}

void EventTimePage::ShowStart() {
  WCHAR format[kTimeFormatChars];
  WCHAR picture[kTimeFormatChars];
  // When the locale's format cannot be read, the picker keeps the format it has.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format, kTimeFormatChars)) {
    TimeFormatWithoutSeconds(format, picture, kTimeFormatChars);
    DateTime_SetFormat(GetDlgItem(m_hwnd, IDC_EVENT_TIME), picture);
  }
  // Both pickers get the complete start, though Store later takes only the date from one and only
  // the time from the other.
  DateTime_SetSystemtime(GetDlgItem(m_hwnd, IDC_EVENT_DATE), GDT_VALID, &m_event->start);
  DateTime_SetSystemtime(GetDlgItem(m_hwnd, IDC_EVENT_TIME), GDT_VALID, &m_event->start);
}

void EventTimePage::ShowLength() {
  HWND picker = GetDlgItem(m_hwnd, IDC_EVENT_LENGTH);
  DateTime_SetFormat(picker, kLengthFormat);
  // A longer length is shown as 23:59, and Store then saves that value.
  const DWORD length = m_event->lengthSeconds < kLongestLength ? m_event->lengthSeconds : kLongestLength;
  // The picker rejects an invalid date, so the unused date part is borrowed from the start instead
  // of being left zero.
  SYSTEMTIME shown = m_event->start;
  // For 5400 seconds, 5400 / 3600 gives 1 hour and 5400 % 3600 / 60 gives 30 minutes, shown as
  // 1:30. Leftover seconds are dropped.
  shown.wHour = static_cast<WORD>(length / 3600);
  shown.wMinute = static_cast<WORD>(length % 3600 / 60);
  shown.wSecond = 0;
  shown.wMilliseconds = 0;
  DateTime_SetSystemtime(picker, GDT_VALID, &shown);
  // An unregistered type counts as one without a length.
  const int show = m_type && m_type->hasLength ? SW_SHOW : SW_HIDE;
  ShowWindow(GetDlgItem(m_hwnd, IDC_EVENT_LENGTH_LABEL), show);
  ShowWindow(picker, show);
}

void EventTimePage::ShowDays() {
  m_firstDay = FirstDayOfWeek();
  if (m_firstDay < 0) return;  // the template's labels, nothing ticked
  for (int slot = 0; slot < kDaysPerWeek; ++slot) {
    const int day = DayAtSlot(m_firstDay, slot);
    WCHAR name[64];
    // LOCALE_SDAYNAME1 is Monday and the constants for the following days are consecutive, so day
    // 0 is Monday here. If the name cannot be read, the box keeps its template label but is still
    // ticked correctly.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1 + day, name, 64)) {
      name[0] = towupper(name[0]);
      SetDlgItemTextW(m_hwnd, kDayBoxes[slot], name);
    }
    CheckDlgButton(m_hwnd, kDayBoxes[slot], (m_event->weekdays & DayBit(day)) ? BST_CHECKED : BST_UNCHECKED);
  }
}

bool EventTimePage::AnyDayTicked() const {
  for (int box : kDayBoxes)
    if (IsDlgButtonChecked(m_hwnd, box) == BST_CHECKED) return true;
  return false;
}

// The date's label goes with it, and the rows below close up.
void EventTimePage::UpdateDateVisibility() {
  // Hidden rows take no room in PlaceRows, so visibility has to be set before Layout is called.
  const int show = AnyDayTicked() ? SW_HIDE : SW_SHOW;
  ShowWindow(GetDlgItem(m_hwnd, IDC_EVENT_LABEL1), show);
  ShowWindow(GetDlgItem(m_hwnd, IDC_EVENT_DATE), show);
  Layout();
}

BOOL EventTimePage::OnInitDialog() {
  // The pointer is reset on failure because ShowLength and Store test it for null.
  if (!m_list->FindType(m_event->actionTypeId, &m_type)) m_type = nullptr;
  ShowStart();
  ShowLength();
  ShowDays();
  // Must follow ShowDays, since it reads the ticks from the boxes.
  UpdateDateVisibility();
  InitPage(kBoldLabels, IDM_EVENT_TIME);
  // Repeated because InitPage comes after the first pass and the rows have to fit the client area
  // as it is now.
  Layout();
  ShowPendingError();
  return Dialog::OnInitDialog();
}

void EventTimePage::Layout() {
  // With all rows shown, the content is 352 units plus two margins of 7, so 366. Hiding the date
  // and its label saves 18 + 3 + 25 + 7 = 53.
  const Row rows[] = {{IDC_EVENT_LABEL1, 18, 3},       {IDC_EVENT_DATE, 25, 7},   {IDC_EVENT_LABEL2, 18, 3},
                          {IDC_EVENT_TIME, 25, 7},         {IDC_EVENT_LENGTH_LABEL, 18, 3},
                          {IDC_EVENT_LENGTH, 25, 7},       {IDC_EVENT_REPEAT_LABEL, 18, 3},
                          {IDC_EVENT_DAY1, 22, 3},         {IDC_EVENT_DAY2, 22, 3},   {IDC_EVENT_DAY3, 22, 3},
                          {IDC_EVENT_DAY4, 22, 3},         {IDC_EVENT_DAY5, 22, 3},   {IDC_EVENT_DAY6, 22, 3},
                          {IDC_EVENT_DAY7, 22, 0}};
  // No row has the id 0, so all of them get the full width.
  PlaceRows(rows, sizeof rows / sizeof rows[0], 0, 0);
  Dialog::Layout();
}

bool EventTimePage::OwnsError(DWORD errorId) const {
  return errorId == IDS_ERR_EVENT_LENGTH || errorId == IDS_ERR_EVENT_COLLIDES || errorId == IDS_ERR_EVENT_TIME;
}

void EventTimePage::FocusFor(DWORD errorId) {
  // The other two errors are shown without moving the focus.
  if (errorId == IDS_ERR_EVENT_TIME) SetFocus(GetDlgItem(m_hwnd, IDC_EVENT_DATE));
}

// The stored start has whole minutes: the pickers show none of the seconds.
void EventTimePage::Store() {
  if (!m_type) return;
  SYSTEMTIME date = {}, time = {};
  // Both pickers are read before the event is touched, so a failure leaves it entirely unchanged.
  // A hidden date picker still answers, so a repeating event keeps a start date too.
  if (DateTime_GetSystemtime(GetDlgItem(m_hwnd, IDC_EVENT_DATE), &date) != GDT_VALID ||
      DateTime_GetSystemtime(GetDlgItem(m_hwnd, IDC_EVENT_TIME), &time) != GDT_VALID)
    return;
  SYSTEMTIME start = date;
  start.wHour = time.wHour;
  start.wMinute = time.wMinute;
  start.wSecond = 0;
  start.wMilliseconds = 0;
  m_event->start = start;
  if (m_type->hasLength) {
    SYSTEMTIME length = {};
    // A picker at 1:30 gives (1 * 60 + 30) * 60 = 5400 seconds. For types without a length, the
    // event's old value stays.
    if (DateTime_GetSystemtime(GetDlgItem(m_hwnd, IDC_EVENT_LENGTH), &length) == GDT_VALID)
      m_event->lengthSeconds = (length.wHour * 60u + length.wMinute) * 60u;
  }
  BYTE mask = 0;
  // With no known week start the boxes stand for no particular day, and the mask remains 0.
  if (m_firstDay >= 0)
    for (int slot = 0; slot < kDaysPerWeek; ++slot)
      if (IsDlgButtonChecked(m_hwnd, kDayBoxes[slot]) == BST_CHECKED) mask |= DayBit(DayAtSlot(m_firstDay, slot));
  m_event->weekdays = mask;
}

BOOL EventTimePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (IsDayBox(id)) {
    if (HIWORD(wParam) == BN_CLICKED) UpdateDateVisibility();
    return TRUE;
  }
  switch (id) {
    case kEventBack:
      EndDialog(kEventBack);
      return TRUE;
    case IDOK:
    case kDoneCommand:
      // Has to run before EndDialog, while the controls can still be read.
      Store();
      EndDialog(IDOK);
      return TRUE;
    default:
      return Dialog::OnCommand(wParam, lParam);
  }
}
