// The program's own control classes: counted registration, the progress
// bar's position and range, and the web link's texts, keys and the command
// lines it builds.

#include <gtest/gtest.h>

#include "foundation/ControlClasses.h"
#include "foundation/ProgressCtrl.h"
#include "foundation/ResourceStrings.h"
#include "foundation/WebLink.h"
#include "support/ScreenSupport.h"

#include <string>
#include <vector>

namespace {

// Creating a window by class name fails while the class is unknown, so a throwaway popup tells
// whether it is registered. The probe is destroyed at once, because Windows refuses to unregister
// a class that still has windows.
bool CanCreate(const WCHAR* className) {
  HWND window = CreateWindowExW(0, className, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, ResourceInstance, nullptr);
  if (!window)
    return false;
  DestroyWindow(window);
  return true;
}

TEST(ControlClasses, StayRegisteredUntilEveryRegistrationIsUndone) {
  EXPECT_FALSE(CanCreate(kWebLinkClass));
  ASSERT_TRUE(RegisterControlClasses(kWebLinkClassBit | kProgressCtrlClassBit));
  // The link class now counts 1 and the progress class 2. UnregisterControlClasses takes no mask:
  // one call takes one from both, leaving 0 and 1, which is why the link goes first and the bar
  // stays until the second call.
  ASSERT_TRUE(RegisterControlClasses(kProgressCtrlClassBit));
  EXPECT_TRUE(CanCreate(kWebLinkClass));
  EXPECT_TRUE(CanCreate(kProgressCtrlClass));
  UnregisterControlClasses();
  EXPECT_FALSE(CanCreate(kWebLinkClass));
  EXPECT_TRUE(CanCreate(kProgressCtrlClass)) << "registered twice, undone once";
  UnregisterControlClasses();
  EXPECT_FALSE(CanCreate(kProgressCtrlClass));
  UnregisterControlClasses();  // nothing left to undo
  // A count driven to -1 by the surplus call would only return to 0 here. The window created next
  // shows that counting starts from 0 again.
  ASSERT_TRUE(RegisterControlClasses(kProgressCtrlClassBit));
  EXPECT_TRUE(CanCreate(kProgressCtrlClass));
  UnregisterControlClasses();
}

// A parent with controls of the program's classes.
class ControlsOnAParent : public testing::Test {
 protected:
  // The control classes must be registered before a test calls Child, and the parent must exist by
  // then, since Child creates its windows inside m_parent.
  void SetUp() override {
    ASSERT_TRUE(RegisterControlClasses(kWebLinkClassBit | kProgressCtrlClassBit));
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ParentProc;
    windowClass.lpszClassName = u"ControlsParent";
    RegisterClassW(&windowClass);
    m_parent = CreateWindowExW(0, u"ControlsParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                               nullptr, nullptr);
    // The list is static and outlives each fixture, so commands of an earlier test would otherwise
    // show up in this one.
    s_commands.clear();
  }
  // The order matters: destroying the parent takes its child controls along, pumping clears what
  // is still queued, and only then can the classes go, as a class with living windows cannot be
  // unregistered.
  void TearDown() override {
    DestroyWindow(m_parent);
    testing_support::PumpUntilIdle();
    UnregisterClassW(u"ControlsParent", nullptr);
    UnregisterControlClasses();
  }

  // For a child window the menu parameter carries the control's id, the number that comes back in
  // the low word of WM_COMMAND. Callers pick different tops so that the 20-pixel-high controls do
  // not overlap.
  HWND Child(const WCHAR* className, const WCHAR* text, int id, int top, DWORD style = 0) {
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 10, top, 200, 20, m_parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ResourceInstance, nullptr);
  }

  // A window procedure has no this pointer, so it is static and records into a static list. Only
  // the id is kept; the notification code in the high word is dropped.
  static LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
      s_commands.push_back(LOWORD(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }

  static inline std::vector<int> s_commands;
  HWND m_parent = nullptr;
};

// ---- The progress bar ----

struct ProgressCase {
  const char* name;
  // low may lie above high: the reversed ranges are cases of their own.
  int low, high;
  std::vector<std::pair<UINT, int>> steps;  // messages with their wParam
  int position;
  int percent;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class ProgressBar : public ControlsOnAParent, public testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressBar, KeepsItsPositionInTheRange) {
  HWND bar = Child(kProgressCtrlClass, u"", 7, 10);
  ASSERT_NE(bar, nullptr);
  // The range goes in before the steps because setting it puts the position back to 0.
  SendMessageW(bar, PBM_SETRANGE32, GetParam().low, GetParam().high);
  for (const auto& [message, value] : GetParam().steps)
    SendMessageW(bar, message, static_cast<WPARAM>(value), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), GetParam().position);
  // Filled from the expected values and not read from the control, so ProgressFraction is checked
  // on its own. For 50 to 150 at 100 it is (100 - 50) / (150 - 50), 50 percent after the cast cuts
  // the decimals.
  ProgressCtrlData data;
  data.low = GetParam().low;
  data.high = GetParam().high;
  data.position = GetParam().position;
  EXPECT_EQ(static_cast<int>(ProgressFraction(data) * 100.0f), GetParam().percent);
  PBRANGE range = {};
  // With TRUE the message returns the low limit, with FALSE the high one; the structure receives
  // both either way.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), GetParam().low);
  EXPECT_EQ(range.iHigh, GetParam().high);
  UpdateWindow(bar);
}

// In a reversed range the bar fills from 100 down to 0: 50 is half, while 500 is clamped to 100,
// the starting end, and so shows 0 percent. Setting a range does not clamp: with 100 to 50 the
// position stays 0, beyond the far end, and the share is held at 100 percent. An empty range has
// no width to divide by and gives 0.
const ProgressCase kProgressCases[] = {
    {"Start", 0, 100, {}, 0, 0},
    {"BeyondTheTopShowsAll", 0, 100, {{PBM_SETPOS, 150}}, 100, 100},
    {"BelowTheBottom", 0, 100, {{PBM_SETPOS, -5}}, 0, 0},
    {"HalfOfAnOffsetRange", 50, 150, {{PBM_SETPOS, 100}}, 100, 50},
    {"StepsStopAtTheTop", 0, 3, {{PBM_STEPIT, 0}, {PBM_STEPIT, 0}, {PBM_STEPIT, 0}, {PBM_STEPIT, 0}}, 3, 100},
    {"AnEmptyRange", 5, 5, {{PBM_SETPOS, 5}}, 5, 0},
    {"AReversedRange", 100, 0, {{PBM_SETPOS, 50}}, 50, 50},
    {"AReversedRangeClamps", 100, 0, {{PBM_SETPOS, 500}}, 100, 0},
    {"APositionOutsideAReversedRangeFillsNoMore", 100, 50, {}, 0, 100},
};
// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which limits what the name field may hold.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressBar, testing::ValuesIn(kProgressCases),
                         [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

TEST_F(ControlsOnAParent, AProgressBarMovesRelativelyAndANewRangeStartsAgain) {
  HWND bar = Child(kProgressCtrlClass, u"", 7, 10);
  // No range has been set yet, so the limit of 100 reached below is the control's own starting
  // value.
  SendMessageW(bar, PBM_SETPOS, 95, 0);
  // A nonzero lParam makes wParam an amount to add: 95 + 10 is clamped to 100, and the -30 below
  // then counts from 100, giving 70 and not 75.
  SendMessageW(bar, PBM_SETPOS, 10, 1);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(-30), 1);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 70);
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0) << "a range set again starts at 0";
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
  EXPECT_EQ(SendMessageW(bar, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(SendMessageW(bar, WM_USER + 77, 0, 0), 0);
  // Two bars in turn: the cached lookup follows the window asked.
  HWND other = Child(kProgressCtrlClass, u"", 8, 40);
  SendMessageW(other, PBM_SETPOS, 33, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
  // The bar goes while the other one lives on: the lookup must neither lose the survivor's 33 nor
  // answer from the destroyed bar's data.
  DestroyWindow(bar);
  EXPECT_EQ(SendMessageW(other, PBM_GETPOS, 0, 0), 33);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0) << "a destroyed bar answers nothing";
}

// ---- The web link ----

TEST_F(ControlsOnAParent, AWebLinkKeepsItsTextsCut) {
  const std::u16string longText(300, u't');
  HWND link = Child(kWebLinkClass, longText.c_str(), 5, 10);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(SendMessageW(link, WM_GETTEXTLENGTH, 0, 0), kWebLinkMaxText);
  WCHAR small[6] = {};
  // The size counts the terminator, so 6 leaves room for 5 characters, and the result leaves the
  // terminator out.
  EXPECT_EQ(SendMessageW(link, WM_GETTEXT, 6, reinterpret_cast<LPARAM>(small)), 5);
  EXPECT_EQ(std::u16string(small), u"ttttt");

  const std::u16string longUrl = u"http://example.org/" + std::u16string(400, u'u');
  SendMessageW(link, kWebLinkSetUrl, 0, reinterpret_cast<LPARAM>(longUrl.c_str()));
  // 600 is more than the 419 characters of the address, so a cut can only come from the control.
  // The filler would show in the comparison if no terminator were written.
  std::vector<WCHAR> url(600, u'#');
  EXPECT_EQ(SendMessageW(link, kWebLinkGetUrl, url.size(), reinterpret_cast<LPARAM>(url.data())), kWebLinkMaxUrl);
  EXPECT_EQ(std::u16string(url.data()), longUrl.substr(0, kWebLinkMaxUrl));
  EXPECT_EQ(SendMessageW(link, kWebLinkGetUrl, 0, reinterpret_cast<LPARAM>(url.data())), 0);
  SendMessageW(link, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Home page"));
  EXPECT_EQ(SendMessageW(link, WM_GETTEXTLENGTH, 0, 0), 9);
  EXPECT_EQ(SendMessageW(link, WM_GETDLGCODE, 0, 0), DLGC_WANTTAB);
  SendMessageW(link, kWebLinkSetBackground, RGB(1, 2, 3), 0);
  SendMessageW(link, WM_SETFONT, 0, TRUE);  // no font: the system's, underlined
  UpdateWindow(link);
}

TEST_F(ControlsOnAParent, AWebLinkTakesEnterOnlyAndPassesTheFocusUpAndDown) {
  HWND first = Child(kWebLinkClass, u"First", 11, 10);
  HWND link = Child(kWebLinkClass, u"Without address", 12, 40);
  HWND last = Child(kWebLinkClass, u"Last", 13, 70);
  SetFocus(link);
  // None of these characters is Enter, the blank included, so the parent must hear nothing.
  for (WCHAR letter : std::u16string(u"abc "))
    SendMessageW(link, WM_CHAR, letter, 0);
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  testing_support::PumpUntilIdle();
  EXPECT_TRUE(s_commands.empty()) << "letters and the stylus do nothing";
  SendMessageW(link, WM_CHAR, u'\r', 0);
  testing_support::PumpUntilIdle();
  EXPECT_EQ(s_commands, std::vector<int>{12}) << "without an address Enter tells the parent";

  // Ids 11, 12 and 13 were created in this order: Down goes from 12 to 13 and then round to 11,
  // and Up from 11 goes back to 13.
  SendMessageW(link, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(GetFocus(), last);
  SendMessageW(last, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(GetFocus(), first) << "wraps to the first";
  SendMessageW(first, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(GetFocus(), last) << "wraps to the last";
}

struct ArgumentCase {
  const char* name;
  bool mail;
  const char16_t* address;
  const char16_t* arguments;
};

class WebLinkArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(WebLinkArguments, KeepTheAddressOneArgument) {
  // An escaped character takes three places, as a quote becomes %22. The 16 more hold the quotes,
  // the mail switches and the terminator.
  WCHAR out[3 * kWebLinkMaxUrl + 16];
  if (GetParam().mail)
    FormatMailArguments(GetParam().address, out, 3 * kWebLinkMaxUrl + 16);
  else
    FormatUrlArgument(GetParam().address, out, 3 * kWebLinkMaxUrl + 16);
  EXPECT_EQ(std::u16string(out), GetParam().arguments);
}

// A quote inside the address would end the argument early. The mail form drops it; the address
// form writes it as %22 and a blank as %20, so the text stays between one pair of quotes.
const ArgumentCase kArgumentCases[] = {
    {"Mail", true, u"someone@example.org", u"-to \"someone@example.org\" -OId"},
    {"MailWithAQuote", true, u"a\" -attach \\secret@x", u"-to \"a -attach \\secret@x\" -OId"},
    {"Url", false, u"http://example.org/a?b=c", u"\"http://example.org/a?b=c\""},
    {"UrlWithQuotesAndBlanks", false, u"http://x/\" -k a", u"\"http://x/%22%20-k%20a\""},
};
INSTANTIATE_TEST_SUITE_P(Cases, WebLinkArguments, testing::ValuesIn(kArgumentCases),
                         [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST(WebLinkArgument, ACutKeepsEscapesWhole) {
  WCHAR out[8];
  FormatUrlArgument(u"abc\"def", out, 8);
  EXPECT_EQ(std::u16string(out), u"\"abc\"") << "room for 5: the code %22 does not fit whole";
  // Two places cannot hold even an empty pair of quotes with its terminator, so the result is
  // empty and not half an argument.
  FormatUrlArgument(u"abc", out, 2);
  EXPECT_EQ(std::u16string(out), u"");
}

}  // namespace
