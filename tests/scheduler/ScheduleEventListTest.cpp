// The event list: validation (names, times, lengths, collisions) as a table
// against a stopped clock on Monday 2024-05-06 09:00, the 32-event limit,
// removal, and the tasks it hands out.

#include "SchedulerTestSupport.h"

#include "resources/resource.h"
#include "foundation/PtrArray.h"
#include "scheduler/ScheduleEventList.h"
#include "scheduler/ScheduleFile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace scheduler_tests;

// Drives ScheduleEventList through a fixture that stops the clock and registers the record and
// play types before a test body runs. The table cases first put their existing events into the
// list, then validate one candidate and compare both the result and the error code left behind.
// The later tests use the same list for adding, replacing, removing, saving and creating tasks.
// The order matters: an event is judged against the stopped clock, the registered types and the
// events already present.
constexpr BYTE kWeekdays = kMonday | kTuesday | kWednesday | kThursday | kFriday;

// One event in the form Fill takes. Weekdays of 0 make it a one-shot on the date in start;
// otherwise the bits choose the days on which it repeats.
struct EventRow {
  const char16_t* name;
  SYSTEMTIME start;
  DWORD lengthSeconds;
  BYTE weekdays;
  DWORD type;
};

// One row of the validation table. The existing events must be acceptable themselves, because
// AddAll asserts that they go in before the candidate is tried.
struct ValidateCase {
  const char* name;
  std::vector<EventRow> existing;
  EventRow candidate;
  // The present name of the event being edited, or null for a new one. It keeps an event from
  // clashing with itself: Morning may become MORNING at its old time, while a new event called
  // morning is refused.
  const char16_t* oldName;
  // When false, a one-shot that has already started is accepted, as loading a saved schedule
  // needs.
  bool checkTime;
  DWORD error;  // 0 with passes: accepted
  // Kept apart from error because a refusal can leave no code: an unknown type fails the time
  // check with error 0.
  bool passes;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in failure
// messages instead of a dump of its bytes.
void PrintTo(const ValidateCase& row, std::ostream* out) {
  *out << row.name;
}

class ListFixture : public testing::Test {
 protected:
  // The order of registration fixes the indexes: record is type 0 and play is type 1, which
  // TypesAreRegisteredOnce relies on. A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(StopDeviceClockAt(MakeTime(2024, 5, 6, 9, 0)));
    ASSERT_TRUE(m_list.AddType(&RecordType()));
    ASSERT_TRUE(m_list.AddType(&PlayType()));
  }

  // Goes through Add, so the rows are validated against one another in the order given. A failed
  // ASSERT returns from this helper only; the calling test carries on with a shorter list.
  void AddAll(const std::vector<EventRow>& rows) {
    for (const EventRow& row : rows) {
      ScheduleEvent event;
      Fill(&event, row.name, row.start, row.lengthSeconds, row.weekdays, row.type);
      ASSERT_TRUE(m_list.Add(&event, TRUE)) << "error " << m_list.TakeError();
    }
  }

  // GoogleTest builds a new fixture object for each test, so events, the changed mark and a
  // pending error do not carry over.
  ScheduleEventList m_list;
};

class Validation : public ListFixture, public testing::WithParamInterface<ValidateCase> {};

TEST_P(Validation, AcceptsOrNamesTheFault) {
  const ValidateCase& row = GetParam();
  AddAll(row.existing);
  ScheduleEvent event;
  Fill(&event, row.candidate.name, row.candidate.start, row.candidate.lengthSeconds, row.candidate.weekdays,
       row.candidate.type);
  // The time check and the collision check both run here, except that rows with checkTime false
  // let past starts through. The result is compared before the error is taken, since taking it
  // changes the list's state.
  EXPECT_EQ(m_list.Validate(&event, row.oldName, FALSE, row.checkTime), row.passes ? TRUE : FALSE);
  EXPECT_EQ(m_list.TakeError(), row.error);
  EXPECT_EQ(m_list.TakeError(), 0u) << "taking the error clears it";
}

// Occupies 08:00 to 08:30 from Monday to Friday. It begins an hour before the stopped clock, which
// is allowed because it repeats. A one-shot on Wednesday at 08:20 falls inside it; the same time
// on Saturday does not.
const EventRow kMorning{u"Morning", MakeTime(2024, 5, 6, 8, 0), 1800, kWeekdays, kRecordType};
// A one-shot from 09:00:00 to 10:00:00. The end second still belongs to it, so a recording at
// 10:00:00 collides and one at 10:00:01 fits.
const EventRow kTuesdayHour{u"Hour", MakeTime(2024, 5, 7, 9, 0), 3600, 0, kRecordType};
const EventRow kTuesdayHalf{u"Half", MakeTime(2024, 5, 7, 8, 0), 1800, 0, kRecordType};
// Runs from 08:00 to 10:00, so a candidate from 08:30 to 09:00 has both ends inside it. Testing
// whether the candidate contains an end of the existing event would miss that overlap.
const EventRow kTuesdayTwoHours{u"Long", MakeTime(2024, 5, 7, 8, 0), 7200, 0, kRecordType};
// 127 sets the seven weekday bits. The 120 seconds from 23:59 reach 00:01 on the following day, so
// a one-shot at 00:00 or a play at 00:00:30 meets the span that began the day before.
const EventRow kLateDaily{u"Late", MakeTime(2024, 5, 6, 23, 59), 120, 127, kRecordType};
// Runs from Sunday 23:30 to Monday 00:30, across the point where the weekday bits wrap from the
// last back to the first. Monday 00:10 collides, Tuesday 00:10 does not.
const EventRow kSundayNight{u"Sunday", MakeTime(2024, 5, 5, 23, 30), 3600, kSunday, kRecordType};

// Repeating events are compared by weekday and time of day, not by first date: a Friday series
// starting on 2020-01-03 at 08:10 still hits Morning. Zero-length plays may share a moment with
// each other but not with a recording. An unknown type fails without a code when the time is
// checked, and as a collision when it is not, even in an empty list. The row names become test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, Validation,
    testing::Values(
        ValidateCase{"NameInOtherCaseExists", {kMorning},
                     {u"morning", MakeTime(2024, 5, 11, 12, 0), 60, 0, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_NAME_EXISTS, false},
        ValidateCase{"RenameToOwnNameInOtherCase", {kMorning},
                     {u"MORNING", MakeTime(2024, 5, 6, 8, 0), 1800, kWeekdays, kRecordType}, u"Morning", true, 0, true},
        ValidateCase{"EmptyName", {}, {u"", MakeTime(2024, 5, 7, 8, 0), 60, 0, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_NAME_EMPTY, false},
        ValidateCase{"OneShotAMinuteAgo", {}, {u"Past", MakeTime(2024, 5, 6, 8, 59), 60, 0, kRecordType}, nullptr,
                     true, IDS_ERR_EVENT_TIME, false},
        ValidateCase{"OneShotAMinuteAgoLoads", {}, {u"Past", MakeTime(2024, 5, 6, 8, 59), 60, 0, kRecordType},
                     nullptr, false, 0, true},
        ValidateCase{"OneShotRightNow", {}, {u"Now", MakeTime(2024, 5, 6, 9, 0), 60, 0, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_TIME, false},
        ValidateCase{"RepeatingEarlierToday", {}, {u"Daily", MakeTime(2024, 5, 6, 7, 0), 60, kWeekdays, kRecordType},
                     nullptr, true, 0, true},
        ValidateCase{"RecordWithoutLength", {}, {u"Zero", MakeTime(2024, 5, 7, 8, 0), 0, 0, kRecordType}, nullptr,
                     true, IDS_ERR_EVENT_LENGTH, false},
        ValidateCase{"PlayWithoutLength", {}, {u"Zero", MakeTime(2024, 5, 7, 8, 0), 0, 0, kPlayType}, nullptr, true, 0,
                     true},
        ValidateCase{"UnknownTypeInTheTimeCheck", {}, {u"X", MakeTime(2024, 5, 7, 8, 0), 60, 0, 999}, nullptr, true, 0,
                     false},
        ValidateCase{"UnknownTypeCollides", {}, {u"X", MakeTime(2024, 5, 7, 8, 0), 60, 0, 999}, nullptr, false,
                     IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"WeekdaysAndAWednesday", {kMorning},
                     {u"Once", MakeTime(2024, 5, 8, 8, 20), 600, 0, kRecordType}, nullptr, true, IDS_ERR_EVENT_COLLIDES,
                     false},
        ValidateCase{"WeekdaysAndASaturday", {kMorning}, {u"Once", MakeTime(2024, 5, 11, 8, 20), 600, 0, kRecordType},
                     nullptr, true, 0, true},
        ValidateCase{"EndsAreInclusive", {kTuesdayHour}, {u"Next", MakeTime(2024, 5, 7, 10, 0), 600, 0, kRecordType},
                     nullptr, true, IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"ASecondAfterTheEnd", {kTuesdayHour},
                     {u"Next", MakeTime(2024, 5, 7, 10, 0, 1), 600, 0, kRecordType}, nullptr, true, 0, true},
        ValidateCase{"TwoPlaysAtOneTime", {{u"P1", MakeTime(2024, 5, 7, 8, 0), 0, 0, kPlayType}},
                     {u"P2", MakeTime(2024, 5, 7, 8, 0), 0, 0, kPlayType}, nullptr, true, 0, true},
        ValidateCase{"PlayInsideRecord", {kTuesdayHalf}, {u"Play", MakeTime(2024, 5, 7, 8, 10), 0, 0, kPlayType},
                     nullptr, true, IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"RecordAroundPlay", {{u"Play", MakeTime(2024, 5, 7, 8, 10), 0, 0, kPlayType}},
                     {u"Half", MakeTime(2024, 5, 7, 8, 0), 1800, 0, kRecordType}, nullptr, true, IDS_ERR_EVENT_COLLIDES,
                     false},
        ValidateCase{"RecordWhollyInsideALongerOne", {kTuesdayTwoHours},
                     {u"Inner", MakeTime(2024, 5, 7, 8, 30), 1800, 0, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"RecordAroundAShorterOne", {kTuesdayHalf},
                     {u"Outer", MakeTime(2024, 5, 7, 7, 0), 7200, 0, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"RepeatingOnOtherDays",
                     {{u"Weekend", MakeTime(2024, 5, 4, 8, 0), 1800, kSaturday | kSunday, kRecordType}},
                     {u"Monday", MakeTime(2024, 5, 6, 8, 0), 1800, kMonday, kRecordType}, nullptr, true, 0, true},
        ValidateCase{"RepeatingAtTheTimeOfAnotherDay", {kMorning},
                     {u"Friday", MakeTime(2020, 1, 3, 8, 10), 60, kFriday, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_COLLIDES, false},
        // Spans that cross midnight meet the next day's events.
        ValidateCase{"DailyAcrossMidnightAndAOneShotAtMidnight", {kLateDaily},
                     {u"Once", MakeTime(2024, 5, 8, 0, 0), 60, 0, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"OneShotAtMidnightAndADailyAcrossIt", {{u"Once", MakeTime(2024, 5, 8, 0, 0), 60, 0, kRecordType}},
                     kLateDaily, nullptr, true, IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"SundayNightIntoMondayMorning", {kSundayNight},
                     {u"Monday", MakeTime(2024, 5, 6, 0, 10), 600, kMonday, kRecordType}, nullptr, true,
                     IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"MondayMorningAfterSundayNight", {{u"Monday", MakeTime(2024, 5, 6, 0, 10), 600, kMonday, kRecordType}},
                     kSundayNight, nullptr, true, IDS_ERR_EVENT_COLLIDES, false},
        ValidateCase{"SundayNightEndsBeforeTuesday", {kSundayNight},
                     {u"Tuesday", MakeTime(2024, 5, 7, 0, 10), 600, kTuesday, kRecordType}, nullptr, true, 0, true},
        ValidateCase{"PlayJustAfterMidnightInsideADaily", {kLateDaily},
                     {u"Play", MakeTime(2024, 5, 9, 0, 0, 30), 0, 0, kPlayType}, nullptr, true,
                     IDS_ERR_EVENT_COLLIDES, false},
        // Start + length beyond the last time there is.
        ValidateCase{"EndsBeyondTheLastTime", {}, {u"Far", MakeTime(30827, 12, 30, 0, 0), 0xFFFFFFFFu, 0, kRecordType},
                     nullptr, false, IDS_ERR_EVENT_TIME, false},
        ValidateCase{"LongDailyMeetsAnEventOnTheLastDay", {{u"Long", MakeTime(2024, 5, 6, 8, 0), 0xFFFFFFFFu, 127, kRecordType}},
                     {u"Last", MakeTime(30827, 12, 31, 8, 30), 60, 0, kRecordType}, nullptr, false,
                     IDS_ERR_EVENT_COLLIDES, false}),
    [](const testing::TestParamInfo<ValidateCase>& info) { return std::string(info.param.name); });

TEST_F(ListFixture, SkippingNamesAndCollisionsChecksOnlyTheTime) {
  AddAll({kMorning});
  ScheduleEvent event;
  // Clashes with Morning twice, by name and by the Tuesday span from 08:00, yet passes because the
  // third argument skips both checks.
  Fill(&event, u"morning", MakeTime(2024, 5, 7, 8, 0), 1800, 0, kRecordType);
  EXPECT_TRUE(m_list.Validate(&event, nullptr, TRUE, TRUE));
  // The same event one day earlier started an hour before the clock, so the time rule alone
  // refuses it.
  Fill(&event, u"morning", MakeTime(2024, 5, 6, 8, 0), 1800, 0, kRecordType);
  EXPECT_FALSE(m_list.Validate(&event, nullptr, TRUE, TRUE));
  EXPECT_EQ(m_list.TakeError(), static_cast<DWORD>(IDS_ERR_EVENT_TIME));
  // A null event is refused rather than read.
  EXPECT_FALSE(m_list.Validate(nullptr, nullptr, TRUE, TRUE));
}

TEST_F(ListFixture, TheThirtyThirdEventIsRefusedWithAMessage) {
  for (int i = 0; i < ScheduleEventList::kMaxEvents; ++i) {
    ScheduleEvent event;
    WCHAR name[16];
    wsprintfW(name, u"Event %d", i);
    // Spreads the events so that none collide: i = 27 gives June 28 at 08:00, i = 28 wraps to June
    // 1 at 09:00 and i = 31 ends at June 4 at 09:00. The limit is then the one reason left for
    // refusing the next event.
    Fill(&event, name, MakeTime(2024, 6, 1 + i % 28, 8 + i / 28, 0), 60, 0, kRecordType);
    ASSERT_TRUE(m_list.Add(&event, FALSE)) << i << ": error " << m_list.TakeError();
  }
  ScheduleEvent extra;
  Fill(&extra, u"Extra", MakeTime(2024, 7, 1, 8, 0), 60, 0, kRecordType);
  EXPECT_FALSE(m_list.Add(&extra, FALSE));
  EXPECT_EQ(m_list.TakeError(), static_cast<DWORD>(IDS_ERR_TOO_MANY_EVENTS));
  // The refused event must not have displaced or removed an earlier one.
  EXPECT_EQ(m_list.Count(), ScheduleEventList::kMaxEvents);
}

// An event that cannot be added for want of memory leaves the others in
// the list, so that the next save writes them all.
TEST_F(ListFixture, AFailedGrowthKeepsTheEventsForTheNextSave) {
  // Fills the array to exactly one growth step, so the next Add has to ask for more memory. With
  // fewer events the failing allocator below would not be reached.
  for (int i = 0; i < kArrayGrowStep; ++i) {
    ScheduleEvent event;
    WCHAR name[16];
    wsprintfW(name, u"Event %d", i);
    Fill(&event, name, MakeTime(2024, 6, 1 + i, 8, 0), 60, 0, kRecordType);
    ASSERT_TRUE(m_list.Add(&event, FALSE)) << i << ": error " << m_list.TakeError();
  }
  ScheduleEvent extra;
  Fill(&extra, u"Extra", MakeTime(2024, 7, 1, 8, 0), 60, 0, kRecordType);
  // Makes growth fail as if memory had run out. A lambda without captures converts to the plain
  // function pointer that the hook takes.
  SetArrayReallocForTesting([](void*, size_t) -> void* { return nullptr; });
  const BOOL added = m_list.Add(&extra, FALSE);
  // The allocator is restored before anything is checked. The hook outlives this test, so a failed
  // assertion in between would leave later tests without memory, which is why the result waits in
  // added.
  SetArrayReallocForTesting(nullptr);
  EXPECT_FALSE(added);
  EXPECT_EQ(m_list.Count(), kArrayGrowStep);

  ASSERT_TRUE(ScheduleFile(&m_list).Write(u"\\My Documents\\kept.sch"));
  ScheduleEventList reread;
  // The reader refuses events of unregistered types, so the record type has to be known before
  // Read or the count would come out as 0.
  ASSERT_TRUE(reread.AddType(&RecordType()));
  ASSERT_TRUE(ScheduleFile(&reread).Read(u"\\My Documents\\kept.sch"));
  EXPECT_EQ(reread.Count(), kArrayGrowStep);
}

TEST_F(ListFixture, AddKeepsACopyAndEveryChangeIsMarked) {
  ScheduleEvent event;
  Fill(&event, u"Copy", MakeTime(2024, 5, 7, 8, 0), 60, 0, kRecordType);
  const BYTE params[] = {1, 2, 3};
  ASSERT_TRUE(event.SetParams(params, sizeof params));
  EXPECT_FALSE(m_list.IsChanged());
  ASSERT_TRUE(m_list.Add(&event, FALSE));
  EXPECT_TRUE(m_list.IsChanged());
  // Changes the caller's parameter buffer after the Add. Had the list kept the pointer, the stored
  // byte would now be 9 instead of 1.
  event.params[0] = 9;
  const ScheduleEvent* stored = nullptr;
  // The lookup ignores case: COPY finds Copy. The pointer leads into the list's own storage.
  ASSERT_TRUE(m_list.Find(u"COPY", &stored));
  EXPECT_EQ(stored->params[0], 1) << "the list's copy has its own parameters";
  EXPECT_NE(stored, &event);

  // Clears the mark that Add left, so that the next check can be satisfied only by Replace.
  m_list.ClearChanged();
  event.lengthSeconds = 120;
  // The event keeps its name and its time, so Replace has to leave the entry it overwrites out of
  // the name and collision checks.
  ASSERT_TRUE(m_list.Replace(u"copy", &event));
  EXPECT_TRUE(m_list.IsChanged());
  EXPECT_EQ(m_list.EventAt(0)->lengthSeconds, 120u);
  EXPECT_FALSE(m_list.Replace(u"Nothing", &event));
}

TEST_F(ListFixture, RemovingShiftsTheLaterEvents) {
  AddAll({{u"A", MakeTime(2024, 5, 7, 8, 0), 60, 0, kRecordType},
          {u"B", MakeTime(2024, 5, 7, 9, 0), 60, 0, kRecordType},
          {u"C", MakeTime(2024, 5, 7, 10, 0), 60, 0, kRecordType}});
  // AddAll has already marked the list as changed; without clearing that, the check after Remove
  // would prove nothing.
  m_list.ClearChanged();
  ASSERT_TRUE(m_list.Remove(u"b"));
  EXPECT_TRUE(m_list.IsChanged());
  ASSERT_EQ(m_list.Count(), 2);
  const WCHAR* name = nullptr;
  // C moves from index 2 to index 1, so an index held across a removal may name another event or
  // none.
  ASSERT_TRUE(m_list.GetName(1, &name));
  EXPECT_EQ(std::u16string(name), u"C");
  // An index equal to the count is already out of range.
  EXPECT_FALSE(m_list.GetName(2, &name));
  EXPECT_FALSE(m_list.Remove(u"B"));
}

TEST_F(ListFixture, TypesAreRegisteredOnce) {
  // SetUp registered this type, so a second registration is a duplicate and must not add an entry.
  EXPECT_FALSE(m_list.AddType(&RecordType()));
  EXPECT_FALSE(m_list.AddType(nullptr));
  // An id of 0 is not accepted for a type. The count of 2 below confirms that the three refusals
  // left the registry alone.
  EventActionType zero(0, u"Zero", nullptr, FALSE, FALSE, nullptr);
  EXPECT_FALSE(m_list.AddType(&zero));
  EXPECT_EQ(m_list.TypeCount(), 2);
  const EventActionType* type = nullptr;
  ASSERT_TRUE(m_list.GetType(1, &type));
  EXPECT_EQ(type->typeId, kPlayType);
  EXPECT_EQ(type->displayName, PlayType().displayName) << "the copy shares the texts";
  EXPECT_FALSE(m_list.GetType(2, &type));
}

TEST_F(ListFixture, TaskCarriesTheLengthAndAConfiguredAction) {
  FakeRecordAction configured;
  configured.quality = 5;
  wcscpy(configured.folder, u"\\Notes");
  DWORD size = 0;
  // Without a buffer GetParams only reports the bytes needed. The second call gets a buffer of
  // that size, with size telling it the room available.
  ASSERT_TRUE(configured.GetParams(nullptr, &size));
  std::vector<BYTE> params(size);
  ASSERT_TRUE(configured.GetParams(params.data(), &size));
  ScheduleEvent event;
  Fill(&event, u"Notes", MakeTime(2024, 5, 7, 8, 0), 2700, 0, kRecordType);
  ASSERT_TRUE(event.SetParams(params.data(), size));
  ASSERT_TRUE(m_list.Add(&event, FALSE));

  // Taken while configured is alive, so the baseline includes it and the difference counts just
  // the action made by CreateTask.
  const int liveBefore = FakeRecordAction::s_live;
  ScheduledTask* task = nullptr;
  ASSERT_TRUE(m_list.CreateTask(0, &task));
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->lengthSeconds, 2700u);
  ASSERT_NE(task->action, nullptr);
  // The type id is asserted before the cast, because static_cast does not check what the object
  // really is.
  ASSERT_EQ(task->action->TypeId(), kRecordType);
  auto* action = static_cast<FakeRecordAction*>(task->action);
  EXPECT_EQ(action->quality, 5u);
  EXPECT_EQ(std::u16string(action->folder), u"\\Notes");
  EXPECT_EQ(FakeRecordAction::s_live, liveBefore + 1);
  // Gives up the only reference, and the task takes its action with it. Neither task nor action
  // may be used after this line.
  task->Release();
  EXPECT_EQ(FakeRecordAction::s_live, liveBefore) << "releasing the task releases its action";
}

TEST_F(ListFixture, AFailedTaskHandsOutNothing) {
  ScheduleEvent bad;
  Fill(&bad, u"Bad", MakeTime(2024, 5, 7, 8, 0), 60, 0, kRecordType);
  // The length says 4 but one byte follows, so the action's reader fails. Add still accepts the
  // event: parameters are opaque to the list and are first interpreted when a task is created.
  const BYTE shortParams[] = {4, 0, 1};
  ASSERT_TRUE(bad.SetParams(shortParams, sizeof shortParams));
  ASSERT_TRUE(m_list.Add(&bad, FALSE));
  // Starts from a non-null value, so the null check below proves that CreateTask wrote the output
  // even though it failed.
  ScheduledTask* task = reinterpret_cast<ScheduledTask*>(1);
  const int liveBefore = FakeRecordAction::s_live;
  EXPECT_FALSE(m_list.CreateTask(0, &task)) << "parameters the action cannot take";
  EXPECT_EQ(task, nullptr);
  // The count must be back at its baseline: an action that was created before its parameters
  // failed has to be released again.
  EXPECT_EQ(FakeRecordAction::s_live, liveBefore);
  // The list holds one event, so index 1 is just past the end.
  EXPECT_FALSE(m_list.CreateTask(1, &task));
  EXPECT_EQ(task, nullptr);
  EXPECT_FALSE(m_list.CreateTask(0, nullptr));
}

// Covers both ends of the week, a time just before midnight and the leap day of 2000, a century
// year that does have one.
TEST(ScheduleEventListWeekdays, BitsRunFromMondayToSunday) {
  const struct {
    SYSTEMTIME date;
    BYTE bit;
  } rows[] = {{MakeTime(2024, 5, 6, 0, 0), kMonday},   {MakeTime(2024, 5, 7, 0, 0), kTuesday},
              {MakeTime(2024, 5, 11, 0, 0), kSaturday}, {MakeTime(2024, 5, 12, 23, 59), kSunday},
              {MakeTime(2000, 2, 29, 12, 0), kTuesday}};
  for (const auto& row : rows) {
    SYSTEMTIME date = row.date;
    // Day 3 is Wednesday, which is not the right answer for any row, so using this field instead
    // of the date would fail all of them.
    date.wDayOfWeek = 3;  // a stale day of the week is not trusted
    EXPECT_EQ(ScheduleEventList::WeekdayBit(date), row.bit) << row.date.wDay;
  }
}

}  // namespace
