// The notification service end to end: at the device clock's time it starts
// the named program (the echo helper, which writes its command line into the
// registry) with the trigger's arguments as its whole command line, wakes a
// sleeping device and removes what it fired.

#include "notify/NotificationStore.h"
#include "platform/module/StagedHelper.h"
#include "support/DeviceTime.h"
#include "support/DeviceTool.h"

#include <gtest/gtest.h>
#include <notify.h>
#include <vocel/deviceclock.h>
#include <vocel/devicepower.h>
#include <vocel/notifyservice.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

const char16_t kEchoPath[] = u"\\Program Files\\Vocel\\cmdecho.exe";
// Far longer than a fire takes on any machine; the test fails, not hangs.
constexpr DWORD kFiresWithinMs = 30000;

long long Ticks(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  return testing_support::TicksOf(testing_support::MakeTime(year, month, day, hour, minute, second));
}

// The command line the echo helper recorded, or empty when it has not run.
std::u16string EchoedCommandLine() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Child", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::u16string();
  std::vector<WCHAR> text(CE_NOTIFICATION_MAX_ARGUMENTS + 2, 0);
  DWORD size = static_cast<DWORD>((text.size() - 1) * sizeof(WCHAR));
  LONG error = RegQueryValueExW(key, u"CommandLine", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(key);
  return error == ERROR_SUCCESS ? std::u16string(text.data()) : std::u16string();
}

// Another process does the work, and nothing signals this one: look until
// it shows or the limit passes.
std::u16string WaitForEcho() {
  for (DWORD waited = 0; waited < kFiresWithinMs; waited += 10) {
    std::u16string line = EchoedCommandLine();
    if (!line.empty())
      return line;
    Sleep(10);
  }
  return u"<the helper did not run>";
}

DWORD StoredCount() {
  DWORD count = 0;
  CeGetUserNotificationHandles(nullptr, 0, &count);
  return count;
}

HANDLE SetEchoAt(long long localTicks, const WCHAR* arguments) {
  CE_NOTIFICATION_TRIGGER trigger =
      testing_support::TimeTrigger(kEchoPath, arguments, testing_support::TimeOfTicks(localTicks));
  return CeSetUserNotificationEx(nullptr, &trigger, nullptr);
}

class NotificationService : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_tests::StageHelper("cmdecho", "\\Program Files\\Vocel", "cmdecho.exe"));
    ASSERT_TRUE(device::SetDeviceZone(false, 60));
  }
};

TEST_F(NotificationService, StartsTheProgramTwoSecondsLaterAndWakesTheDevice) {
  ASSERT_TRUE(device::SetDeviceLocalTime(Ticks(2030, 1, 7, 7, 59, 58)));
  ASSERT_TRUE(device::SetPowerState(device::PowerState::Suspended));
  const std::u16string arguments = u"Morning \"news\" ; $(touch /tmp/vocel-x) `id` |  two  blanks";
  ASSERT_NE(SetEchoAt(Ticks(2030, 1, 7, 8, 0, 0), arguments.c_str()), nullptr) << "error " << GetLastError();

  EXPECT_EQ(WaitForEcho(), arguments) << "the arguments are the whole command line, never a shell's";
  EXPECT_EQ(device::CurrentPowerState(), device::PowerState::On);
  EXPECT_EQ(StoredCount(), 0u) << "a fired notification is gone";
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2030) << "fired by the device clock";
}

TEST_F(NotificationService, TheLongestArgumentsArriveWhole) {
  ASSERT_TRUE(device::SetClockFactor(0));
  ASSERT_TRUE(device::SetDeviceLocalTime(Ticks(2030, 1, 7, 9, 0, 0)));
  std::u16string arguments;
  while (arguments.size() < CE_NOTIFICATION_MAX_ARGUMENTS)
    arguments += u"\u65e5 \"a b\" ";
  arguments.resize(CE_NOTIFICATION_MAX_ARGUMENTS);
  ASSERT_NE(SetEchoAt(Ticks(2030, 1, 7, 9, 0, 0), arguments.c_str()), nullptr) << "due at once";
  EXPECT_EQ(WaitForEcho(), arguments);
}

TEST_F(NotificationService, FiresWhenTheToolAdvancesAStoppedClock) {
  ASSERT_TRUE(device::SetClockFactor(0));
  ASSERT_TRUE(device::SetDeviceLocalTime(Ticks(2030, 1, 7, 6, 0, 0)));
  ASSERT_NE(SetEchoAt(Ticks(2030, 1, 7, 8, 0, 0), u"Later"), nullptr);
  ASSERT_NE(SetEchoAt(Ticks(2030, 1, 8, 8, 0, 0), u"Tomorrow"), nullptr);
  EXPECT_EQ(StoredCount(), 2u);

  ASSERT_EQ(testing_support::RunDeviceTool({"clock", "advance", "2h"}).exitCode, 0);
  EXPECT_EQ(WaitForEcho(), u"Later");
  EXPECT_EQ(StoredCount(), 1u) << "tomorrow's stays";
}

TEST_F(NotificationService, TheBootEntryFiresWhatFellDueWhileNoServiceRan) {
  ASSERT_TRUE(device::SetClockFactor(0));
  ASSERT_TRUE(device::SetDeviceLocalTime(Ticks(2030, 1, 7, 9, 0, 0)));
  // Stored as by a program before the host went down, with no service.
  platform::StoredNotification missed;
  missed.type = CNT_TIME;
  missed.application = kEchoPath;
  missed.arguments = u"Missed";
  missed.start = Ticks(2030, 1, 7, 8, 0, 0);
  platform::NotificationId id;
  ASSERT_EQ(platform::NotificationStore::Instance().Add(missed, &id), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(device::NotificationServiceRunning());

  ASSERT_TRUE(device::StartNotificationService());
  EXPECT_EQ(WaitForEcho(), u"Missed");
  EXPECT_TRUE(device::StartNotificationService()) << "a second start finds the running service";
}

}  // namespace
