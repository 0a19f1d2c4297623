// Arming: the next start of an event as a table, and the notifications the
// scheduler leaves in the device's store (its own replaced, others' kept).

#include "SchedulerTestSupport.h"

#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "scheduler/ScheduleNotifier.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <notify.h>
#include <vocel/notifyservice.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace scheduler_tests;

// Arm recognises the program's own notifications by this path, so a stored notification with
// another application path counts as foreign.
const WCHAR kProgram[] = u"\\Program Files\\Vocel\\Vocel.exe";

// One row of the table: the moment of arming, the event, and the start expected. When has is false
// no start is ahead, and next is left empty and unread.
struct OccurrenceCase {
  const char* name;
  SYSTEMTIME now;
  SYSTEMTIME start;
  BYTE weekdays;
  bool has;
  SYSTEMTIME next;
};

void PrintTo(const OccurrenceCase& row, std::ostream* out) {
  *out << row.name;
}

class NextOccurrence : public testing::TestWithParam<OccurrenceCase> {};

// For a repeating event just the time of day of its start counts, while a one-shot event needs its
// whole date. The start has to lie strictly after now: on Monday 6 May at exactly 08:00 a Monday
// event at 08:00 gives 13 May, and at 07:59 it still gives 6 May.
TEST_P(NextOccurrence, IsTheFirstStartAheadOnOneOfItsDays) {
  const OccurrenceCase& row = GetParam();
  ScheduleEvent event;
  Fill(&event, u"E", row.start, 1800, row.weekdays, kRecordType);
  SYSTEMTIME next = {};
  ASSERT_EQ(ScheduleNotifier::NextOccurrence(event, row.now, &next), row.has ? TRUE : FALSE);
  if (!row.has)
    return;
  FILETIME got, expected;
  // SYSTEMTIME has no comparison of its own, so both are turned into FILETIME. That conversion
  // ignores the day of the week, which is why wDayOfWeek is checked separately below.
  ASSERT_TRUE(SystemTimeToFileTime(&next, &got));
  ASSERT_TRUE(SystemTimeToFileTime(&row.next, &expected));
  EXPECT_EQ(CompareFileTime(&got, &expected), 0)
      << next.wYear << "-" << next.wMonth << "-" << next.wDay << " " << next.wHour << ":" << next.wMinute;
  EXPECT_EQ(next.wDayOfWeek, row.next.wDayOfWeek);
}

// 2024-05-06 is a Monday.
INSTANTIATE_TEST_SUITE_P(
    Table, NextOccurrence,
    testing::Values(OccurrenceCase{"MondayOnlyArmedMondayAfterItsTime", MakeTime(2024, 5, 6, 9, 0), MakeTime(2024, 5, 6, 8, 0),
                                   kMonday, true, MakeTime(2024, 5, 13, 8, 0)},
                    OccurrenceCase{"ArmedAMinuteBeforeOnOneOfItsDays", MakeTime(2024, 5, 6, 7, 59), MakeTime(2024, 5, 6, 8, 0),
                                   kMonday, true, MakeTime(2024, 5, 6, 8, 0)},
                    OccurrenceCase{"ArmedAtItsVeryTime", MakeTime(2024, 5, 6, 8, 0), MakeTime(2024, 5, 6, 8, 0), kMonday, true,
                                   MakeTime(2024, 5, 13, 8, 0)},
                    OccurrenceCase{"EveryDayAfterItsTime", MakeTime(2024, 5, 6, 9, 0), MakeTime(2024, 5, 6, 8, 0), 0x7F, true,
                                   MakeTime(2024, 5, 7, 8, 0)},
                    OccurrenceCase{"DateOfTheEditorIsIgnored", MakeTime(2024, 5, 6, 9, 0), MakeTime(2019, 2, 3, 21, 15),
                                   kThursday, true, MakeTime(2024, 5, 9, 21, 15)},
                    OccurrenceCase{"AcrossTheYear", MakeTime(2024, 12, 31, 9, 0), MakeTime(2024, 1, 1, 6, 30), kFriday, true,
                                   MakeTime(2025, 1, 3, 6, 30)},
                    OccurrenceCase{"SecondsCount", MakeTime(2024, 5, 6, 8, 0), MakeTime(2024, 5, 6, 8, 0, 30), kMonday, true,
                                   MakeTime(2024, 5, 6, 8, 0, 30)},
                    OccurrenceCase{"OneShotAhead", MakeTime(2024, 5, 6, 9, 0), MakeTime(2024, 6, 1, 8, 0), 0, true,
                                   MakeTime(2024, 6, 1, 8, 0)},
                    OccurrenceCase{"OneShotPassed", MakeTime(2024, 5, 6, 9, 0), MakeTime(2024, 5, 6, 8, 0), 0, false, {}},
                    OccurrenceCase{"OneShotRightNow", MakeTime(2024, 5, 6, 9, 0), MakeTime(2024, 5, 6, 9, 0), 0, false, {}}),
    [](const testing::TestParamInfo<OccurrenceCase>& info) { return std::string(info.param.name); });

// Holds copies of the strings, because the trigger's own pointers lead into a buffer that is freed
// before the map is returned.
struct Armed {
  std::u16string application;
  std::u16string arguments;
  SYSTEMTIME start;
};

// Every notification of the device, by its arguments.
std::map<std::u16string, Armed> StoredNotifications() {
  std::map<std::u16string, Armed> all;
  DWORD count = 0;
  // Asks for the number of handles first, so that the vector can be made large enough for the
  // second call.
  CeGetUserNotificationHandles(nullptr, 0, &count);
  std::vector<HANDLE> handles(count);
  EXPECT_TRUE(CeGetUserNotificationHandles(handles.data(), count, &count));
  for (HANDLE handle : handles) {
    DWORD needed = 0;
    // Fetches the size alone. Each notification needs its own, since its strings are stored in the
    // same block as the header.
    CeGetUserNotification(handle, 0, &needed, nullptr);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(CeGetUserNotification(handle, needed, &needed, buffer.data()));
    const CE_NOTIFICATION_TRIGGER& trigger = *reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.data())->pcent;
    EXPECT_EQ(trigger.dwType, static_cast<DWORD>(CNT_TIME));
    all[trigger.lpszArguments] = Armed{trigger.lpszApplication, trigger.lpszArguments, trigger.stStartTime};
  }
  return all;
}

// The null handle asks for a new notification instead of changing an existing one. It goes
// straight to the store, past ScheduleNotifier, to plant notifications that Arm has to find.
HANDLE SetNotification(const WCHAR* application, const WCHAR* arguments, const SYSTEMTIME& start) {
  CE_NOTIFICATION_TRIGGER trigger = testing_support::TimeTrigger(application, arguments, start);
  return CeSetUserNotificationEx(nullptr, &trigger, nullptr);
}

class Arming : public testing::Test {
 protected:
  // The error stack is cleared last, so the codes checked in the tests come from Arm and not from
  // filling the list.
  void SetUp() override {
    ASSERT_TRUE(StopDeviceClockAt(MakeTime(2024, 5, 6, 9, 0)));
    ASSERT_TRUE(m_list.AddType(&RecordType()));
    ASSERT_TRUE(m_list.AddType(&PlayType()));
    TheErrorStack->Clear();
  }

  // The length is the same 600 seconds for every event, as arming depends on the start, the
  // weekdays and the enabled flag. Fill takes no such flag, so it is set afterwards.
  void Add(const WCHAR* name, const SYSTEMTIME& start, BYTE weekdays, DWORD enabled) {
    ScheduleEvent event;
    Fill(&event, name, start, 600, weekdays, kRecordType);
    event.enabled = enabled;
    ASSERT_TRUE(m_list.Add(&event, TRUE)) << "error " << m_list.TakeError();
  }

  ScheduleEventList m_list;
};

TEST_F(Arming, ReplacesTheProgramsNotificationsAndKeepsOthers) {
  ASSERT_NE(SetNotification(u"\\Windows\\Calendar.exe", u"Dentist", MakeTime(2024, 5, 8, 10, 0)), nullptr);
  // The same path as kProgram in capitals. It has to be recognised as the program's own and
  // removed, so the comparison of paths must ignore case.
  ASSERT_NE(SetNotification(u"\\PROGRAM FILES\\VOCEL\\VOCEL.EXE", u"Stale", MakeTime(2024, 5, 7, 10, 0)), nullptr);
  // Of these four events two are armed: Weekly for 13 May and Once for 1 June. Off is disabled,
  // and Gone is a one-shot event whose 07:00 lies two hours behind the clock. With the foreign
  // Dentist that makes the three expected below.
  Add(u"Weekly", MakeTime(2024, 5, 6, 8, 0), kMonday, 1);
  Add(u"Once", MakeTime(2024, 6, 1, 12, 0), 0, 1);
  Add(u"Off", MakeTime(2024, 6, 2, 12, 0), 0, 0);
  Add(u"Gone", MakeTime(2024, 5, 6, 7, 0), 0, 1);

  ASSERT_TRUE(ScheduleNotifier::Arm(m_list, kProgram));
  ASSERT_TRUE(ScheduleNotifier::Arm(m_list, kProgram)) << "arming twice replaces, never doubles";
  std::map<std::u16string, Armed> stored = StoredNotifications();
  ASSERT_EQ(stored.size(), 3u) << "the foreign one, Weekly and Once";
  EXPECT_EQ(stored[u"Dentist"].application, u"\\Windows\\Calendar.exe");
  EXPECT_EQ(stored[u"Weekly"].application, kProgram);
  EXPECT_EQ(stored[u"Weekly"].start.wDay, 13) << "next Monday";
  EXPECT_EQ(stored[u"Weekly"].start.wHour, 8);
  EXPECT_EQ(stored[u"Once"].start.wMonth, 6);
  EXPECT_EQ(TheErrorStack->GetLastCode(), 0u);
}

TEST_F(Arming, AFailureToSetIsReported) {
  Add(u"Weekly", MakeTime(2024, 5, 6, 8, 0), kMonday, 1);
  // The backslash and MAX_PATH letters make 261 characters, too long for a path. Weekly has a
  // start ahead, so Arm really tries to set a notification and meets the failure.
  const std::u16string tooLong = u"\\" + std::u16string(MAX_PATH, u'p');
  EXPECT_FALSE(ScheduleNotifier::Arm(m_list, tooLong.c_str()));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_SCHEDULE_ALARM));
}

TEST_F(Arming, AnUnreadableStoreArmsNothing) {
  Add(u"Weekly", MakeTime(2024, 5, 6, 8, 0), kMonday, 1);
  // The store is overwritten with bytes that are no store. Arm has to stop there: writing a fresh
  // store over it would lose the notifications of other programs.
  ASSERT_TRUE(testing_support::WriteHostFile(device::NotificationStorePath(), std::string(4096, 'x')));
  EXPECT_FALSE(ScheduleNotifier::Arm(m_list, kProgram));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_SCHEDULE_ALARM));
  EXPECT_EQ(testing_support::ReadHostFile(device::NotificationStorePath()), std::string(4096, 'x'))
      << "the store is left as it was";
}

}  // namespace
