// The scheduler's dialogs driven through their messages: the list's rows,
// check boxes, commands and menu, and the event editor's two pages with a
// Sunday-first (English, United States) and a Monday-first (English, United
// Kingdom) locale. The fake Record and Play types stand in for the real ones.
#include <gtest/gtest.h>

#include <algorithm>

#include "SchedulerTestSupport.h"
#include "resources/resource.h"
#include "scheduler/EventActionPage.h"
#include "scheduler/EventTimePage.h"
#include "scheduler/ScheduleEventEditor.h"
#include "scheduler/SchedulerDialog.h"
#include "support/ScreenSupport.h"

#include <commctrl.h>
#include <vocel/testhooks.h>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace scheduler_tests;

// Runs steps inside the modal loops of the dialogs under test, one after
// another: each step gets the active window, and what a step posts there is
// handled before the next step runs (a page that ends on it gives way to the
// next page first). The last step must end the outermost dialog.
class Script {
 public:
  using Step = std::function<void(HWND)>;

  // Has to be created before the dialog under test, because the first step waits in the message
  // queue until the dialog's modal loop fetches it. Proc is static and finds its object through
  // s_current, so there can be just one Script at a time.
  explicit Script(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {
    s_current = this;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = u"SchedulerScript";
    // From the second Script in a process on, this registration fails because the class exists
    // already. The result is ignored, as the window is then created from the class registered
    // first.
    RegisterClassW(&windowClass);
    m_window = CreateWindowW(u"SchedulerScript", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Posted and not sent: a sent message would run the first step here, before any dialog is
    // open.
    PostMessageW(m_window, kRunStep, 0, 0);
  }
  // Destroying the window also discards a step message still in the queue, so no later loop can
  // run a step of a finished test.
  ~Script() {
    DestroyWindow(m_window);
    s_current = nullptr;
  }
  // The steps not yet started. More than 0 after a dialog has closed means that it ended earlier
  // than the test expected.
  size_t Left() const { return m_steps.size(); }

 private:
  static constexpr UINT kRunStep = WM_APP + 7;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunStep || !s_current) return DefWindowProcW(window, message, wParam, lParam);
    Script* self = s_current;
    if (self->m_steps.empty()) return 0;
    // The step is copied and taken off the queue before it runs, so the pop cannot destroy a
    // function that is still executing and Left no longer counts it.
    Step step = self->m_steps.front();
    self->m_steps.pop_front();
    step(GetActiveWindow());
    // The next step is posted after this one has returned, so it stands in the queue behind
    // whatever the step posted. A step that ends in Command therefore has its command handled
    // before the next step looks at the result.
    if (!self->m_steps.empty()) PostMessageW(window, kRunStep, 0, 0);
    return 0;
  }

  static Script* s_current;
  std::deque<Step> m_steps;
  HWND m_window = nullptr;
};

Script* Script::s_current = nullptr;

// Posted, because some commands open another modal dialog inside their handler. Sent from a step,
// such a command would keep the step from returning, the next step would never be posted and the
// inner dialog would wait forever.
void Command(HWND window, int id) { PostMessageW(window, WM_COMMAND, id, 0); }

// Id 0 stands for the window itself and gives its caption, by which the tests tell the Event page
// from the Time page. Texts longer than 299 characters are cut.
std::u16string Text(HWND window, int id = 0) {
  WCHAR text[300] = {};
  if (id)
    GetDlgItemTextW(window, id, text, 300);
  else
    GetWindowTextW(window, text, 300);
  return text;
}

// Clicks instead of setting the state, since a click also notifies the page, which shows or hides
// its date fields in answer. A box that already has the wanted state is left alone, as a click
// would turn it the other way.
void Tick(HWND page, int box, bool ticked) {
  if ((IsDlgButtonChecked(page, box) == BST_CHECKED) != ticked) SendDlgItemMessageW(page, box, BM_CLICK, 0, 0);
}

bool Visible(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; }

// In the order of the boxes on the page. Which weekday a box stands for depends on the locale: the
// first is Sunday in the United States and Monday in the United Kingdom.
constexpr int kDayBoxes[] = {IDC_EVENT_DAY1, IDC_EVENT_DAY2, IDC_EVENT_DAY3, IDC_EVENT_DAY4,
                             IDC_EVENT_DAY5, IDC_EVENT_DAY6, IDC_EVENT_DAY7};

// What the user sees of one event in the list. Comparing whole vectors of rows checks the order as
// well as the texts and the boxes.
struct Row {
  std::u16string name;
  std::u16string time;
  bool checked;
  bool operator==(const Row& other) const {
    return name == other.name && time == other.time && checked == other.checked;
  }
  // Narrows the texts character by character, which is enough for the plain ASCII used in these
  // tests.
  friend std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << std::string(row.name.begin(), row.name.end()) << " | "
              << std::string(row.time.begin(), row.time.end()) << " | " << row.checked;
  }
};

// Asks the control itself, not m_list, so it shows what the dialog has really put on the screen,
// in the order of the rows.
std::vector<Row> Rows(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_EVENT_LIST);
  std::vector<Row> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    WCHAR texts[2][128] = {};
    for (int column = 0; column < 2; ++column) {
      LVITEMW item = {};
      item.iSubItem = column;
      item.pszText = texts[column];
      item.cchTextMax = 128;
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
    const UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
    // A check box is drawn as a state image: image 2 is the ticked box and image 1 the empty one.
    // The mask takes off the other state bits before the comparison.
    rows.push_back({texts[0], texts[1], (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)});
  }
  return rows;
}

// Changes just the bits named in mask, so a row can be ticked without losing its selection. The
// control notifies the dialog of the change as it does after a tap.
void SetRowState(HWND dialog, int row, UINT mask, UINT state) {
  LVITEMW item = {};
  item.stateMask = mask;
  item.state = state;
  SendDlgItemMessageW(dialog, IDC_EVENT_LIST, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// Sets the device's default locale in the registry. The tests call it before the dialog opens,
// because the order of the days and the formats of time and date follow from it.
void SetLocale(DWORD lcid) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"nls", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, u"DefaultLCID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lcid), sizeof lcid);
  RegCloseKey(key);
}

constexpr DWORD kEnglishUs = 0x0409;  // the week starts on Sunday
constexpr DWORD kEnglishUk = 0x0809;  // on Monday

// Shared state for the dialog tests: the list that the dialogs edit, the answer to the next
// question, and the open list dialog for steps that need the object and not just its window.
class SchedulerDialogs : public testing::Test {
 protected:
  void SetUp() override {
    // Handles messages left over from an earlier test, which would otherwise reach the first
    // dialog of this one.
    testing_support::PumpUntilIdle();
    // Wednesday 2026-03-04, 09:00:37.
    ASSERT_TRUE(StopDeviceClockAt(MakeTime(2026, 3, 4, 9, 0, 37)));
    device::ClearMessageBoxes();
    device::SetMessageBoxAnswer(&SchedulerDialogs::Answer, this);
    ASSERT_TRUE(m_list.AddType(&RecordType()));
    ASSERT_TRUE(m_list.AddType(&PlayType()));
  }
  void TearDown() override {
    // The answer function was given a pointer to this fixture, so it has to be removed before the
    // fixture is destroyed.
    device::SetMessageBoxAnswer(nullptr, nullptr);
    testing_support::PumpUntilIdle();
  }

  void AddEvent(const WCHAR* name, const SYSTEMTIME& start, BYTE weekdays, DWORD type, bool enabled = true,
                DWORD length = 1800) {
    ScheduleEvent event;
    Fill(&event, name, start, length, weekdays, type);
    event.enabled = enabled ? 1 : 0;
    ASSERT_TRUE(m_list.Add(&event, TRUE)) << m_list.TakeError();
  }

  // The script has to exist before DoModal, which returns when a step ends the dialog. m_dialog is
  // set just for that time, so a step may use it and code after the run must not.
  int RunList(std::vector<Script::Step> steps) {
    Script script(std::move(steps));
    SchedulerDialog dialog(nullptr, &m_list);
    m_dialog = &dialog;
    const int result = dialog.DoModal();
    m_dialog = nullptr;
    EXPECT_EQ(script.Left(), 0u) << "steps left over";
    return result;
  }

  // A name opens the editor on that event, while null starts a new one. As in RunList, the script
  // comes first and steps left over fail the test.
  int RunEditor(const WCHAR* name, std::vector<Script::Step> steps) {
    Script script(std::move(steps));
    ScheduleEventEditor editor(nullptr, &m_list, name);
    const int result = editor.RunWizard();
    EXPECT_EQ(script.Left(), 0u) << "steps left over";
    return result;
  }

  // Gives null when no event has this name, so tests that expect one to exist compare the result
  // with nullptr before reading it or rely on having added it themselves.
  const ScheduleEvent* Event(const WCHAR* name) {
    const ScheduleEvent* event = nullptr;
    return m_list.Find(name, &event) ? event : nullptr;
  }

  static std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const device::MessageBoxRecord& box : device::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  static int Answer(const device::MessageBoxRecord& box, void* self) {
    // The low four bits of the type hold the set of buttons. A Yes/No question gets m_answer,
    // which a step may change between two questions, and the other boxes are closed with OK.
    return (box.type & 0xF) == MB_YESNO ? static_cast<SchedulerDialogs*>(self)->m_answer : IDOK;
  }

  int m_answer = IDYES;
  ScheduleEventList m_list;
  SchedulerDialog* m_dialog = nullptr;
};

// ---- The list ----

struct FillCase {
  std::string name;
  DWORD lcid;
  std::vector<Row> rows;
  friend std::ostream& operator<<(std::ostream& os, const FillCase& c) { return os << c.name; }
};

// Joins the fixture of the dialogs with a table parameter, so that the one test runs once for each
// locale.
class SchedulerListFill : public SchedulerDialogs, public testing::WithParamInterface<FillCase> {};

// The expected order alarm, Morning, Zed shows that sorting ignores case, for by character codes
// the small "alarm" would come last. A repeating event lists its days in the order of the locale's
// week: "Sun, Mon, Fri" in the one and "Mon, Fri, Sun" in the other. The one-shot event shows its
// date instead.
TEST_P(SchedulerListFill, ShowsSortedRowsWithTimeAndCheckBox) {
  SetLocale(GetParam().lcid);
  // The 12 seconds must not show up: the row reads 7:30 AM.
  AddEvent(u"Morning", MakeTime(2026, 3, 2, 7, 30, 12), kMonday | kFriday | kSunday, kRecordType);
  AddEvent(u"Zed", MakeTime(2026, 3, 2, 23, 59), kSaturday, kPlayType);
  AddEvent(u"alarm", MakeTime(2026, 3, 5, 18, 5), 0, kPlayType, false);
  // Adding the events marked the list as changed. Without this the check at the end could not tell
  // whether filling the rows had changed it.
  m_list.ClearChanged();
  std::vector<Row> rows;
  const int result = RunList({[&](HWND dialog) {
    EXPECT_EQ(Text(dialog), u"Scheduler");
    rows = Rows(dialog);
    Command(dialog, IDCANCEL);
  }});
  EXPECT_EQ(result, SchedulerDialog::kBack);
  EXPECT_EQ(rows, GetParam().rows);
  EXPECT_FALSE(m_list.IsChanged()) << "filling the rows changes no event";
}

INSTANTIATE_TEST_SUITE_P(
    Locales, SchedulerListFill,
    testing::Values(FillCase{"SundayFirst",
                             kEnglishUs,
                             {{u"alarm", u"6:05 PM, 3/5/2026", false},
                              {u"Morning", u"7:30 AM, Sun, Mon, Fri", true},
                              {u"Zed", u"11:59 PM, Sat", true}}},
                    FillCase{"MondayFirst",
                             kEnglishUk,
                             {{u"alarm", u"18:05, 05/03/2026", false},
                              {u"Morning", u"07:30, Mon, Fri, Sun", true},
                              {u"Zed", u"23:59, Sat", true}}}),
    [](const testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// Rows are sorted by name, events are kept in the order they came: a box
// acts on its row's event, not on the event at the row's place.
TEST_F(SchedulerDialogs, CheckBoxesEnableAndDisableTheirRowsEvents) {
  AddEvent(u"Bravo", MakeTime(2026, 3, 2, 8, 0), kMonday, kPlayType, true);
  AddEvent(u"Alpha", MakeTime(2026, 3, 2, 9, 0), kMonday, kPlayType, false);
  AddEvent(u"Charlie", MakeTime(2026, 3, 2, 10, 0), kMonday, kPlayType, true);
  const int result = RunList({[&](HWND dialog) {
                                // Row 0 is Alpha, which was added second. Were the row number used
                                // as the index of the event, this tick would go to Bravo and the
                                // next line would switch off Alpha, and the checks in the next
                                // step would fail.
                                SetRowState(dialog, 0, LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));  // Alpha
                                SetRowState(dialog, 1, LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));  // Bravo
                              },
                              [&](HWND dialog) {
                                EXPECT_EQ(Event(u"Alpha")->enabled, 1u);
                                EXPECT_EQ(Event(u"Bravo")->enabled, 0u);
                                EXPECT_EQ(Event(u"Charlie")->enabled, 1u);
                                Command(dialog, IDC_SCHEDULER_DISABLE_ALL);
                              },
                              [&](HWND dialog) {
                                // Disable all has to reach the boxes on the screen too, not just
                                // the events in the list.
                                for (const Row& row : Rows(dialog)) EXPECT_FALSE(row.checked) << row;
                                Command(dialog, kDoneCommand);
                              }});
  EXPECT_EQ(result, SchedulerDialog::kDone);
  for (const WCHAR* name : {u"Alpha", u"Bravo", u"Charlie"}) EXPECT_EQ(Event(name)->enabled, 0u);
}

TEST_F(SchedulerDialogs, MenuOffersWhatTheRowsAllow) {
  struct Expected {
    int edit, remove, removeAll, disableAll;
  };
  // Asks the dialog object directly for the state of each menu item, so the menu need not be
  // opened. m_dialog is set just while RunList runs, so the lambda may be called from a step and
  // not outside.
  auto states = [&]() {
    return Expected{m_dialog->GetCommandState(IDC_SCHEDULER_EDIT, nullptr, nullptr),
                    m_dialog->GetCommandState(IDC_SCHEDULER_DELETE, nullptr, nullptr),
                    m_dialog->GetCommandState(IDC_SCHEDULER_DELETE_ALL, nullptr, nullptr),
                    m_dialog->GetCommandState(IDC_SCHEDULER_DISABLE_ALL, nullptr, nullptr)};
  };
  auto expect = [](const Expected& got, const Expected& want, const char* when) {
    EXPECT_EQ(got.edit, want.edit) << when;
    EXPECT_EQ(got.remove, want.remove) << when;
    EXPECT_EQ(got.removeAll, want.removeAll) << when;
    EXPECT_EQ(got.disableAll, want.disableAll) << when;
  };
  const int on = kCommandEnable, off = kCommandGray;
  AddEvent(u"One", MakeTime(2026, 3, 2, 8, 0), kMonday, kPlayType);
  RunList({[&](HWND dialog) {
             // Edit and Delete need a selected row, Delete all and Disable all just need a row to
             // exist. With one event and no selection the first two are therefore gray and the
             // last two enabled.
             expect(states(), {off, off, on, on}, "rows, none selected");
             SetRowState(dialog, 0, LVIS_SELECTED, LVIS_SELECTED);
             expect(states(), {on, on, on, on}, "a row selected");
             Command(dialog, IDC_SCHEDULER_DELETE_ALL);
           },
           [&](HWND dialog) {
             expect(states(), {off, off, off, off}, "no rows");
             // New does not depend on the rows, so the dialog leaves the state of this item as it
             // is.
             EXPECT_EQ(m_dialog->GetCommandState(IDC_SCHEDULER_NEW, nullptr, nullptr), kCommandStateUnchanged);
             Command(dialog, IDCANCEL);
           }});
  // One question for the one command. It was answered with Yes, the fixture's default, which is
  // why the list is empty below.
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Do you really want to delete all events?"});
  EXPECT_EQ(m_list.Count(), 0);
}

TEST_F(SchedulerDialogs, DeleteAsksAndRemovesTheSelectedRowsEvent) {
  AddEvent(u"Bravo", MakeTime(2026, 3, 2, 8, 0), kMonday, kPlayType);
  AddEvent(u"Alpha", MakeTime(2026, 3, 2, 9, 0), kMonday, kPlayType);
  RunList({[&](HWND dialog) {
             // Sorting puts Alpha in row 0 although Bravo was added first, so the test would
             // notice if the row's number were taken for the event's place.
             SetRowState(dialog, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);  // Alpha
             m_answer = IDNO;
             Command(dialog, IDC_SCHEDULER_DELETE);
           },
           [&](HWND dialog) {
             EXPECT_EQ(m_list.Count(), 2) << "No keeps it";
             m_answer = IDYES;
             // The row is not selected again: after a No the selection has to be still there, or
             // this second Delete would have nothing to act on.
             Command(dialog, IDC_SCHEDULER_DELETE);
           },
           [&](HWND dialog) {
             EXPECT_EQ(Rows(dialog), (std::vector<Row>{{u"Bravo", u"8:00 AM, Mon", true}}));
             Command(dialog, IDOK);
           }});
  ASSERT_EQ(m_list.Count(), 1);
  EXPECT_NE(Event(u"Bravo"), nullptr);
  const std::vector<device::MessageBoxRecord> boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Do you really want to delete selected event?");
  EXPECT_EQ(boxes[0].caption, u"Scheduler");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
}

// ---- The editor ----

struct WeekCase {
  std::string name;
  DWORD lcid;
  std::vector<std::u16string> dayLabels;
  BYTE firstBoxBit;
  std::u16string timeText;
  friend std::ostream& operator<<(std::ostream& os, const WeekCase& c) { return os << c.name; }
};

class NewEvent : public SchedulerDialogs, public testing::WithParamInterface<WeekCase> {};

// New, both pages, Done: the event reaches the list with the first box's
// day, whole minutes and the length, and its row is shown.
TEST_P(NewEvent, GoesThroughBothPagesIntoTheList) {
  // Has to come before the list opens. The steps then alternate between windows: the list, the
  // Event page, the Time page and the list again, each handed over as the active window when its
  // turn comes.
  SetLocale(GetParam().lcid);
  std::vector<Row> rows;
  const int result = RunList(
      {[&](HWND list) { Command(list, IDC_SCHEDULER_NEW); },
       [&](HWND page) {
         EXPECT_EQ(Text(page), u"Event");
         // The first registered type is preselected and gives the new event its default name.
         EXPECT_EQ(Text(page, IDC_EVENT_NAME), u"Record");
         EXPECT_EQ(SendDlgItemMessageW(page, IDC_EVENT_ACTION_LIST, LB_GETCURSEL, 0, 0), 0);
         EXPECT_EQ(IsDlgButtonChecked(page, IDC_EVENT_DISABLE), BST_UNCHECKED);
         SetDlgItemTextW(page, IDC_EVENT_NAME, u"News");
         Command(page, kEventNext);
       },
       [&](HWND page) {
         EXPECT_EQ(Text(page), u"Time");
         std::vector<std::u16string> labels;
         for (int box : kDayBoxes) labels.push_back(Text(page, box));
         EXPECT_EQ(labels, GetParam().dayLabels);
         EXPECT_TRUE(Visible(page, IDC_EVENT_LENGTH)) << "a Record event has a length";
         EXPECT_TRUE(Visible(page, IDC_EVENT_DATE));
         // The place of the date label has to be taken before the tick, because ticking a day
         // hides it and moves the time fields up to where it stood.
         RECT dateLabel;
         GetWindowRect(GetDlgItem(page, IDC_EVENT_LABEL1), &dateLabel);
         Tick(page, IDC_EVENT_DAY1, true);
         EXPECT_FALSE(Visible(page, IDC_EVENT_DATE)) << "a repeating event has no date";
         EXPECT_FALSE(Visible(page, IDC_EVENT_LABEL1)) << "nor a label for one";
         RECT timeLabel;
         GetWindowRect(GetDlgItem(page, IDC_EVENT_LABEL2), &timeLabel);
         EXPECT_EQ(timeLabel.top, dateLabel.top) << "no gap where the date stood";
         Command(page, kDoneCommand);
       },
       [&](HWND list) {
         rows = Rows(list);
         Command(list, IDOK);
       }});
  EXPECT_EQ(result, SchedulerDialog::kDone);
  const ScheduleEvent* event = Event(u"News");
  ASSERT_NE(event, nullptr);
  // The first box gives kSunday in one locale and kMonday in the other. A fixed mapping of boxes
  // to bits would pass for one of them and store the wrong day for the other.
  EXPECT_EQ(event->weekdays, GetParam().firstBoxBit);
  EXPECT_EQ(event->enabled, 1u);
  EXPECT_EQ(event->actionTypeId, kRecordType);
  EXPECT_EQ(event->lengthSeconds, 1800u);
  EXPECT_EQ(event->start.wHour, 9);
  // The clock stands at 09:00:37, so the next whole minute is 09:01. A start cut down to 09:00
  // would already have passed, and a one-shot event would be refused.
  EXPECT_EQ(event->start.wMinute, 1) << "a new event starts at the next whole minute";
  EXPECT_EQ(event->start.wSecond, 0) << "the pickers show no seconds";
  EXPECT_EQ(event->start.wMilliseconds, 0);
  EXPECT_EQ(rows, (std::vector<Row>{{u"News", GetParam().timeText, true}}));
  EXPECT_TRUE(device::MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, NewEvent,
    testing::Values(WeekCase{"SundayFirst",
                             kEnglishUs,
                             {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
                             kSunday,
                             u"9:01 AM, Sun"},
                    WeekCase{"MondayFirst",
                             kEnglishUk,
                             {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
                             kMonday,
                             u"09:01, Mon"}),
    [](const testing::TestParamInfo<WeekCase>& info) { return info.param.name; });

// New, Next, Done with nothing changed: the defaults are a one-shot event
// that can be stored (the clock stands at 09:00:37).
TEST_F(SchedulerDialogs, NewOneShotEventWithItsDefaultsIsStored) {
  // A refused start would show the Time page again: the last step then
  // cancels it.
  Script script({[](HWND page) { Command(page, kEventNext); }, [](HWND page) { Command(page, kDoneCommand); },
                 [](HWND) {}, [](HWND page) { Command(page, IDCANCEL); }});
  // RunEditor would not do here, as it demands that no step is left over. When the event is
  // accepted, the editor closes after the second step and the last two never run.
  ScheduleEventEditor editor(nullptr, &m_list, nullptr);
  EXPECT_EQ(editor.RunWizard(), 1);
  EXPECT_TRUE(device::MessageBoxes().empty()) << testing::PrintToString(BoxTexts().size());
  const ScheduleEvent* event = Event(u"Record");
  ASSERT_NE(event, nullptr);
  // No day box was ticked, so the start is taken with its date, Wednesday 4 March.
  EXPECT_TRUE(event->IsOneShot());
  EXPECT_EQ(event->start.wDay, 4);
  EXPECT_EQ(event->start.wHour, 9);
  EXPECT_EQ(event->start.wMinute, 1);
}

// A failed validation returns to the page with the faulty field and shows
// the message there; failures no page can mend end the editor.
struct FailureCase {
  std::string name;
  std::u16string eventName;  // typed on the Event page
  bool repeat;               // tick the first day on the Time page
  bool yesterday;            // set the date picker a day back
  int fillerEvents;          // weekly Play events on Mondays
  std::u16string message;
  std::u16string pageAfter;  // the page shown after the message, or empty
  int focusAfter;            // the control focused there, or 0
  friend std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }
};

// Each row is a new event that has to be refused with one message, after which the list must be as
// long as before.
class EditorFailure : public SchedulerDialogs, public testing::WithParamInterface<FailureCase> {};

TEST_P(EditorFailure, ShowsTheMessageWhereItCanBeMended) {
  const FailureCase& c = GetParam();
  AddEvent(u"Morning", MakeTime(2026, 3, 2, 7, 0), kMonday, kPlayType);
  // Counting starts at 1 because Morning is already in the list. For the FullList row this adds 31
  // fillers to it and reaches the limit of 32, so the event from the editor would be the 33rd.
  for (int i = 1; i < c.fillerEvents; ++i) {
    WCHAR name[16];
    swprintf(name, 16, u"Filler%d", i);
    // The minute is the number of the filler, from 10:01 up to 10:31, so no two of them share a
    // start.
    AddEvent(name, MakeTime(2026, 3, 2, 10, static_cast<WORD>(i)), kMonday, kPlayType);
  }
  const int before = m_list.Count();
  std::u16string pageAfter;
  int focusAfter = -1;
  std::u16string nameAfter;
  std::vector<Script::Step> steps = {[&](HWND page) {
                                       SetDlgItemTextW(page, IDC_EVENT_NAME, c.eventName.c_str());
                                       Command(page, kEventNext);
                                     },
                                     [&](HWND page) {
                                       Tick(page, IDC_EVENT_DAY1, c.repeat);
                                       if (c.yesterday) {
                                         // The day before the stopped clock's Wednesday. The date
                                         // picker supplies just the day, and the time comes from
                                         // its own field, so whatever that field holds the start
                                         // lies in the past.
                                         const SYSTEMTIME day = MakeTime(2026, 3, 3, 0, 0);
                                         DateTime_SetSystemtime(GetDlgItem(page, IDC_EVENT_DATE), GDT_VALID, &day);
                                       }
                                       Command(page, kDoneCommand);
                                     }};
  // Without a page to return to, the editor ends by itself after the message. Further steps would
  // then be left over and fail the check in RunEditor.
  if (!c.pageAfter.empty()) {
    steps.push_back([](HWND) {});  // the page shows its message first
    steps.push_back([&](HWND page) {
      pageAfter = Text(page);
      focusAfter = GetDlgCtrlID(GetFocus());
      // The Time page has no name field, so name stays empty there. It is compared for the Event
      // page alone.
      WCHAR name[64] = {};
      GetDlgItemTextW(page, IDC_EVENT_NAME, name, 64);
      nameAfter = name;
      // The refused event keeps the editor open, so the step has to close it. That is also why the
      // expected result is IDCANCEL for each row, whether the editor was cancelled here or gave up
      // by itself.
      Command(page, IDCANCEL);
    });
  }
  const int result = RunEditor(nullptr, steps);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{c.message});
  EXPECT_EQ(pageAfter, c.pageAfter);
  if (c.focusAfter) {
    EXPECT_EQ(focusAfter, c.focusAfter);
  }
  if (c.pageAfter == u"Event") {
    EXPECT_EQ(nameAfter, c.eventName) << "the name stays as the user left it";
  }
  EXPECT_EQ(m_list.Count(), before) << "nothing reached the list";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorFailure,
    testing::Values(FailureCase{"SameNameAnotherCase", u"morning", true, false, 0,
                                u"Event with the same name already exists!", u"Event", IDC_EVENT_NAME},
                    FailureCase{"EmptyName", u"", true, false, 0, u"Name cannot be empty!", u"Event", IDC_EVENT_NAME},
                    FailureCase{"OneShotInThePast", u"Soon", false, true, 0, u"Incorrect time or date!", u"Time",
                                IDC_EVENT_DATE},
                    FailureCase{"FullList", u"Extra", true, false, ScheduleEventList::kMaxEvents,
                                u"No more than 32 events can be scheduled!", u"", 0}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Without any registered action type an event has no action.
TEST_F(SchedulerDialogs, EventWithoutARegisteredTypeCannotBeStoredAndSaysWhy) {
  // A list of its own, since SetUp has registered both types in m_list. With no type registered,
  // the Event page has no action to offer.
  ScheduleEventList bare;
  Script script({[](HWND page) {
    SetDlgItemTextW(page, IDC_EVENT_NAME, u"Orphan");
    // Done works from the first page too. The missing action cannot be mended on any page, so the
    // editor shows the message and ends with no second step needed.
    Command(page, kDoneCommand);
  }});
  ScheduleEventEditor editor(nullptr, &bare, nullptr);
  EXPECT_EQ(editor.RunWizard(), IDCANCEL);
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"The event's action is not available!"});
  EXPECT_EQ(bare.Count(), 0);
}

// Editing shows the stored event, keeps its action's parameters, drops what
// the Time page changed before Back and sends each page only its own errors.
TEST_F(SchedulerDialogs, EditShowsTheEventAndBackDropsTheTimePagesChanges) {
  ScheduleEvent event;
  Fill(&event, u"Weekly", MakeTime(2026, 3, 2, 7, 15), 3600, kMonday | kWednesday, kRecordType);
  event.enabled = 0;
  // Gives the event a parameter block of its own, so the test can tell whether the editor keeps
  // it. The first GetParams call has no buffer and fetches the size, the second fills the bytes.
  FakeRecordAction settings;
  settings.quality = 9;
  DWORD size = 0;
  ASSERT_TRUE(settings.GetParams(nullptr, &size));
  std::vector<BYTE> params(size);
  ASSERT_TRUE(settings.GetParams(params.data(), &size));
  ASSERT_TRUE(event.SetParams(params.data(), size));
  ASSERT_TRUE(m_list.Add(&event, TRUE));
  const int result = RunEditor(
      u"Weekly",
      {[&](HWND page) {
         EXPECT_EQ(Text(page, IDC_EVENT_NAME), u"Weekly");
         EXPECT_EQ(IsDlgButtonChecked(page, IDC_EVENT_DISABLE), BST_CHECKED);
         // A page answers 0 to an error that belongs to another page and shows nothing. The Time
         // page gets the same message further down and answers 1.
         EXPECT_EQ(SendMessageW(page, kShowEventError, IDS_ERR_EVENT_COLLIDES, 0), 0) << "not this page's";
         // This change is made on the Event page and has to last to the end, unlike the one made
         // on the Time page before Back.
         Tick(page, IDC_EVENT_DISABLE, false);
         Command(page, kEventNext);
       },
       [&](HWND page) {
         // Sunday first: Monday is the second box, Wednesday the fourth.
         EXPECT_EQ(IsDlgButtonChecked(page, IDC_EVENT_DAY2), BST_CHECKED);
         EXPECT_EQ(IsDlgButtonChecked(page, IDC_EVENT_DAY4), BST_CHECKED);
         // The length is shown as hours and minutes, so 3600 seconds read 1:00.
         EXPECT_EQ(Text(page, IDC_EVENT_LENGTH), u"1:00");
         EXPECT_EQ(Text(page, IDC_EVENT_TIME), u"7:15 AM");
         // Takes Monday away and leaves by Back. When the page opens again Monday has to be
         // ticked, as Back does not carry the page's fields over into the event.
         Tick(page, IDC_EVENT_DAY2, false);
         Command(page, kEventBack);
       },
       [&](HWND page) {
         EXPECT_EQ(Text(page), u"Event");
         Command(page, kEventNext);
       },
       [&](HWND page) {
         EXPECT_EQ(IsDlgButtonChecked(page, IDC_EVENT_DAY2), BST_CHECKED) << "Back dropped the change";
         // The page is taller than the screen: it scrolls to its last box.
         RECT client, last;
         GetClientRect(page, &client);
         // Two pages down bring the view to its end. The last box is then measured in the
         // coordinates of the page, and has to lie wholly within the client area.
         SendMessageW(page, WM_VSCROLL, SB_PAGEDOWN, 0);
         SendMessageW(page, WM_VSCROLL, SB_PAGEDOWN, 0);
         GetWindowRect(GetDlgItem(page, IDC_EVENT_DAY7), &last);
         // A RECT is two points in a row, hence the count of 2. The null window stands for the
         // screen, whose coordinates GetWindowRect returned.
         MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&last), 2);
         EXPECT_GT(last.top, 0);
         EXPECT_LE(last.bottom, client.bottom);
         EXPECT_EQ(SendMessageW(page, kShowEventError, IDS_ERR_EVENT_COLLIDES, 0), 1);
         Command(page, IDOK);
       }});
  EXPECT_EQ(result, IDOK);
  // The one box is that of the message sent to the Time page by hand. Storing the event itself
  // raised no complaint.
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"Event's time collides with another event!"});
  const ScheduleEvent* stored = Event(u"Weekly");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->enabled, 1u);
  // Both days are still there, so the tick removed before Back never reached the event.
  EXPECT_EQ(stored->weekdays, kMonday | kWednesday);
  EXPECT_EQ(stored->lengthSeconds, 3600u);
  ASSERT_EQ(stored->paramsSize, size);
  EXPECT_EQ(std::vector<BYTE>(stored->params, stored->params + size), params) << "the action's settings stay";
}

// Next has already accepted the new name when Cancel comes on the second page. The stored event
// must still be called Tune, so the editor has to work on a copy until the end.
TEST_F(SchedulerDialogs, PlayEventHasNoLengthAndCancelChangesNothing) {
  AddEvent(u"Tune", MakeTime(2026, 3, 2, 7, 0), kFriday, kPlayType);
  const int result = RunEditor(u"Tune", {[&](HWND page) {
                                            EXPECT_EQ(SendDlgItemMessageW(page, IDC_EVENT_ACTION_LIST, LB_GETCURSEL, 0, 0),
                                                      1) << "the Play row";
                                            SetDlgItemTextW(page, IDC_EVENT_NAME, u"Renamed");
                                            Command(page, kEventNext);
                                          },
                                          [&](HWND page) {
                                            EXPECT_FALSE(Visible(page, IDC_EVENT_LENGTH));
                                            EXPECT_FALSE(Visible(page, IDC_EVENT_LENGTH_LABEL));
                                            Command(page, IDCANCEL);
                                          }});
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(m_list.Count(), 1);
  EXPECT_NE(Event(u"Tune"), nullptr);
}

// The names already in the list and the one that should be offered next for "Record".
struct NameCase {
  std::string name;
  std::vector<std::u16string> used;
  std::u16string expected;
  friend std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }
};

class DefaultEventName : public SchedulerDialogs, public testing::WithParamInterface<NameCase> {};

TEST_P(DefaultEventName, IsTheFirstFreeNumberedName) {
  // The number of the name serves as the minute, so the events start at 1:00, 1:01 and so on, each
  // at its own time.
  for (size_t i = 0; i < GetParam().used.size(); ++i)
    AddEvent(GetParam().used[i].c_str(), MakeTime(2026, 3, 2, 1, static_cast<WORD>(i)), kSunday, kPlayType);
  WCHAR name[ScheduleEvent::kMaxNameChars + 1];
  // Works on the list and the base name alone, so no dialog has to be opened. The buffer has room
  // for the longest event name and its closing null.
  EventActionPage::DefaultName(m_list, u"Record", name);
  EXPECT_EQ(std::u16string(name), GetParam().expected);
}

// Always starts with the bare "Record", so a range of 31 numbers gives 32 names, as many as a list
// can hold.
std::vector<std::u16string> Numbered(int from, int to) {
  std::vector<std::u16string> names = {u"Record"};
  for (int n = from; n <= to; ++n) {
    const std::string text = "Record" + std::to_string(n);
    names.emplace_back(text.begin(), text.end());
  }
  return names;
}

// The search starts with the bare name and then counts up from 1, ignoring case. In Gap, "Record"
// and "Record2" are taken, so "Record1" is free. In FullList the names up to "Record31" are taken
// and "Record32" is the first free one. In PastNinetyNine the numbers 70 to 100 are taken, which
// leaves 1 free.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultEventName,
    testing::Values(NameCase{"Unused", {u"Play"}, u"Record"},
                    NameCase{"Second", {u"Record"}, u"Record1"},
                    NameCase{"AnyCase", {u"RECORD", u"record1"}, u"Record2"},
                    NameCase{"Gap", {u"Record", u"Record2"}, u"Record1"},
                    NameCase{"FullList", Numbered(1, 31), u"Record32"},
                    NameCase{"PastNinetyNine", Numbered(70, 100), u"Record1"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// The time column holds its longest text; the name keeps at least a third.
TEST_F(SchedulerDialogs, TimeColumnHoldsItsTextAndTheNameKeepsAThird) {
  // A one-shot event with a long date and a repeating one with three days, so that both kinds of
  // text take part in the measurement.
  AddEvent(u"Evening", MakeTime(2026, 12, 17, 19, 1), 0, kPlayType);
  AddEvent(u"Weekdays", MakeTime(2026, 3, 2, 7, 30), kMonday | kTuesday | kWednesday, kRecordType);
  LRESULT name = 0;
  LRESULT time = 0;
  int longest = 0;
  int listWidth = 0;
  RunList({[&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_EVENT_LIST);
    name = SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0);
    time = SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0);
    RECT rows;
    GetClientRect(list, &rows);
    // The client width leaves out the border, so it is the room the two columns really share.
    listWidth = rows.right;
    for (int row = 0; row < 2; ++row) {
      WCHAR text[128] = {};
      LVITEMW item = {};
      item.iSubItem = 1;
      item.pszText = text;
      item.cchTextMax = 128;
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      longest = std::max(longest, static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                                  reinterpret_cast<LPARAM>(text))));
    }
    Command(dialog, IDCANCEL);
  }});
  // Strictly greater, because a column as wide as its bare text would leave no room for the
  // margins in the cell.
  EXPECT_GT(time, longest);
  EXPECT_GE(name, listWidth / 3);
  // Together the columns fill the list exactly, with no empty strip beside them and no need to
  // scroll sideways.
  EXPECT_EQ(name + time, listWidth);
}

// ---- Drawing ----

TEST_F(SchedulerDialogs, ListLooksRight) {
  // On a screen of another size the test ends here without checking anything, as the expected
  // picture belongs to this one size.
  if (!testing_support::RunsOnScreen(240, 320)) return;
  testing_support::ClearScreen(RGB(255, 255, 255));
  AddEvent(u"Morning", MakeTime(2026, 3, 2, 7, 30), kMonday | kFriday, kRecordType);
  AddEvent(u"Alarm", MakeTime(2026, 3, 5, 18, 5), 0, kPlayType, false);
  AddEvent(u"Weekend", MakeTime(2026, 3, 2, 10, 0), kSaturday | kSunday, kPlayType);
  RunList({[&](HWND dialog) {
             // Row 1 is Morning, since the rows are sorted as Alarm, Morning, Weekend. The picture
             // thus includes a selected row.
             SetRowState(dialog, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
             // Lets the selection be painted first; the comparison would otherwise see the rows as
             // they were before it.
             testing_support::PumpUntilIdle();
             testing_support::ExpectScreen("scheduler-list", 0x17ded07bd9ab6a21ull);
             Command(dialog, IDCANCEL);
           }});
}

// The default name and a one-shot time, the widest the list usually holds,
// are read whole at every screen size: each cell's text fits between the
// margins the list keeps inside it.
class ListScreens : public SchedulerDialogs, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ListScreens, NameAndTimeAreNotCut) {
  if (!testing_support::RunsOnScreen(GetParam().first, GetParam().second)) return;
  AddEvent(u"Record", MakeTime(2026, 12, 18, 8, 56), 0, kRecordType);
  AddEvent(u"Alarm", MakeTime(2026, 3, 2, 7, 30), kMonday, kPlayType);
  RunList({[&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_EVENT_LIST);
    // The cell keeps an edge free on both sides of the text, so the text needs its own width and
    // two edges.
    const int margins = 2 * GetSystemMetrics(SM_CXEDGE);
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 2; ++column) {
        WCHAR text[128] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        RECT cell = {};
        // The rectangle carries the question as well as the answer: on the way in, top holds the
        // column and left the part of the cell that is wanted. The call then overwrites both with
        // the coordinates.
        cell.top = column;
        cell.left = LVIR_LABEL;
        SendMessageW(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
        const int needed =
            static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text))) + margins;
        EXPECT_LE(needed, cell.right - cell.left) << "row " << row << ", column " << column;
      }
    Command(dialog, IDCANCEL);
  }});
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListScreens, testing::ValuesIn(testing_support::DialogScreenSizes()),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           // Builds names such as At240x320. googletest allows just letters,
                           // digits and underscores in them, so the size is joined with an x.
                           return "At" + std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// The editor's two pages at every default screen size: full screen, each
// field shown or reached by scrolling, and as they look at the two main
// sizes.
class EditorScreens : public SchedulerDialogs, public testing::WithParamInterface<std::pair<int, int>> {};

// Walks through both pages with nothing typed in. The default name is accepted by Next, so the
// second step finds the Time page, and Cancel leaves the list empty.
TEST_P(EditorScreens, FitOrScroll) {
  const int width = GetParam().first;
  const int height = GetParam().second;
  if (!testing_support::RunsOnScreen(width, height)) return;
  RunEditor(nullptr, {[&](HWND page) {
                        testing_support::ExpectFullScreenDialog(page, width, height, GetDlgItem(page, IDC_EVENT_NAME),
                                                                false, "event-page", {0x46e76a845c1c415eull, 0xb28f79c6860d5e1aull});
                        // Comes after the check of the layout and before Next, since the page has
                        // to be still open to be measured.
                        testing_support::ExpectNoTextCut(page, "event-page");
                        Command(page, kEventNext);
                      },
                      [&](HWND page) {
                        testing_support::ExpectFullScreenDialog(page, width, height, GetDlgItem(page, IDC_EVENT_DATE),
                                                                false, "time-page", {0x1348a55b40dafa39ull, 0x4ab31090b87c060dull});
                        testing_support::ExpectNoTextCut(page, "time-page");
                        Command(page, IDCANCEL);
                      }});
}

// Makes one case for each size in the list. In a run on one screen, the cases that RunsOnScreen
// turns down end at once and still count as passed.
INSTANTIATE_TEST_SUITE_P(Sizes, EditorScreens, testing::ValuesIn(testing_support::DialogScreenSizes()),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return "At" + std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
