/*
 * Checks the conversions between calendar fields and FILETIME, which counts steps of 100 ns since
 * the start of 1601 in two 32-bit halves. Small helpers join and split the halves, so that the
 * tests can compare single numbers. One table pins known dates in both directions and a list of
 * bad fields pins the refusals. The tests of local time run in a fixture that sets the zone for
 * the process and puts the old one back, so they do not depend on the machine's zone.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

unsigned long long Ticks(const FILETIME& time) {
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined. A high word of 2
  // and a low word of 0 give 0x200000000.
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTime(unsigned long long ticks) {
  // FILETIME holds its low word first, hence this order.
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                WORD milliseconds = 0) {
  // Zeroing also leaves wDayOfWeek at 0, whatever the date.
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = milliseconds;
  return time;
}

struct TimeCase {
  const char* name;
  SYSTEMTIME time;
  unsigned long long ticks;
  // Counted from Sunday as 0. Kept apart from time, whose own day of the week stays 0 as input and
  // must not affect the conversion.
  WORD dayOfWeek;
};

class FileTimeConversionTest : public testing::TestWithParam<TimeCase> {};

TEST_P(FileTimeConversionTest, RoundTripsWithDayOfWeek) {
  FILETIME fileTime;
  ASSERT_TRUE(SystemTimeToFileTime(&GetParam().time, &fileTime));
  EXPECT_EQ(Ticks(fileTime), GetParam().ticks);
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
  SYSTEMTIME expected = GetParam().time;
  expected.wDayOfWeek = GetParam().dayOfWeek;
  // SYSTEMTIME is eight WORDs without padding, so comparing the raw bytes compares all fields at
  // once.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&back), sizeof(back)),
            std::string(reinterpret_cast<const char*>(&expected), sizeof(expected)));
  EXPECT_EQ(back.wDayOfWeek, GetParam().dayOfWeek);
}

// From 1601 to 1970 there are 134774 days; times 86400 seconds and 10000000 ticks that makes
// 116444736000000000. A time of 999 ms adds 9990000 ticks, which is how the later rows end.
INSTANTIATE_TEST_SUITE_P(
    Time, FileTimeConversionTest,
    testing::Values(TimeCase{"Epoch1601", Time(1601, 1, 1), 0, 1},
                    TimeCase{"Epoch1970", Time(1970, 1, 1), 116444736000000000ull, 4},
                    TimeCase{"LeapDay", Time(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},
                    TimeCase{"LastMillisecondOfDay", Time(2026, 12, 17, 23, 59, 59, 999), 134420255999990000ull, 4},
                    TimeCase{"Year9999", Time(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ull, 5}),
    [](const testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

TEST(Time, FieldsOutOfRangeAreRefused) {
  // Each entry breaks a single limit: the year before the epoch, 29 February outside a leap year,
  // month 13, 31 April, day 0, then hour, minute, second and millisecond one too high, and the
  // year after the last accepted one.
  const SYSTEMTIME bad[] = {Time(1600, 12, 31), Time(2023, 2, 29), Time(2024, 13, 1), Time(2024, 4, 31),
                            Time(2024, 1, 0),   Time(2024, 1, 1, 24), Time(2024, 1, 1, 0, 60),
                            Time(2024, 1, 1, 0, 0, 60), Time(2024, 1, 1, 0, 0, 0, 1000), Time(30828, 1, 1)};
  for (const SYSTEMTIME& time : bad) {
    FILETIME fileTime;
    // Cleared so that the error checked below has to come from this round's call.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SYSTEMTIME last = Time(30827, 12, 31, 23, 59, 59, 999);
  FILETIME fileTime;
  EXPECT_TRUE(SystemTimeToFileTime(&last, &fileTime));
  // The lowest tick count with the top bit set, which would be negative as a signed number.
  FILETIME tooLate = FileTime(0x8000000000000000ull);
  SYSTEMTIME out;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &out));
}

TEST(Time, CompareFileTimeOrdersBothWords) {
  // The earlier time has the larger low word, so a comparison that looked at the low words first
  // would get the order wrong.
  FILETIME low = FileTime(0x00000001FFFFFFFFull);
  FILETIME high = FileTime(0x0000000200000000ull);
  EXPECT_EQ(CompareFileTime(&low, &high), -1);
  EXPECT_EQ(CompareFileTime(&high, &low), 1);
  EXPECT_EQ(CompareFileTime(&low, &low), 0);
}

// Central European time with its daylight saving rule, without tzdata.
class LocalZone : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    m_hadZone = old != nullptr;
    // The text is copied before setenv, which may invalidate the pointer that getenv returned.
    if (old)
      m_oldZone = old;
    // In this notation the sign is reversed: CET-1 is one hour ahead of UTC. Summer time runs from
    // the last Sunday in March at 02:00, the default hour, to the last Sunday in October at 03:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (m_hadZone)
      setenv("TZ", m_oldZone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells whether TZ has to be set again or removed, since a missing variable is not the same as
  // an empty one.
  bool m_hadZone = false;
  std::string m_oldZone;
};

struct ZoneCase {
  SYSTEMTIME utc;
  SYSTEMTIME local;
};

TEST_F(LocalZone, FileTimesShiftByTheOffsetOfTheirOwnDate) {
  // In 2024 the spring change comes on 31 March at 01:00 UTC, when local clocks jump from 02:00 to
  // 03:00. So 01:30 UTC is already 03:30.
  const ZoneCase cases[] = {
      {Time(2024, 1, 15, 12, 0), Time(2024, 1, 15, 13, 0)},       // winter
      {Time(2024, 7, 1, 12, 0), Time(2024, 7, 1, 14, 0)},         // summer
      {Time(2024, 12, 31, 23, 30), Time(2025, 1, 1, 0, 30)},      // across the year
      {Time(2024, 3, 31, 1, 30), Time(2024, 3, 31, 3, 30)},       // just after the spring change
  };
  for (const ZoneCase& row : cases) {
    FILETIME utc, local, back, expected;
    ASSERT_TRUE(SystemTimeToFileTime(&row.utc, &utc));
    ASSERT_TRUE(SystemTimeToFileTime(&row.local, &expected));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Ticks(local), Ticks(expected)) << row.utc.wMonth << "/" << row.utc.wDay;
    // The way back is unambiguous for these rows: none lies in the autumn hour that the local
    // clock shows twice.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), Ticks(utc)) << row.utc.wMonth << "/" << row.utc.wDay;
  }
}

TEST_F(LocalZone, LocalClockIsSystemClockPlusTheZoneOffset) {
  SYSTEMTIME system, local;
  GetSystemTime(&system);
  GetLocalTime(&local);
  FILETIME systemFile, localFile, expectedLocal;
  ASSERT_TRUE(SystemTimeToFileTime(&system, &systemFile));
  ASSERT_TRUE(SystemTimeToFileTime(&local, &localFile));
  ASSERT_TRUE(FileTimeToLocalFileTime(&systemFile, &expectedLocal));
  // The two reads are a moment apart; the offset is whole hours.
  long long difference = static_cast<long long>(Ticks(localFile) - Ticks(expectedLocal));
  // The limit is 60 seconds in ticks, 600000000. An offset wrong by one hour would be off by
  // 36000000000, so a slow machine passes and a wrong zone does not.
  EXPECT_LT(difference < 0 ? -difference : difference, 60LL * 10000000);
  EXPECT_GE(system.wYear, 2024);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // systemFile was read earlier and is cut to whole milliseconds, so the later reading cannot be
  // smaller unless the clock is set back.
  EXPECT_GE(CompareFileTime(&now, &systemFile), 0);
}

}  // namespace
