// User notifications: what is set reads back exactly, through handles that
// every process of the device shares, and outlives the connection that set
// it; bad triggers are refused without touching the store.

#include "notify/NotificationStore.h"
#include "support/ChildProgram.h"
#include "support/DeviceTime.h"
#include "support/DeviceTool.h"

#include <gtest/gtest.h>
#include <notify.h>
#include <vocel/device.h>
#include <vocel/deviceclock.h>
#include <vocel/notifyservice.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::MakeTime;
using testing_support::TimeTrigger;

// Reads a notification back through the two-call convention.
std::vector<BYTE> ReadBack(HANDLE handle) {
  // The first call offers no room and must fail, yet it still writes the needed size, which then
  // sizes the vector.
  DWORD needed = 0;
  EXPECT_FALSE(CeGetUserNotification(handle, 0, &needed, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  DWORD again = 0;
  // A buffer one byte short must fail and report the same size again, which shows that the size is
  // exact and not a generous estimate.
  EXPECT_FALSE(CeGetUserNotification(handle, needed - 1, &again, buffer.data())) << "one byte short";
  EXPECT_EQ(again, needed);
  EXPECT_TRUE(CeGetUserNotification(handle, needed, &again, buffer.data()));
  // The header's pointers lead into this vector's memory. Returning the vector keeps that memory
  // where it is, so they stay valid, but only as long as the caller keeps the vector.
  return buffer;
}

// Asks for the count, then fetches that many handles. The count call may succeed or fail with
// ERROR_INSUFFICIENT_BUFFER: no room is enough for an empty store and too little for a filled one.
// Another error is reported as a failure.
std::vector<HANDLE> Handles() {
  DWORD count = 0;
  if (!CeGetUserNotificationHandles(nullptr, 0, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    ADD_FAILURE() << "handle count: error " << GetLastError();
  std::vector<HANDLE> handles(count);
  // With an empty store this passes a count of 0 and possibly a null pointer, and the call must
  // still succeed.
  EXPECT_TRUE(CeGetUserNotificationHandles(handles.data(), count, &count));
  return handles;
}

// The device clock stands still on a Monday morning in UTC, far from any
// notification these tests set.
class Notifications : public testing::Test {
 protected:
  void SetUp() override {
    // The start times used here lie in 2030 or later, more than five years ahead of this stopped
    // clock, so nothing comes due and vanishes while a test is looking at it.
    ASSERT_TRUE(testing_support::StopDeviceClockAt(MakeTime(2024, 5, 6, 9, 0)));
  }
};

// One row of the argument test. The name becomes part of the test's name, so it must be unique
// among the rows and hold only letters, digits or underscores.
struct ArgumentCase {
  const char* name;
  std::u16string arguments;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// messages instead of the bytes of the struct.
void PrintTo(const ArgumentCase& row, std::ostream* out) {
  *out << row.name;
}

// Joins the stopped clock of the fixture with a row. WithParamInterface is used because
// TestWithParam would bring in testing::Test a second time.
class NotificationArguments : public Notifications, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(NotificationArguments, ReadBackExactly) {
  const SYSTEMTIME start = MakeTime(2030, 1, 7, 8, 0);
  CE_NOTIFICATION_TRIGGER trigger =
      TimeTrigger(u"\\Program Files\\Vocel\\Vocel.exe", GetParam().arguments.c_str(), start);
  HANDLE handle = CeSetUserNotificationEx(nullptr, &trigger, nullptr);
  ASSERT_NE(handle, nullptr) << "error " << GetLastError();

  std::vector<BYTE> buffer = ReadBack(handle);
  // The header lies at the very start of the buffer; the trigger, the user part and the texts are
  // reached through pointers from it.
  auto* header = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.data());
  EXPECT_EQ(header->hNotification, handle);
  ASSERT_NE(header->pcent, nullptr);
  ASSERT_NE(header->pceun, nullptr);
  const CE_NOTIFICATION_TRIGGER& back = *header->pcent;
  EXPECT_EQ(back.dwSize, sizeof(CE_NOTIFICATION_TRIGGER));
  EXPECT_EQ(back.dwType, static_cast<DWORD>(CNT_TIME));
  EXPECT_EQ(std::u16string(back.lpszApplication), u"\\Program Files\\Vocel\\Vocel.exe");
  EXPECT_EQ(std::u16string(back.lpszArguments), GetParam().arguments);
  EXPECT_EQ(back.stStartTime.wYear, 2030);
  EXPECT_EQ(back.stStartTime.wHour, 8);
  // SYSTEMTIME counts the days of the week from Sunday as 0, so 7 January 2030 must give 1.
  EXPECT_EQ(back.stStartTime.wDayOfWeek, 1) << "a Monday";
  EXPECT_EQ(back.stEndTime.wYear, 0) << "no end";
  // The set passed null for the user part. Reading back still gives a structure, with no action
  // flags and a null title, so readers need no null check on pceun in this case.
  EXPECT_EQ(header->pceun->ActionFlags, 0u);
  EXPECT_EQ(header->pceun->pwszDialogTitle, nullptr);
  // The texts must start inside the returned buffer, not in the store's memory or the caller's
  // trigger, so that the result stands on its own.
  for (const void* text :
       {static_cast<const void*>(back.lpszApplication), static_cast<const void*>(back.lpszArguments)})
    EXPECT_TRUE(text >= buffer.data() && text < buffer.data() + buffer.size()) << "texts lie in the buffer";
}

// Empty must come back as an empty string, not null, because the test builds a string from the
// pointer. U+1F600 takes two UTF-16 units. Longest has exactly CE_NOTIFICATION_MAX_ARGUMENTS
// characters and must be accepted; kTooLong below has one more and must be refused, so the limit
// is checked from both sides.
INSTANTIATE_TEST_SUITE_P(Texts, NotificationArguments,
                         testing::Values(ArgumentCase{"EventName", u"Morning news"}, ArgumentCase{"Empty", u""},
                                         ArgumentCase{"ShellCharacters", u"\"a b\" ; $(touch x) `id` | > < & *"},
                                         ArgumentCase{"NonAscii", u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600"},
                                         ArgumentCase{"Longest", std::u16string(CE_NOTIFICATION_MAX_ARGUMENTS, u'x')}),
                         [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST_F(Notifications, HandlesListReplaceAndClear) {
  CE_NOTIFICATION_TRIGGER first = TimeTrigger(u"\\A.exe", u"one", MakeTime(2030, 1, 1, 8, 0));
  CE_NOTIFICATION_TRIGGER second = TimeTrigger(u"\\B.exe", u"two", MakeTime(2030, 1, 2, 8, 0));
  HANDLE a = CeSetUserNotificationEx(nullptr, &first, nullptr);
  HANDLE b = CeSetUserNotificationEx(nullptr, &second, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Comparing vectors checks the order too: the handle set first is listed first.
  EXPECT_EQ(Handles(), (std::vector<HANDLE>{a, b}));

  DWORD count = 0;
  HANDLE one[1];
  // Two are stored and there is room for one: the call fails but still reports the total of 2, so
  // a caller can size its next try.
  EXPECT_FALSE(CeGetUserNotificationHandles(one, 1, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 2u);

  CE_NOTIFICATION_TRIGGER changed = TimeTrigger(u"\\A.exe", u"changed", MakeTime(2031, 1, 1, 8, 0));
  EXPECT_EQ(CeSetUserNotificationEx(a, &changed, nullptr), a) << "replacing keeps the handle";
  std::vector<BYTE> buffer = ReadBack(a);
  EXPECT_EQ(std::u16string(reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.data())->pcent->lpszArguments),
            u"changed");

  // From here on the handle is stale. Clearing, replacing and reading it must each answer
  // ERROR_INVALID_HANDLE.
  EXPECT_TRUE(CeClearUserNotification(a));
  EXPECT_FALSE(CeClearUserNotification(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The same trigger was accepted a moment ago, so only the handle can be the reason for this
  // refusal.
  EXPECT_EQ(CeSetUserNotificationEx(a, &changed, nullptr), nullptr) << "a cleared handle cannot be replaced";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DWORD needed;
  EXPECT_FALSE(CeGetUserNotification(a, 0, &needed, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The refused replacement must not have been stored as a new entry: just the second notification
  // is left.
  EXPECT_EQ(Handles(), (std::vector<HANDLE>{b}));

  CE_NOTIFICATION_TRIGGER third = TimeTrigger(u"\\C.exe", u"three", MakeTime(2030, 1, 3, 8, 0));
  HANDLE c = CeSetUserNotificationEx(nullptr, &third, nullptr);
  // If the value came back, a program still holding the cleared handle would change or clear a
  // notification that is not its own.
  EXPECT_NE(c, a) << "handles are never reused";
}

TEST_F(Notifications, UserPartReadsBack) {
  CE_NOTIFICATION_TRIGGER trigger = TimeTrigger(u"\\A.exe", u"x", MakeTime(2030, 1, 1, 8, 0));
  trigger.stEndTime = MakeTime(2030, 1, 1, 9, 0);
  // Zeroed first, so pwszSound stays null. With the dialog text set to an empty string, one
  // structure holds both an absent and an empty text, and reading back must keep them apart.
  CE_USER_NOTIFICATION user = {};
  user.ActionFlags = PUN_DIALOG | PUN_SOUND;
  user.pwszDialogTitle = const_cast<WCHAR*>(u"Title");
  user.pwszDialogText = const_cast<WCHAR*>(u"");
  user.nMaxSound = 260;
  HANDLE handle = CeSetUserNotificationEx(nullptr, &trigger, &user);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> buffer = ReadBack(handle);
  const CE_NOTIFICATION_INFO_HEADER& header = *reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer.data());
  EXPECT_EQ(header.pcent->stEndTime.wHour, 9);
  EXPECT_EQ(header.pceun->ActionFlags, static_cast<DWORD>(PUN_DIALOG | PUN_SOUND));
  EXPECT_EQ(std::u16string(header.pceun->pwszDialogTitle), u"Title");
  ASSERT_NE(header.pceun->pwszDialogText, nullptr) << "an empty text is not an absent one";
  EXPECT_EQ(header.pceun->pwszDialogText[0], 0);
  EXPECT_EQ(header.pceun->pwszSound, nullptr);
  EXPECT_EQ(header.pceun->nMaxSound, 260u);
}

// One way to spoil a good trigger and the error expected for it. A plain function pointer can hold
// only lambdas that capture nothing, so the long texts they use live at namespace scope.
struct BadTrigger {
  const char* name;
  void (*spoil)(CE_NOTIFICATION_TRIGGER* trigger);
  DWORD error;
};

void PrintTo(const BadTrigger& row, std::ostream* out) {
  *out << row.name;
}

const std::u16string kTooLong(CE_NOTIFICATION_MAX_ARGUMENTS + 1, u'x');
// MAX_PATH characters without the terminating zero: with 260 of them the path needs 261 units, one
// more than the limit.
const std::u16string kPathTooLong(MAX_PATH, u'x');

class BadTriggers : public Notifications, public testing::WithParamInterface<BadTrigger> {};

TEST_P(BadTriggers, AreRefusedAndStoreNothing) {
  CE_NOTIFICATION_TRIGGER trigger = TimeTrigger(u"\\A.exe", u"x", MakeTime(2030, 1, 1, 8, 0));
  // The trigger is good until this call changes one field, so the refusal can be traced to that
  // field.
  GetParam().spoil(&trigger);
  EXPECT_EQ(CeSetUserNotificationEx(nullptr, &trigger, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().error);
  // Relies on the store being empty when the test starts; one entry left over would fail it.
  EXPECT_TRUE(Handles().empty());
}

// EventTrigger alone expects ERROR_NOT_SUPPORTED; the other rows expect ERROR_INVALID_PARAMETER.
// EndOutOfRange sets nothing but the hour of the end time, so a partly filled end must be refused
// and not be taken for no end.
INSTANTIATE_TEST_SUITE_P(
    Triggers, BadTriggers,
    testing::Values(
        BadTrigger{"WrongSize", [](CE_NOTIFICATION_TRIGGER* t) { t->dwSize = 52; }, ERROR_INVALID_PARAMETER},
        BadTrigger{"EventTrigger", [](CE_NOTIFICATION_TRIGGER* t) { t->dwType = CNT_EVENT; }, ERROR_NOT_SUPPORTED},
        BadTrigger{"NoApplication", [](CE_NOTIFICATION_TRIGGER* t) { t->lpszApplication = nullptr; },
                   ERROR_INVALID_PARAMETER},
        BadTrigger{"EmptyApplication", [](CE_NOTIFICATION_TRIGGER* t) { t->lpszApplication = const_cast<WCHAR*>(u""); },
                   ERROR_INVALID_PARAMETER},
        BadTrigger{"ApplicationTooLong",
                   [](CE_NOTIFICATION_TRIGGER* t) { t->lpszApplication = const_cast<WCHAR*>(kPathTooLong.c_str()); },
                   ERROR_INVALID_PARAMETER},
        BadTrigger{"ArgumentsTooLong",
                   [](CE_NOTIFICATION_TRIGGER* t) { t->lpszArguments = const_cast<WCHAR*>(kTooLong.c_str()); },
                   ERROR_INVALID_PARAMETER},
        BadTrigger{"StartOutOfRange", [](CE_NOTIFICATION_TRIGGER* t) { t->stStartTime.wMonth = 13; },
                   ERROR_INVALID_PARAMETER},
        BadTrigger{"EndOutOfRange", [](CE_NOTIFICATION_TRIGGER* t) { t->stEndTime.wHour = 1; },
                   ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<BadTrigger>& info) { return std::string(info.param.name); });

TEST_F(Notifications, NullArgumentsAreRefused) {
  EXPECT_EQ(CeSetUserNotificationEx(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CeGetUserNotificationHandles(nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null handle counts as an unknown handle, not as a bad parameter, so the error differs from
  // the two above.
  EXPECT_FALSE(CeClearUserNotification(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Notifications, OutliveTheConnectionAndShowInTheTool) {
  CE_NOTIFICATION_TRIGGER trigger =
      TimeTrigger(u"\\Program Files\\Vocel\\Vocel.exe", u"Night\tshift", MakeTime(2030, 1, 7, 23, 30));
  HANDLE handle = CeSetUserNotificationEx(nullptr, &trigger, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(device::NotificationServiceRunning()) << "the first notification started the service";
  platform::NotificationStore::Instance().Close();  // as after a restart of the program
  // The store was closed just before, so this list has to come from what was kept, and the handle
  // must have the same value as before.
  EXPECT_EQ(Handles(), (std::vector<HANDLE>{handle}));

  testing_support::ToolRun list = testing_support::RunDeviceTool({"notify", "list"});
  ASSERT_EQ(list.exitCode, 0);
  // The fields are parted by tabs and the line ends in a newline. The tab inside the arguments is
  // written as the four characters \x09, so it cannot be mistaken for a separator. The handle is
  // printed as a decimal number, the same form that the clear command takes.
  EXPECT_EQ(list.output, std::to_string(reinterpret_cast<uintptr_t>(handle)) +
                             "\t2030-01-07 23:30:00\t\\Program Files\\Vocel\\Vocel.exe\tNight\\x09shift\n");
  ASSERT_EQ(
      testing_support::RunDeviceTool({"notify", "clear", std::to_string(reinterpret_cast<uintptr_t>(handle))}).exitCode,
      0);
  // The tool cleared it in another process, and this process must see that without reopening
  // anything itself.
  EXPECT_TRUE(Handles().empty());
}

// Programs that set the first notifications of a new device together each
// make the store's file: every one of them gets through, though switching
// a new file to WAL answers "busy" at once, without waiting, while another
// process looks at it.
TEST_F(Notifications, ProgramsMakingTheStoreTogetherAllGetThrough) {
  // The clash depends on timing and one round may miss it, so it is tried again and again: 20
  // rounds of 6 programs make 120 starts, and a single refusal fails the test.
  constexpr int kRounds = 20;
  constexpr int kPrograms = 6;
  EXPECT_EQ(testing_support::FailuresStartedTogether(testing_support::HelperProgram("devicepeer"),
                                                     {"notify-set", "\\Windows\\none.exe"}, device::Root(),
                                                     kRounds, kPrograms),
            0)
      << "programs refused in " << kRounds << " rounds of " << kPrograms;
}

}  // namespace
