// The time element: digits, dimmed places, separators and the minus of a
// duration, drawn glyph by glyph from its sprite's strip.
#include "skin/SkinFixture.h"
#include "skin/TimeElement.h"

#include <string>
#include <vector>

namespace {

using skintest::SkinFixture;

// Four digit places (80, 60, 40, 20 from the seconds up) and the minus
// place at 0; separators at 50 and 30. Glyphs of 10 x 20.
const char kTime[] =
    "<time [10,10,100,20] name=\"Time\" digits=[80,60,40,20,0] ticks=[50,30]>\n"
    "  <sprite file=\"digits.bmp\" src=[0,0,120,20]/>\n"
    "</time>\n";

// One drawn glyph: its left edge within the element, its index in the strip, and its fade, which
// is 0 for a lit place.
struct Glyph {
  int x;
  int glyph;  // 0-9, 10 minus, 11 separator
  int fade;
  // Lets whole vectors be compared, so a wrong order of drawing fails as well as a wrong glyph.
  bool operator==(const Glyph& other) const { return x == other.x && glyph == other.glyph && fade == other.fade; }
};

std::ostream& operator<<(std::ostream& out, const Glyph& g) {
  return out << "{" << g.x << "," << g.glyph << "," << g.fade << "}";
}

// The fade expected for dimmed digits and separators.
const int kDim = 180;

struct TimeCase {
  const char* name;
  int milliseconds;
  std::vector<Glyph> expected;  // in drawing order
};

void PrintTo(const TimeCase& row, std::ostream* out) { *out << row.name; }

class TimeElementCases : public SkinFixture, public testing::WithParamInterface<TimeCase> {};

// The places are relative to the element, so its own position of 10, 10 does not appear in them.
// Dividing the source x by the glyph width of 10 gives the index: 110 / 10 = 11 is the separator.
TEST_P(TimeElementCases, DrawsThePlacesSeparatorsAndSign) {
  Picture(u"digits.bmp", 120, 20);
  ASSERT_TRUE(BuildElements(kTime));
  TimeElement* time = Get<TimeElement>("Time");
  time->SetTime(0, GetParam().milliseconds);
  std::vector<Glyph> drawn;
  for (const auto& drawing : Draw(time, RECT{0, 0, 3, 3})) {  // glyphs are drawn whole, whatever the area
    EXPECT_EQ(drawing.dst.right, drawing.dst.left + 10);
    EXPECT_EQ(drawing.dst.bottom, 20);
    EXPECT_EQ(drawing.src.x % 10, 0);
    drawn.push_back(Glyph{drawing.dst.left, drawing.src.x / 10, drawing.fade});
  }
  EXPECT_EQ(drawn, GetParam().expected);
}

// Separators come first, then lit digits from the highest place down, then the dimmed places or
// the minus. 754000 ms is 754 seconds, or 12:34. 6000000 ms is 100 minutes, which does not fit two
// minute digits, so 99:99 is shown. -65000 ms is 1:05 with the minus in the free place at 20,
// while -754000 fills all four places and uses the one at 0. The part below a second is cut off,
// so -999 counts as 0 and has no sign.
INSTANTIATE_TEST_SUITE_P(
    TimeElement, TimeElementCases,
    testing::Values(
        TimeCase{"MinutesAndSeconds", 754000, {{50, 11, 0}, {30, 11, kDim}, {20, 1, 0}, {40, 2, 0}, {60, 3, 0},
                                               {80, 4, 0}}},
        TimeCase{"SecondsOnly", 5000, {{50, 11, kDim}, {30, 11, kDim}, {80, 5, 0}, {20, 0, kDim}, {40, 0, kDim},
                                       {60, 0, kDim}}},
        TimeCase{"TooLongShowsNines", 6000000, {{50, 11, 0}, {30, 11, kDim}, {20, 9, 0}, {40, 9, 0}, {60, 9, 0},
                                                {80, 9, 0}}},
        TimeCase{"NegativeGetsAMinusBeforeItsFirstDigit", -65000,
                 {{50, 11, 0}, {30, 11, kDim}, {40, 1, 0}, {60, 0, 0}, {80, 5, 0}, {20, 10, 0}}},
        TimeCase{"NegativeFillingEveryPlaceUsesTheMinusPlace", -754000,
                 {{50, 11, 0}, {30, 11, kDim}, {20, 1, 0}, {40, 2, 0}, {60, 3, 0}, {80, 4, 0}, {0, 10, 0}}},
        TimeCase{"BelowASecond", 999, {{50, 11, kDim}, {30, 11, kDim}, {20, 0, kDim}, {40, 0, kDim}, {60, 0, kDim},
                                       {80, 0, kDim}}},
        TimeCase{"BelowASecondNegativeHasNoMinus", -999, {{50, 11, kDim}, {30, 11, kDim}, {20, 0, kDim},
                                                          {40, 0, kDim}, {60, 0, kDim}, {80, 0, kDim}}}),
    [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

class TimeElementTest : public SkinFixture {};

// Taps go through the indexes 0, 1, 2 and back to 0, so the 5000 set at index 3 is not among the
// values shown. Selecting -1 leaves index 0 on display, whose 61000 ms is 1:01 and ends in 1.
TEST_F(TimeElementTest, TapsCycleThroughTheDurationsSet) {
  Picture(u"digits.bmp", 120, 20);
  ASSERT_TRUE(BuildElements(kTime));
  TimeElement* time = Get<TimeElement>("Time");
  time->SetTime(0, 61000);
  time->SetTime(2, 3000);
  time->SetTime(3, 5000);
  time->SelectTime(-1);
  // Finds the glyph drawn at 80, the place of the single seconds. The -1 returned when there is
  // none matches no expected digit.
  auto shownSeconds = [&] {
    const auto drawings = Draw(time, RECT{0, 0, 99, 19});
    for (const auto& drawing : drawings) {
      if (drawing.dst.left == 80)
        return drawing.src.x / 10;
    }
    return -1;
  };
  EXPECT_EQ(shownSeconds(), 1);
  for (int expected : {0, 3, 1}) {  // index 1 was never set: it shows 0:00
    // The press alone switches the time, without a release. The point lies inside the element,
    // which starts at 10, 10.
    Mouse(WM_LBUTTONDOWN, 15, 15);
    EXPECT_EQ(shownSeconds(), expected);
  }
}

// Redrawing depends on the text shown, not on the milliseconds: 1000 and 1500 both show 0:01, and
// index 1 is not on display. Going to -1000 keeps the digits but adds a minus, so it has to
// redraw.
TEST_F(TimeElementTest, RedrawsOnlyWhenTheShownDigitsChange) {
  Picture(u"digits.bmp", 120, 20);
  ASSERT_TRUE(BuildElements(kTime));
  TimeElement* time = Get<TimeElement>("Time");
  time->SetTime(0, 1000);
  // Takes away the redraw caused by the first SetTime, which would otherwise show up in the check
  // below.
  TakeUpdate();
  time->SetTime(0, 1500);  // still one second
  RECT update = TakeUpdate();
  EXPECT_TRUE(IsRectEmpty(&update));
  time->SetTime(1, 9000);  // not the one shown
  update = TakeUpdate();
  EXPECT_TRUE(IsRectEmpty(&update));
  time->SetTime(0, -1000);
  update = TakeUpdate();
  // The update is in the frame's coordinates and covers the element's full width, from 10 to 10 +
  // 100.
  EXPECT_EQ(update.left, 10);
  EXPECT_EQ(update.right, 110);
}

// Without a digit sprite the element draws nothing; the skin builds.
TEST_F(TimeElementTest, WithoutADigitSpriteDrawsNothing) {
  ASSERT_TRUE(BuildElements("<time [0,0,100,20] name=\"Clock\" digits=[80,60,0] ticks=[50]/>"));
  TimeElement* time = Get<TimeElement>("Clock");
  ASSERT_NE(time, nullptr);
  time->SetTime(0, 754000);
  EXPECT_TRUE(Draw(time, RECT{0, 0, 99, 19}).empty());
  EXPECT_TRUE(Errors().empty());
}

// One skin text that must not build, with the name its test gets.
struct BadTime {
  const char* name;
  const char* text;
};

void PrintTo(const BadTime& row, std::ostream* out) { *out << row.name; }

class TimeElementRefuses : public SkinFixture, public testing::WithParamInterface<BadTime> {};

TEST_P(TimeElementRefuses, WrongAttributes) {
  // The picture exists, so a refusal cannot come from a missing digits.bmp.
  Picture(u"digits.bmp", 120, 20);
  EXPECT_FALSE(BuildElements(GetParam().text));
}

// Each row breaks one rule and keeps the others: one digit place is too few and nine are too many,
// three separators are too many, and neither the separators nor the position may be left out.
INSTANTIATE_TEST_SUITE_P(
    TimeElement, TimeElementRefuses,
    testing::Values(BadTime{"OneDigit", "<time [0,0,9,9] digits=[1] ticks=[1]><sprite file=\"digits.bmp\"/></time>"},
                    BadTime{"NineDigits", "<time [0,0,9,9] digits=[1,2,3,4,5,6,7,8,9] ticks=[1]>"
                                          "<sprite file=\"digits.bmp\"/></time>"},
                    BadTime{"ThreeTicks", "<time [0,0,9,9] digits=[1,2] ticks=[1,2,3]>"
                                          "<sprite file=\"digits.bmp\"/></time>"},
                    BadTime{"NoTicks", "<time [0,0,9,9] digits=[1,2]><sprite file=\"digits.bmp\"/></time>"},
                    BadTime{"NoPosition", "<time digits=[1,2] ticks=[1]><sprite file=\"digits.bmp\"/></time>"}),
    [](const testing::TestParamInfo<BadTime>& info) { return std::string(info.param.name); });

}  // namespace
