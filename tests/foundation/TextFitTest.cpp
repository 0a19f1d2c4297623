// The height labels and check boxes are given for their texts: one line
// keeps the height asked for, a text that wraps adds its extra lines, a
// check box that wraps becomes multi-line, controls without text of their
// own keep theirs. Values too wide for their control are shortened with
// their meaning kept, and rows that grow push the rows below them down.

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

struct ShortenCase {
  const char* name;
  const WCHAR* text;
  ValueShape shape;
  const WCHAR* fitTo;  // the control is as wide as this text; null: wide
  const WCHAR* shown;
};

const WCHAR kDeepPath[] = u"\\Card30\\Interviews\\Town council\\Memo 1.wav";

const ShortenCase kShortenCases[] = {
    {"PathThatFitsStaysWhole", kDeepPath, ValueShape::Path, nullptr, kDeepPath},
    {"PathKeepsItsFirstFolderAndName", kDeepPath, ValueShape::Path, u"\\Card30\\...\\Memo 1.wav",
     u"\\Card30\\...\\Memo 1.wav"},
    {"PathKeepsTheLastFoldersThatFit", kDeepPath, ValueShape::Path, u"\\Card30\\...\\Town council\\Memo 1.wav",
     u"\\Card30\\...\\Town council\\Memo 1.wav"},
    {"PathCutAtItsFrontKeepsItsTail", u"...\\Interviews\\Memo 1.wav", ValueShape::Path, u"...\\Memo 1.wav",
     u"...\\Memo 1.wav"},
    {"FolderBelowTheRootKeepsItsName", u"\\Card30\\Interviews", ValueShape::Path, u"...\\Interviews",
     u"...\\Interviews"},
    {"SizeDropsItsDetail", u"46.88 kB (48000 bytes)", ValueShape::Detail, u"46.88 kB (48000", u"46.88 kB"},
    {"SizeThatFitsKeepsItsDetail", u"46.88 kB (48000 bytes)", ValueShape::Detail, nullptr, u"46.88 kB (48000 bytes)"},
    {"TimeGoesBelowItsDate", u"3/5/2026 9:30 AM", ValueShape::DateTime, u"3/5/2026 9:30", u"3/5/2026\n9:30 AM"},
    {"PlainTextStaysToWrap", u"2 Files, 1 Folders", ValueShape::Plain, u"2 Files", u"2 Files, 1 Folders"},
};

HWND MakeLabel(const WCHAR* text, int width) {
  return CreateWindowExW(0, u"Static", text, WS_POPUP | SS_LEFT, 0, 0, width, 20, nullptr, nullptr, nullptr, nullptr);
}

class ShortenValue : public testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenValue, KeepsWhatTheValueMeans) {
  const ShortenCase& c = GetParam();
  HWND probe = MakeLabel(u"", 1000);
  ASSERT_NE(probe, nullptr);
  const int width = c.fitTo ? TextWidth(probe, c.fitTo) : 1000;
  DestroyWindow(probe);
  HWND control = MakeLabel(u"", width);
  WCHAR shown[MAX_PATH] = {};
  FitValueText(control, c.text, c.shape, shown, MAX_PATH);
  EXPECT_EQ(std::u16string(shown), std::u16string(c.shown));
  DestroyWindow(control);
  testing_support::PumpUntilIdle();
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortenValue, testing::ValuesIn(kShortenCases),
                         [](const testing::TestParamInfo<ShortenCase>& info) { return std::string(info.param.name); });

// A name too long to stand whole loses its middle, keeping its start and
// its extension, and fits.
TEST(ShortenValue, LongNameLosesItsMiddle) {
  HWND probe = MakeLabel(u"", 1000);
  const int width = TextWidth(probe, u"...\\Interview...ayor.wav");
  DestroyWindow(probe);
  HWND control = MakeLabel(u"", width);
  WCHAR shown[MAX_PATH] = {};
  FitValueText(control, u"\\Card30\\Interview with the mayor.wav", ValueShape::Path, shown, MAX_PATH);
  const std::u16string text(shown);
  EXPECT_EQ(text.compare(0, 5, u"...\\I"), 0) << std::string(text.begin(), text.end());
  EXPECT_EQ(text.compare(text.size() - 4, 4, u".wav"), 0);
  EXPECT_NE(text.find(u"...", 4), std::u16string::npos);
  EXPECT_LE(TextWidth(control, shown), width);
  DestroyWindow(control);
  testing_support::PumpUntilIdle();
}

// A label that wraps pushes the row below it down by the lines it adds; the
// control beside it and the rows above stay.
TEST(GrowTextRows, PushesOnlyTheRowsBelow) {
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 240, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  auto child = [parent](const WCHAR* text, int x, int y, int width) {
    return CreateWindowExW(0, u"Static", text, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, width, 20, parent, nullptr,
                           nullptr, nullptr);
  };
  HWND above = child(u"Type:", 0, 0, 60);
  HWND label = child(u"Location:", 0, 30, 60);
  HWND wrapping = child(kLong, 70, 30, 120);
  HWND below = child(u"Size:", 0, 60, 60);
  GrowTextRows(parent);
  auto box = [parent](HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  const int growth = box(wrapping).bottom - box(wrapping).top - 20;
  EXPECT_GT(growth, 0);
  EXPECT_EQ(box(above).top, 0);
  EXPECT_EQ(box(label).top, 30);
  EXPECT_EQ(box(label).bottom - box(label).top, 20);
  EXPECT_EQ(box(below).top, 60 + growth);
  DestroyWindow(parent);
  testing_support::PumpUntilIdle();
}

}  // namespace
