// The device clock: what GetLocalTime and GetSystemTime read once the
// device has a clock setting of its own, in this process and in another.

#include "support/DeviceTime.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/deviceclock.h>
#include <windows.h>

#include <string>

namespace {

// Ticks are the 100-nanosecond units of FILETIME, ten million to a second.
constexpr long long kTicksPerSecond = 10000000;
constexpr long long kTicksPerMinute = 60 * kTicksPerSecond;

using testing_support::MakeTime;
using testing_support::TicksOf;

// SYSTEMTIME holds whole milliseconds, so anything finer is lost before the conversion to ticks.
long long LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return TicksOf(now);
}

long long SystemNow() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return TicksOf(now);
}

// A frozen clock in a zone two hours east of UTC.
class DeviceClock : public testing::Test {
 protected:
  // Factor 0 stops the clock, which lets the tests compare times exactly. The local time is set
  // last because a zone change keeps the system time and moves the local one: 09:00 set before the
  // zone would not stay 09:00.
  void SetUp() override {
    ASSERT_TRUE(device::SetDeviceZone(false, 120));
    ASSERT_TRUE(device::SetClockFactor(0));
    ASSERT_TRUE(device::SetDeviceLocalTime(TicksOf(MakeTime(2024, 5, 6, 9, 0))));
  }
};

TEST_F(DeviceClock, LocalAndSystemTimeFollowTheSetting) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_EQ(TicksOf(local), TicksOf(MakeTime(2024, 5, 6, 9, 0)));
  EXPECT_EQ(local.wDayOfWeek, 1) << "a Monday";
  EXPECT_EQ(SystemNow(), TicksOf(MakeTime(2024, 5, 6, 7, 0)));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  EXPECT_EQ(static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime),
            TicksOf(MakeTime(2024, 5, 6, 7, 0)));

  FILETIME utc, shifted;
  utc.dwLowDateTime = now.dwLowDateTime;
  utc.dwHighDateTime = now.dwHighDateTime;
  // Goes from UTC to local by the zone's 120 minutes, 07:00 to 09:00, and so must meet what
  // GetLocalTime read.
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &shifted));
  EXPECT_EQ((static_cast<long long>(shifted.dwHighDateTime) << 32 | shifted.dwLowDateTime), TicksOf(local))
      << "file times shift by the device's zone too";
}

TEST_F(DeviceClock, AdvanceAndZoneKeepTheRest) {
  // Ninety minutes take 09:00 local to 10:30, which is 08:30 UTC. The zone five hours west then
  // leaves 08:30 UTC alone and puts local time at 03:30.
  ASSERT_TRUE(device::AdvanceDeviceTime(90 * kTicksPerMinute));
  EXPECT_EQ(LocalNow(), TicksOf(MakeTime(2024, 5, 6, 10, 30)));
  ASSERT_TRUE(device::SetDeviceZone(false, -300));
  EXPECT_EQ(LocalNow(), TicksOf(MakeTime(2024, 5, 6, 3, 30)));
  EXPECT_EQ(SystemNow(), TicksOf(MakeTime(2024, 5, 6, 8, 30)));
}

TEST_F(DeviceClock, FactorRunsTheClockFaster) {
  device::ClockSetting setting = device::CurrentClockSetting();
  // A minute of host time ago the device read 09:00; at 60 times the speed
  // it now reads an hour later.
  setting.hostBase = device::HostNowTicks() - kTicksPerMinute;
  // The device base is in UTC: 07:00 is 09:00 in the fixture's zone. One host minute times 60 adds
  // an hour, giving 08:00 UTC and 10:00 local.
  setting.deviceBase = TicksOf(MakeTime(2024, 5, 6, 7, 0));
  setting.factor = 60;
  ASSERT_TRUE(device::SaveClockSetting(setting));
  long long late = LocalNow() - TicksOf(MakeTime(2024, 5, 6, 10, 0));
  EXPECT_GE(late, 0);
  EXPECT_LT(late, 60 * kTicksPerSecond) << "within a host second of the expected time";
}

TEST_F(DeviceClock, ADamagedSettingLeavesTheHostClock) {
  // The text cannot be read as a setting, so the fixture's frozen 2024 time must give way to the
  // host's. The comparison allows five seconds because the two clocks are read one after the
  // other.
  ASSERT_TRUE(testing_support::WriteHostFile(device::ClockPath(), "factor fast\n"));
  long long host = device::HostNowTicks();
  long long difference = SystemNow() - host;
  EXPECT_LT(difference < 0 ? -difference : difference, 5 * kTicksPerSecond);
  ASSERT_TRUE(device::ResetClock());
  difference = SystemNow() - device::HostNowTicks();
  EXPECT_LT(difference < 0 ? -difference : difference, 5 * kTicksPerSecond);
}

// Exact times still hold after several tool runs because the fixture's factor 0 stays in force
// through set, advance and zone. Each change must show in this process without a restart.
TEST_F(DeviceClock, TheToolSetsTheClockThatProgramsRead) {
  testing_support::ToolRun set = testing_support::RunDeviceTool({"clock", "set", "2031-01-02 03:04:05"});
  ASSERT_EQ(set.exitCode, 0);
  EXPECT_NE(set.output.find("local  2031-01-02 03:04:05"), std::string::npos) << set.output;
  EXPECT_EQ(LocalNow(), TicksOf(MakeTime(2031, 1, 2, 3, 4, 5)));
  ASSERT_EQ(testing_support::RunDeviceTool({"clock", "advance", "2h"}).exitCode, 0);
  EXPECT_EQ(LocalNow(), TicksOf(MakeTime(2031, 1, 2, 5, 4, 5)));
  ASSERT_EQ(testing_support::RunDeviceTool({"clock", "zone", "-01:30"}).exitCode, 0);
  // Local 05:04:05 at two hours east is 03:04:05 UTC. The new zone keeps that and takes an hour
  // and a half off for local time, 01:34:05.
  EXPECT_EQ(SystemNow(), TicksOf(MakeTime(2031, 1, 2, 3, 4, 5)));
  EXPECT_EQ(LocalNow(), TicksOf(MakeTime(2031, 1, 2, 1, 34, 5)));
  // A month past 12, a word and a stray character after a valid time must each be refused with
  // exit code 2.
  for (const char* bad : {"2031-13-01 00:00", "tomorrow", "2031-01-02 03:04:05x"})
    EXPECT_EQ(testing_support::RunDeviceTool({"clock", "set", bad}).exitCode, 2) << bad;
  EXPECT_EQ(testing_support::RunDeviceTool({"clock", "zone", "+25:00"}).exitCode, 2);
}

}  // namespace
