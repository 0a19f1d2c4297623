// The schedule manager: where the schedule lives, the task of a named
// event, the dialog's Done and Back, and the re-arming after a fired
// notification.

#include "SchedulerTestSupport.h"

#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "scheduler/ScheduleFile.h"
#include "scheduler/ScheduleManager.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <notify.h>
#include <vocel/deviceclock.h>
#include <vocel/filefaults.h>
#include <vocel/testhooks.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace scheduler_tests;

// WriteSchedule puts the file at kSchedule, and SetUp gives the manager kProgram alone, so these
// two paths have to differ in nothing but the extension. Otherwise the manager would look for its
// schedule somewhere else and the tests would find no events.
const WCHAR kProgram[] = u"\\Program Files\\Vocel\\Vocel.exe";
const WCHAR kSchedule[] = u"\\Program Files\\Vocel\\Vocel.sch";

struct PathCase {
  const char* name;
  std::u16string program;
  std::u16string schedule;  // empty: no path fits
};

// googletest finds this overload by the type of its argument and uses it in failure messages.
// Without it a failing row would be shown as the raw bytes of the struct instead of its name.
void PrintTo(const PathCase& row, std::ostream* out) {
  *out << row.name;
}

class SchedulePath : public testing::TestWithParam<PathCase> {};

TEST_P(SchedulePath, ReplacesTheProgramsExtension) {
  WCHAR out[MAX_PATH] = u"unchanged";
  BOOL fits = ScheduleManager::SchedulePathOf(GetParam().program.c_str(), out);
  // An empty expected path stands for a refusal, so the row needs no separate flag. After a
  // refusal the content of the buffer is left unchecked.
  EXPECT_EQ(fits, GetParam().schedule.empty() ? FALSE : TRUE);
  if (fits) {
    EXPECT_EQ(std::u16string(out), GetParam().schedule);
  }
}

// Longest is the boundary: 1 + 254 + 4 = 259 characters, which with the closing null fill the 260
// of MAX_PATH exactly. TooLong has 257 characters and would fit as it is, but the added ".sch"
// makes 261 and the call has to refuse. In NoExtension the dot belongs to the folder, so the
// extension is appended and not put in place of ".cel\Vocel".
INSTANTIATE_TEST_SUITE_P(
    Paths, SchedulePath,
    testing::Values(PathCase{"Program", u"\\Program Files\\Vocello\\Vocel.exe", u"\\Program Files\\Vocello\\Vocel.sch"},
                    PathCase{"TwoDots", u"\\Apps\\Vocel.beta.exe", u"\\Apps\\Vocel.beta.sch"},
                    PathCase{"NoExtension", u"\\Program Files\\Vo.cel\\Vocel", u"\\Program Files\\Vo.cel\\Vocel.sch"},
                    PathCase{"TrailingDot", u"\\Vocel.", u"\\Vocel.sch"},
                    PathCase{"Longest", u"\\" + std::u16string(254, u'v') + u".exe",
                             u"\\" + std::u16string(254, u'v') + u".sch"},
                    PathCase{"TooLong", u"\\" + std::u16string(256, u'v'), u""}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// What the fake dialog is to do and what it saw. It is a global because FakeDialog has no
// parameter through which a test could pass a context. The default result 2 is the one the tests
// use for Back.
struct DialogProbe {
  int result = 2;
  int calls = 0;
  std::vector<std::u16string> namesSeen;
  bool changeList = false;  // removes the first event and disables the rest
};
DialogProbe g_dialog;

// Takes the place of the modal dialog, so ShowScheduler returns without user input. The names are
// recorded before the list is changed, so namesSeen shows the list just as the manager handed it
// over, and it describes the latest call alone.
int FakeDialog(HWND, ScheduleEventList* list) {
  ++g_dialog.calls;
  g_dialog.namesSeen.clear();
  for (int i = 0; i < list->Count(); ++i)
    g_dialog.namesSeen.push_back(list->EventAt(i)->name);
  if (g_dialog.changeList) {
    const WCHAR* first = nullptr;
    if (list->GetName(0, &first)) list->Remove(first);
    // EventAt returns a pointer to const, so the cast is needed to switch off the stored events in
    // place. With the test schedule, Weekly has been removed by now and Off is left.
    for (int i = 0; i < list->Count(); ++i) const_cast<ScheduleEvent*>(list->EventAt(i))->enabled = 0;
  }
  return g_dialog.result;
}

// With no buffer the call just reports how many handles there are. The count covers the whole
// device store, including notifications of other programs.
int NotificationCount() {
  DWORD count = 0;
  CeGetUserNotificationHandles(nullptr, 0, &count);
  return static_cast<int>(count);
}

// A program whose schedule holds a weekly event, a disabled one and a
// one-shot event that has passed; the clock stands on Monday 2024-05-06 09:00.
class Manager : public testing::Test {
 protected:
  // The order matters: the clock is stopped before anything is compared with it, and the folder
  // has to exist before the schedule is written into it. The error stack and the message boxes are
  // emptied so that a test finds just what its own calls left there.
  void SetUp() override {
    ASSERT_TRUE(StopDeviceClockAt(MakeTime(2024, 5, 6, 9, 0)));
    ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Vocel", nullptr));
    WriteSchedule();
    // The probe is a global and outlives each test, so the result and changeList of the previous
    // test have to be wiped here.
    g_dialog = DialogProbe();
    TheErrorStack->Clear();
    device::ClearMessageBoxes();
    ASSERT_TRUE(m_manager.Init(kProgram, nullptr));
    ASSERT_TRUE(m_manager.AddActionType(&RecordType()));
    ASSERT_TRUE(m_manager.AddActionType(&PlayType()));
    m_manager.SetDialogRunner(FakeDialog);
  }

  // Writes the file through a list of its own, so m_manager starts without these events in memory
  // and has to read them from the file. Registering the Record type is enough, since all three
  // events use it.
  static void WriteSchedule() {
    ScheduleEventList list;
    ASSERT_TRUE(list.AddType(&RecordType()));
    ScheduleEvent weekly, off, passed;
    // Today at 08:00 is an hour behind the stopped clock, so the next start is Monday 13 May.
    Fill(&weekly, u"Weekly", MakeTime(2024, 5, 6, 8, 0), 1800, kMonday, kRecordType);
    Fill(&off, u"Off", MakeTime(2024, 5, 6, 12, 0), 600, kFriday, kRecordType);
    off.enabled = 0;
    // Weekdays of 0 make a one-shot event. It started at 07:00 and lasted 600 seconds, so at 09:00
    // it has no start ahead.
    Fill(&passed, u"Passed", MakeTime(2024, 5, 6, 7, 0), 600, 0, kRecordType);
    ASSERT_TRUE(list.Add(&weekly, TRUE));
    ASSERT_TRUE(list.Add(&off, TRUE));
    ASSERT_TRUE(list.Add(&passed, TRUE));
    ScheduleFile file(&list);
    ASSERT_TRUE(file.Write(kSchedule));
  }

  // Reads the raw bytes behind the device path. Comparing them before and after a call shows
  // whether the file was touched at all, which a comparison of the events read from it would not.
  static std::string ScheduleBytes() {
    return testing_support::ReadHostFile(testing_support::HostPath("\\Program Files\\Vocel\\Vocel.sch"));
  }

  ScheduleManager m_manager;
};

TEST_F(Manager, KnowsItsProgramAndSchedule) {
  EXPECT_EQ(std::u16string(m_manager.ProgramPath()), kProgram);
  EXPECT_EQ(std::u16string(m_manager.SchedulePath()), kSchedule);
  EXPECT_FALSE(m_manager.Init(kProgram, nullptr)) << "initialised once";

  ScheduleManager own;
  // With a null program path the manager takes the path of the running module, which is why the
  // expected values are built from GetModuleFileNameW.
  ASSERT_TRUE(own.Init(nullptr, nullptr));
  WCHAR module[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(own.ProgramPath()), module);
  WCHAR expected[MAX_PATH];
  ASSERT_TRUE(ScheduleManager::SchedulePathOf(module, expected));
  EXPECT_EQ(std::u16string(own.SchedulePath()), expected);
}

TEST_F(Manager, HandsOutTheTaskOfANamedEventEvenWhenDisabled) {
  ScheduledTask* task = nullptr;
  // The event is stored as "Off", so this also shows that the lookup ignores case.
  ASSERT_TRUE(m_manager.GetEventAction(u"off", &task));
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->lengthSeconds, 600u);
  EXPECT_EQ(task->action->TypeId(), kRecordType);
  // The caller owns a reference to the task it got and has to release it.
  task->Release();
  EXPECT_FALSE(m_manager.GetEventAction(u"Nothing", &task));
  // After the Release above, task still holds the old address. The failed call has to set it to
  // null, or a caller that tests the pointer would use a task it no longer owns.
  EXPECT_EQ(task, nullptr);
  EXPECT_FALSE(m_manager.GetEventAction(u"", &task));
  EXPECT_FALSE(m_manager.GetEventAction(nullptr, &task));
  EXPECT_EQ(m_manager.List()->Count(), 3) << "the passed event stays until the dialog opens";
  EXPECT_FALSE(m_manager.List()->IsChanged());

  ScheduleManager uninitialised;
  EXPECT_FALSE(uninitialised.GetEventAction(u"Weekly", &task));
}

// Plays two runs of the program a week apart on one manager. Asking for the task of an event also
// arms the schedule, so the run started by one notification leaves the next one in the store.
TEST_F(Manager, TheRunAFiredNotificationStartedArmsTheNextStart) {
  ScheduledTask* task = nullptr;
  ASSERT_TRUE(m_manager.GetEventAction(u"Weekly", &task));
  task->Release();
  ASSERT_EQ(NotificationCount(), 1) << "only the enabled event with a start ahead";

  // A week later the notification fires (and is gone), and the program runs.
  HANDLE fired;
  DWORD count = 1;
  ASSERT_TRUE(CeGetUserNotificationHandles(&fired, 1, &count));
  // Clearing the single notification by hand puts the store in the state it has after the
  // notification fired. If the count is 1 again later, the second GetEventAction must have set it.
  ASSERT_TRUE(CeClearUserNotification(fired));
  // One second after the start, so the start of 13 May is already behind the clock and the next
  // one is 13 + 7 = 20 May.
  ASSERT_TRUE(StopDeviceClockAt(MakeTime(2024, 5, 13, 8, 0, 1)));
  ASSERT_TRUE(m_manager.GetEventAction(u"Weekly", &task));
  task->Release();
  ASSERT_EQ(NotificationCount(), 1) << "the weekly event fires again";
  DWORD needed = 0;
  ASSERT_TRUE(CeGetUserNotificationHandles(&fired, 1, &count));
  // The first call has no buffer and fetches just the size. The second fills one block in which
  // the header's pointers lead to the trigger and its strings, so buffer has to live as long as
  // trigger is used.
  CeGetUserNotification(fired, 0, &needed, nullptr);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(CeGetUserNotification(fired, needed, &needed, buffer.data()));
  const CE_NOTIFICATION_TRIGGER& trigger = *reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.data())->pcent;
  EXPECT_EQ(trigger.stStartTime.wDay, 20);
  EXPECT_EQ(std::u16string(trigger.lpszArguments), u"Weekly");
  EXPECT_EQ(std::u16string(trigger.lpszApplication), kProgram);
}

TEST_F(Manager, DoneDropsStaleEventsSavesAndArms) {
  // Both 702 and the 1 used in other tests lead to a save, while 2 does not.
  g_dialog.result = 702;
  m_manager.ShowScheduler(nullptr);
  EXPECT_EQ(g_dialog.calls, 1);
  EXPECT_EQ(g_dialog.namesSeen, (std::vector<std::u16string>{u"Weekly", u"Off"})) << "the dialog never sees it";
  // The file is read into a separate list, so the check covers what was written and not what the
  // manager still holds in memory.
  ScheduleEventList reread;
  ASSERT_TRUE(reread.AddType(&RecordType()));
  ScheduleFile file(&reread);
  ASSERT_TRUE(file.Read(kSchedule));
  EXPECT_EQ(reread.Count(), 2) << "the passed event is gone from the file";
  EXPECT_FALSE(m_manager.List()->IsChanged());
  EXPECT_EQ(NotificationCount(), 1);
  EXPECT_TRUE(device::MessageBoxes().empty());
}

// The passed event is dropped from memory before the dialog opens, whatever its result will be.
// Back writes nothing, so the file still has three events and the list, now with two, stays marked
// as changed.
TEST_F(Manager, BackSavesNothing) {
  const std::string before = ScheduleBytes();
  g_dialog.result = 2;
  m_manager.ShowScheduler(nullptr);
  EXPECT_EQ(g_dialog.calls, 1);
  EXPECT_EQ(ScheduleBytes(), before);
  EXPECT_TRUE(m_manager.List()->IsChanged()) << "the dropped event waits for the next save";
}

TEST_F(Manager, BackDropsTheDialogsChangesAndDoneKeepsThem) {
  g_dialog.changeList = true;
  g_dialog.result = 2;
  m_manager.ShowScheduler(nullptr);
  // The count is 2 and not 3: Back restores the list as it was when the dialog opened, which is
  // after the passed event had been dropped. Weekly, removed by the fake dialog, is back.
  ASSERT_EQ(m_manager.List()->Count(), 2);
  EXPECT_EQ(std::u16string(m_manager.List()->EventAt(0)->name), u"Weekly");
  EXPECT_EQ(m_manager.List()->EventAt(0)->enabled, 1u);

  // changeList is still set, so the fake dialog removes Weekly a second time. With the result 1
  // the removal stays and Off is the one event left.
  g_dialog.result = 1;
  m_manager.ShowScheduler(nullptr);
  ASSERT_EQ(m_manager.List()->Count(), 1);
  EXPECT_EQ(std::u16string(m_manager.List()->EventAt(0)->name), u"Off");
  EXPECT_FALSE(m_manager.List()->IsChanged()) << "saved";
}

TEST_F(Manager, AFailedSaveIsShown) {
  // A directory of this name stands in the way of the save and makes it fail. The old schedule
  // must then survive byte for byte, and the list must stay marked as changed so that a later save
  // can still write it.
  ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Vocel\\Vocel.sch.new", nullptr));
  const std::string before = ScheduleBytes();
  g_dialog.result = 1;
  m_manager.ShowScheduler(nullptr);
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  const std::u16string shown = device::MessageBoxes()[0].text;
  // The first line of the box is the message itself; the lines after it give the details, among
  // them the file.
  EXPECT_EQ(shown.substr(0, shown.find(u'\n')), u"Cannot save the schedule!");
  EXPECT_NE(shown.find(u"Vocel.sch"), std::u16string::npos) << "the file that failed";
  EXPECT_EQ(ScheduleBytes(), before);
  EXPECT_TRUE(m_manager.List()->IsChanged());
}

// Every open of the schedule file fails as a locked file does, while the
// object lives.
DWORD RefuseScheduleOpen(unsigned long, const char* call, void*) {
  // A return value other than 0 makes the hooked call fail with that error, and 0 lets it through.
  // The file name is not looked at, so opening any file with CreateFileW fails while the hook is
  // set.
  return std::strcmp(call, "CreateFileW") == 0 ? ERROR_SHARING_VIOLATION : 0;
}

// Ties the hook to a scope, so it is removed even when a failed assertion leaves the block early.
// The destructor sets no hook rather than the previous one, so two of these must not be nested.
class UnreadableSchedule {
 public:
  UnreadableSchedule() { device::SetFileCallHook(RefuseScheduleOpen, nullptr); }
  ~UnreadableSchedule() { device::SetFileCallHook(nullptr, nullptr); }
};

// An earlier run armed the weekly event; this run cannot read the file once.
TEST_F(Manager, AScheduleThatCannotBeReadKeepsWhatIsArmedAndIsReadNextTime) {
  ScheduledTask* task = nullptr;
  {
    // This manager is gone at the end of the block, but what it armed stays, because notifications
    // live in the device's store and not in the manager.
    ScheduleManager earlier;
    ASSERT_TRUE(earlier.Init(kProgram, nullptr));
    ASSERT_TRUE(earlier.AddActionType(&RecordType()));
    ASSERT_TRUE(earlier.GetEventAction(u"Weekly", &task));
    task->Release();
  }
  ASSERT_EQ(NotificationCount(), 1);
  {
    UnreadableSchedule fault;
    EXPECT_FALSE(m_manager.GetEventAction(u"Weekly", &task));
  }
  // task still held the address from the earlier run, so the null here was set by the failed call.
  EXPECT_EQ(task, nullptr);
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_OPEN_FILE)) << "the reason is kept for the caller";
  EXPECT_EQ(NotificationCount(), 1) << "nothing armed is cleared";

  // A failed read must not count as having read the schedule. Were it remembered as an empty one,
  // this call would not find Weekly and the notification would be lost.
  ASSERT_TRUE(m_manager.GetEventAction(u"Weekly", &task)) << "read the next time";
  task->Release();
  EXPECT_EQ(m_manager.List()->Count(), 3);
  EXPECT_EQ(NotificationCount(), 1);
}

TEST_F(Manager, TheSchedulerDoesNotOpenOverAScheduleThatCannotBeRead) {
  const std::string before = ScheduleBytes();
  g_dialog.result = 1;
  {
    UnreadableSchedule fault;
    m_manager.ShowScheduler(nullptr);
  }
  EXPECT_EQ(g_dialog.calls, 0) << "events edited without the file's would replace them";
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  const std::u16string shown = device::MessageBoxes()[0].text;
  EXPECT_EQ(shown.substr(0, shown.find(u'\n')), u"Cannot open file!");
  EXPECT_NE(shown.find(u"Vocel.sch"), std::u16string::npos);
  EXPECT_EQ(ScheduleBytes(), before);

  // The fault is over and the same manager tries again, so a single failure does not lock the user
  // out of the scheduler.
  m_manager.ShowScheduler(nullptr);
  EXPECT_EQ(g_dialog.calls, 1);
  EXPECT_EQ(g_dialog.namesSeen, (std::vector<std::u16string>{u"Weekly", u"Off"}));
}

// Every copy of a file fails, as on a full card, while the object lives.
DWORD RefuseCopies(unsigned long, const char* call, void*) {
  return std::strcmp(call, "CopyFileW") == 0 ? ERROR_DISK_FULL : 0;
}

// The last event cut short: the file is read in part, and while no copy of
// it can be kept the scheduler saves nothing over it.
TEST_F(Manager, ADamagedScheduleThatCannotBeCopiedOpensNoSchedulerUntilItIs) {
  // Taking 6 bytes off the end damages the last event and leaves the ones before it whole.
  const std::string damaged = ScheduleBytes().substr(0, ScheduleBytes().size() - 6);
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Program Files\\Vocel\\Vocel.sch"), damaged));
  g_dialog.result = 1;
  g_dialog.changeList = true;
  // Copies are refused for the first call alone. Without the hook the second call can keep its
  // copy, and the dialog opens.
  device::SetFileCallHook(RefuseCopies, nullptr);
  m_manager.ShowScheduler(nullptr);
  device::SetFileCallHook(nullptr, nullptr);
  EXPECT_EQ(g_dialog.calls, 0);
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  const std::u16string shown = device::MessageBoxes()[0].text;
  EXPECT_EQ(shown.substr(0, shown.find(u'\n')), u"Cannot save the schedule!");
  EXPECT_EQ(ScheduleBytes(), damaged);

  m_manager.ShowScheduler(nullptr);
  EXPECT_EQ(g_dialog.calls, 1) << "the copy is kept now";
  // The copy has to hold the damaged bytes as they were found, since the save that follows the
  // dialog replaces the schedule itself.
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Program Files\\Vocel\\Vocel.sch.bak")),
            damaged);
}

// The null call comes first to show that a refused call does not use up the one instance. The test
// needs to be the first in its process to get the manager, or the 1 would be a -1.
TEST(ScheduleManagerInstance, IsMadeOncePerProcess) {
  ScheduleManager* manager = nullptr;
  EXPECT_EQ(GetScheduleManager(nullptr), -1);
  ASSERT_EQ(GetScheduleManager(&manager), 1);
  ASSERT_NE(manager, nullptr);
  ScheduleManager* second = nullptr;
  EXPECT_EQ(GetScheduleManager(&second), -1);
  EXPECT_EQ(second, nullptr);
  manager->Release();
}

}  // namespace
