// The height labels and check boxes are given for their texts: one line
// keeps the height asked for, a text that wraps adds its extra lines, a
// check box that wraps becomes multi-line, controls without text of their
// own keep theirs.

#include <gtest/gtest.h>

#include "foundation/TextFit.h"
#include "support/ScreenSupport.h"

#include <string>

namespace {

struct FitCase {
  const char* name;
  const WCHAR* className;
  DWORD style;
  const WCHAR* text;
  int height;
  int extraLines;     // lines the result adds to height
  bool multiLine;     // the control ends with BS_MULTILINE
};

const WCHAR kLong[] = u"A text of many words that cannot stand on one line of a narrow control";

const FitCase kCases[] = {
    {"ShortLabelKeepsItsHeight", u"Static", SS_LEFT, u"Name:", 20, 0, false},
    {"LongLabelGrows", u"Static", SS_LEFT, kLong, 20, -1, false},
    {"NoWrapLabelKeepsItsHeight", u"Static", SS_LEFTNOWORDWRAP, kLong, 20, 0, false},
    {"ShortCheckBoxStaysOneLine", u"Button", BS_AUTOCHECKBOX, u"Enable", 20, 0, false},
    {"LongCheckBoxGrowsAndWraps", u"Button", BS_AUTOCHECKBOX, kLong, 20, -1, true},
    {"TallCheckBoxHoldingItsLinesKeepsItsHeight", u"Button", BS_AUTOCHECKBOX, u"Two words", 60, 0, false},
    {"PushButtonKeepsItsHeight", u"Button", BS_PUSHBUTTON, kLong, 20, 0, false},
    {"EditKeepsItsHeight", u"Edit", 0, kLong, 20, 0, false},
    {"EmptyLabelKeepsItsHeight", u"Static", SS_LEFT, u"", 20, 0, false},
};

class TextFit : public testing::TestWithParam<FitCase> {};

TEST_P(TextFit, GivesTheHeightTheTextNeeds) {
  const FitCase& c = GetParam();
  constexpr int kWidth = 120;
  HWND control = CreateWindowExW(0, c.className, c.text, WS_POPUP | c.style, 0, 0, kWidth, c.height, nullptr,
                                 nullptr, nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  const int fitted = FitTextHeight(control, kWidth, c.height);
  if (c.extraLines == 0) {
    EXPECT_EQ(fitted, c.height);
  } else {
    // As many lines as the text wraps into, at the control's own width.
    HDC hdc = GetDC(control);
    RECT one{0, 0, kWidth, 0};
    DrawTextW(hdc, u"Ay", 2, &one, DT_CALCRECT | DT_SINGLELINE);
    ReleaseDC(control, hdc);
    EXPECT_GE(fitted, c.height + (one.bottom - one.top)) << "at least one line more";
  }
  EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & BS_MULTILINE) != 0, c.multiLine);
  DestroyWindow(control);
  testing_support::PumpUntilIdle();
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
