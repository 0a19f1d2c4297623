// The date and time picker: formats, setting and reading the time, editing
// the selected field by keys and the stylus, the range, "no date", and
// times outside the calendar.

#include "ControlParent.h"
#include "support/DeviceTime.h"

#include <string>
#include <vector>

namespace {

using commctrl_test::ControlParent;

// Tuesday, 29 February 2028, 23:59:30.
SYSTEMTIME LeapNight() {
  // Sits at the edge of several fields at once: hour 23 and minute 59 are at their highest, the
  // 29th ends the month, and 2029 has no 29 February, so one step shows wrapping or clamping.
  return testing_support::MakeTime(2028, 2, 29, 23, 59, 30);
}

class DateTimePickerTest : public testing::Test {
 protected:
  // A null format leaves the picker with the one its style gives. The record of notifications is
  // cleared last, after the time is set, so a test counts just what its own actions cause.
  void Make(DWORD style, const WCHAR* format) {
    m_picker = m_parent.Create(DATETIMEPICK_CLASSW, style, RECT{10, 10, 200, 34});
    ASSERT_NE(m_picker, nullptr);
    if (format) {
      EXPECT_TRUE(DateTime_SetFormat(m_picker, format));
    }
    SYSTEMTIME time = LeapNight();
    ASSERT_TRUE(DateTime_SetSystemtime(m_picker, GDT_VALID, &time));
    m_parent.Clear();
  }

  std::u16string Shown() {
    WCHAR text[64] = {};
    GetWindowTextW(m_picker, text, 64);
    return text;
  }

  SYSTEMTIME Time() {
    SYSTEMTIME time = {};
    EXPECT_EQ(DateTime_GetSystemtime(m_picker, &time), DWORD(GDT_VALID));
    return time;
  }

  // Each character becomes one message, handled before the next is sent. ">07" is the right arrow
  // as WM_KEYDOWN, then 0 and 7 as WM_CHAR.
  void Keys(const std::u16string& keys) {
    for (char16_t key : keys) {
      switch (key) {
        case u'<': SendMessageW(m_picker, WM_KEYDOWN, VK_LEFT, 0); break;
        case u'>': SendMessageW(m_picker, WM_KEYDOWN, VK_RIGHT, 0); break;
        case u'+': SendMessageW(m_picker, WM_KEYDOWN, VK_UP, 0); break;
        case u'-': SendMessageW(m_picker, WM_KEYDOWN, VK_DOWN, 0); break;
        default: SendMessageW(m_picker, WM_CHAR, key, 0); break;
      }
    }
  }

  ControlParent m_parent;
  HWND m_picker = nullptr;
};

struct EditCase {
  const char* name;
  const char16_t* format;  // null: the locale's short date
  DWORD style;
  const char16_t* keys;    // < > move between fields, + - step, digits type
  const char16_t* shown;
};

class DateTimePickerEdits : public DateTimePickerTest, public testing::WithParamInterface<EditCase> {};

TEST_P(DateTimePickerEdits, ChangeTheSelectedFieldWithinTheCalendar) {
  Make(GetParam().style, GetParam().format);
  Keys(GetParam().keys);
  EXPECT_EQ(Shown(), GetParam().shown);
  const SYSTEMTIME time = Time();
  // Compares the six fields with LeapNight, so the two must be altered together. A row whose keys
  // change nothing must raise no notification.
  const bool changed = time.wYear != 2028 || time.wMonth != 2 || time.wDay != 29 || time.wHour != 23 ||
                       time.wMinute != 59 || time.wSecond != 30;
  EXPECT_EQ(m_parent.Of(DTN_DATETIMECHANGE).empty(), !changed) << "each change is told, and only a change";
}

// Hour 23 steps round to 0, and day 29 to 1 with the month kept. Typing 25 into HH takes the 2,
// then drops the 5 because 25 is above 23, which leaves 02. A year without 29 February pulls the
// day back to 28, both for a step to 2029 and for a typed 2031. Rows with a null format expect
// month-first dates and a 12-hour clock, so they depend on the user's locale.
const EditCase kEditCases[] = {
    {"Shown", u"H:mm", 0, u"", u"23:59"},
    {"HourWrapsWithoutChangingTheDay", u"H:mm", 0, u"+", u"0:59"},
    {"MinuteWrapsDown", u"H:mm", 0, u">+", u"23:00"},
    {"TypedMinutes", u"H:mm", 0, u">07", u"23:07"},
    {"ATypedValueTooBigIsRefused", u"H:mm", 0, u">7", u"23:07"},
    {"TypedHoursThatDoNotFit", u"HH:mm", 0, u"25", u"02:59"},
    {"LeftStopsAtTheFirstField", u"H:mm", 0, u"<<+", u"0:59"},
    {"TwelveHoursAndTheMarker", u"h:mm tt", 0, u">>+", u"11:59 AM"},
    {"LocaleTime", nullptr, DTS_TIMEFORMAT, u">>-", u"11:59:29 PM"},
    {"ShortDate", nullptr, DTS_SHORTDATEFORMAT, u"", u"2/29/2028"},
    {"DayClampedToTheNewMonth", nullptr, DTS_SHORTDATEFORMAT, u"+", u"3/29/2028"},
    {"DayClampedToTheNewYear", nullptr, DTS_SHORTDATEFORMAT, u">>+", u"2/28/2029"},
    {"DayWrapsInItsMonth", nullptr, DTS_SHORTDATEFORMAT, u">+", u"2/1/2028"},
    {"MonthNameSteps", u"d MMMM yyyy", 0, u">-", u"29 January 2028"},
    {"TypedYear", u"d MMMM yyyy", 0, u">>2031", u"28 February 2031"},
    {"QuotedTextIsNoField", u"'at' H 'h'", 0, u"<+", u"at 0 h"},
};
INSTANTIATE_TEST_SUITE_P(Cases, DateTimePickerEdits, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(DateTimePickerTest, TimesOutsideTheCalendarOrTheRangeAreRefused) {
  Make(0, u"d/M/yyyy H:mm");
  for (auto spoil : std::vector<void (*)(SYSTEMTIME*)>{
           [](SYSTEMTIME* t) { t->wMonth = 13; },  [](SYSTEMTIME* t) { t->wDay = 30; },
           [](SYSTEMTIME* t) { t->wYear = 1500; }, [](SYSTEMTIME* t) { t->wHour = 24; },
           [](SYSTEMTIME* t) { t->wMinute = 60; }, [](SYSTEMTIME* t) { t->wDay = 0; }}) {
    // Each round starts from a fresh valid time, so spoilt fields do not pile up. Day 30 fails
    // because February 2028 ends on the 29th.
    SYSTEMTIME time = LeapNight();
    spoil(&time);
    EXPECT_FALSE(DateTime_SetSystemtime(m_picker, GDT_VALID, &time));
  }
  EXPECT_FALSE(DateTime_SetSystemtime(m_picker, GDT_VALID, nullptr));
  EXPECT_FALSE(DateTime_SetSystemtime(m_picker, GDT_NONE, nullptr)) << "only with DTS_SHOWNONE";
  EXPECT_EQ(Shown(), u"29/2/2028 23:59");

  SYSTEMTIME range[2] = {LeapNight(), LeapNight()};
  // The limits become 1 February 2027 and 10 January 2030, both at 23:59:30.
  range[0].wYear = 2027;
  range[0].wDay = 1;
  range[1].wYear = 2030;
  range[1].wMonth = 1;
  range[1].wDay = 10;
  EXPECT_TRUE(SendMessageW(m_picker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
  SYSTEMTIME late = range[1];
  late.wYear = 2031;
  EXPECT_FALSE(DateTime_SetSystemtime(m_picker, GDT_VALID, &late));
  // Two moves reach the year. The first step gives 28/2/2029, the second would give 28/2/2030,
  // past the upper limit, so the date becomes that limit; the last two steps leave it there.
  Keys(u">>++++");
  EXPECT_EQ(Shown(), u"10/1/2030 23:59") << "stepping stops at the range's end";
  SYSTEMTIME read[2] = {};
  EXPECT_EQ(SendMessageW(m_picker, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(read)), GDTR_MIN | GDTR_MAX);
  EXPECT_EQ(read[0].wYear, 2027);
  EXPECT_EQ(DateTime_GetSystemtime(m_picker, nullptr), DWORD(GDT_ERROR));
}

TEST_F(DateTimePickerTest, TheStylusSelectsAFieldAndStepsItWithTheArrows) {
  Make(0, u"H:mm");
  RECT client;
  GetClientRect(m_picker, &client);
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  // Both points lie half an arrow's width in from the right edge; the distance from the top or
  // bottom decides between the two arrows.
  const LPARAM up = MAKELPARAM(client.right - arrow / 2, 2);
  const LPARAM down = MAKELPARAM(client.right - arrow / 2, client.bottom - 2);
  SendMessageW(m_picker, WM_LBUTTONDOWN, MK_LBUTTON, up);
  SendMessageW(m_picker, WM_LBUTTONUP, 0, up);
  EXPECT_EQ(Shown(), u"0:59");
  EXPECT_EQ(GetFocus(), m_picker);
  // A tap on the minutes (the text's right end) selects them.
  HGDIOBJ font = GetStockObject(SYSTEM_FONT);
  // Picker and test must use the same font, or the width measured below would not tell where the
  // picker draws its last digit.
  SendMessageW(m_picker, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HDC hdc = GetDC(m_picker);
  HGDIOBJ previous = SelectObject(hdc, font);
  SIZE text = {};
  GetTextExtentPoint32W(hdc, u"0:59", 4, &text);
  SelectObject(hdc, previous);
  ReleaseDC(m_picker, hdc);
  const LPARAM minutes = MAKELPARAM(GetSystemMetrics(SM_CXEDGE) + text.cx - 2, client.bottom / 2);
  SendMessageW(m_picker, WM_LBUTTONDOWN, MK_LBUTTON, minutes);
  SendMessageW(m_picker, WM_LBUTTONUP, 0, minutes);
  // Had the tap not moved the selection, the down arrow would step the hour and leave the minutes
  // at 59.
  SendMessageW(m_picker, WM_LBUTTONDOWN, MK_LBUTTON, down);
  SendMessageW(m_picker, WM_LBUTTONUP, 0, down);
  EXPECT_EQ(Shown(), u"0:58");
}

TEST_F(DateTimePickerTest, ACheckBoxLetsTheDateBeNone) {
  Make(DTS_SHOWNONE, u"d/M/yyyy");
  EXPECT_TRUE(DateTime_SetSystemtime(m_picker, GDT_NONE, nullptr));
  SYSTEMTIME time = {};
  EXPECT_EQ(DateTime_GetSystemtime(m_picker, &time), DWORD(GDT_NONE));
  Keys(u"+");
  EXPECT_EQ(DateTime_GetSystemtime(m_picker, &time), DWORD(GDT_NONE)) << "no field edits while there is no date";
  SendMessageW(m_picker, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(DateTime_GetSystemtime(m_picker, &time), DWORD(GDT_VALID));
  EXPECT_EQ(time.wDay, 29);
  // The space key is the one action here that notifies: neither setting GDT_NONE by message nor
  // the ignored key counts.
  ASSERT_EQ(m_parent.Of(DTN_DATETIMECHANGE).size(), 1u);
}

}  // namespace
