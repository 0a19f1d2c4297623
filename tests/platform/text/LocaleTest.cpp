// The device locale: its values, date and time pictures, the locale's own
// formats, the choice of locale by the device setting, and buffers that are
// too small or times that are not.

#include "support/DeviceTime.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Tuesday, 5 March 2024, 14:07:09.
SYSTEMTIME Afternoon() {
  return testing_support::MakeTime(2024, 3, 5, 14, 7, 9);
}

// Formats through the user default locale and turns a zero return into "<failed>", so a test can
// compare every outcome as text. A null picture asks for the locale's own format, which the flags
// then choose. The time is taken by value, so callers may alter their copy between calls.
std::u16string Date(const WCHAR* picture, DWORD flags = 0, SYSTEMTIME time = Afternoon()) {
  WCHAR text[80] = {};
  const int length = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &time, picture, text, 80);
  if (length == 0)
    return u"<failed>";
  // The returned length is one more than the text's: "24" must come back as 3. The text was
  // cleared first, so it reads as terminated whatever the call wrote short of the full buffer.
  EXPECT_EQ(static_cast<size_t>(length), std::u16string(text).size() + 1) << "the length counts the terminator";
  return text;
}

// Works as Date does, but looks only for a zero return and leaves the length unchecked.
std::u16string Time(const WCHAR* picture, DWORD flags = 0, SYSTEMTIME time = Afternoon()) {
  WCHAR text[40] = {};
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, picture, text, 40) == 0)
    return u"<failed>";
  return text;
}

// Numeric settings come back as text too, which is why the tests compare with strings such as
// u"6".
std::u16string Info(DWORD type) {
  WCHAR text[80] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 80) == 0)
    return u"<failed>";
  return text;
}

struct PictureCase {
  const char* name;
  bool isDate;
  // Null selects the locale's own format, which the flags may then trim.
  const char16_t* picture;
  DWORD flags;
  const char16_t* expected;
};

class LocalePictures : public testing::TestWithParam<PictureCase> {};

TEST_P(LocalePictures, FormatTheTime) {
  const PictureCase& c = GetParam();
  EXPECT_EQ(c.isDate ? Date(c.picture, c.flags) : Time(c.picture, c.flags), c.expected);
}

// Each row formats the same afternoon. In QuotedText, single quotes hold literal words and a
// doubled quote prints one quote, so ''yy'' gives '24'. Forced24Hours changes the hour but keeps
// the marker, giving 14:07:09 PM.
const PictureCase kPictureCases[] = {
    {"ShortDate", true, nullptr, DATE_SHORTDATE, u"3/5/2024"},
    {"LongDate", true, nullptr, DATE_LONGDATE, u"Tuesday, March 05, 2024"},
    {"DayAndMonthNames", true, u"ddd d MMM yy", 0, u"Tue 5 Mar 24"},
    {"PaddedNumbers", true, u"dd.MM.yyyy", 0, u"05.03.2024"},
    {"QuotedText", true, u"'day' d 'of' MMMM, ''yy''", 0, u"day 5 of March, '24'"},
    {"OneDigitYear", true, u"y", 0, u"24"},
    {"LocaleTime", false, nullptr, 0, u"2:07:09 PM"},
    {"NoSeconds", false, nullptr, TIME_NOSECONDS, u"2:07 PM"},
    {"NoMarker", false, nullptr, TIME_NOTIMEMARKER, u"2:07:09"},
    {"Forced24Hours", false, nullptr, TIME_FORCE24HOURFORMAT, u"14:07:09 PM"},
    {"HoursAndMinutesPicture", false, u"H:mm", 0, u"14:07"},
    {"TwelveHourPadded", false, u"hh:mm tt", 0, u"02:07 PM"},
    {"OneLetterMarker", false, u"h t", 0, u"2 P"},
    {"NoMinutesOrSeconds", false, u"h:mm:ss tt", TIME_NOMINUTESORSECONDS, u"2 PM"},
};
INSTANTIATE_TEST_SUITE_P(Cases, LocalePictures, testing::ValuesIn(kPictureCases),
                         [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST(Locale, EnglishIsTheDefaultWithSundayFirst) {
  EXPECT_EQ(GetUserDefaultLCID(), LCID(0x0409));
  // Weekdays are counted from Monday as 0, so 6 is Sunday; the day names below are numbered from
  // Monday as 1, so name 7 is Sun.
  EXPECT_EQ(Info(LOCALE_IFIRSTDAYOFWEEK), u"6");
  EXPECT_EQ(Info(LOCALE_SDAYNAME1), u"Monday");
  EXPECT_EQ(Info(LOCALE_SABBREVDAYNAME7), u"Sun");
  EXPECT_EQ(Info(LOCALE_SMONTHNAME12), u"December");
  EXPECT_EQ(Info(LOCALE_STIMEFORMAT), u"h:mm:ss tt");
  EXPECT_EQ(Info(0x7777), u"<failed>");
  // The last error must be read before another call can replace it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  // Any locale id answers with the device's.
  WCHAR name[16] = {};
  EXPECT_GT(GetLocaleInfoW(0x0407, LOCALE_SDAYNAME1, name, 16), 0);
  EXPECT_EQ(std::u16string(name), u"Monday");
}

TEST(Locale, TheDeviceSettingChoosesAnotherLocale) {
  HKEY key = nullptr;
  DWORD made = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"nls", 0, nullptr, 0, 0, nullptr, &key, &made), ERROR_SUCCESS);
  const DWORD german = 0x0407;
  RegSetValueExW(key, u"DefaultLCID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&german), sizeof german);
  RegCloseKey(key);
  // The setting is read after the key has been written and closed, and every later call in this
  // test must follow it.
  EXPECT_EQ(GetUserDefaultLCID(), LCID(0x0407));
  EXPECT_EQ(Info(LOCALE_IFIRSTDAYOFWEEK), u"0");
  EXPECT_EQ(Date(nullptr, DATE_SHORTDATE), u"05.03.2024");
  EXPECT_EQ(Date(u"MMMM"), u"M\u00e4rz");
  EXPECT_EQ(Time(nullptr, TIME_NOSECONDS), u"14:07");
}

TEST(Locale, SmallBuffersAndImpossibleTimesFail) {
  // A null buffer of size 0 asks only for the size. Month names are consecutive types, so adding 8
  // to the first gives the ninth.
  const int needed = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 8, nullptr, 0);
  EXPECT_EQ(needed, 10) << "September and its terminator";
  // The marks reveal stray writes: the call below is told of three units, so the fourth must keep
  // its mark.
  WCHAR small[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 8, small, 3), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[3], u'#');

  SYSTEMTIME time = Afternoon();
  // All four units are offered this time, yet the last must still hold its mark after the failure.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, u"dddd d MMMM yyyy", small, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[3], u'#');
  // "Tuesday 5 March 2024" has 20 characters, and the terminator makes 21.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, u"dddd d MMMM yyyy", nullptr, 0), 21);

  time.wMonth = 13;
  EXPECT_EQ(Date(u"d M", 0, time), u"<failed>");
  time = Afternoon();
  // The day is in range for some months but not for February, so day and month must be judged
  // together.
  time.wDay = 30;
  time.wMonth = 2;
  EXPECT_EQ(Date(u"d M", 0, time), u"<failed>");
  time = Afternoon();
  time.wHour = 24;
  EXPECT_EQ(Time(u"H", 0, time), u"<failed>");
  // Leap days are in the calendar.
  time = Afternoon();
  // 2024 is a leap year, so 29 February passes where the 30th failed above.
  time.wDay = 29;
  time.wMonth = 2;
  EXPECT_EQ(Date(u"d M", 0, time), u"29 2");
}

}  // namespace
