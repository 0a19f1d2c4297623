// Layout units to pixels on screens of each kind; each case runs on its own
// screen in a process of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/LayoutScale.h"
#include "support/ScreenSupport.h"

namespace {

struct ScaleCase {
  const char* name;
  int width;
  int height;
  int value;
  int scaledX;
  int scaledY;
  BOOL small;
};

class LayoutScaling : public testing::TestWithParam<ScaleCase> {};

TEST_P(LayoutScaling, FollowsTheScreen) {
  const ScaleCase& scale = GetParam();
  // When RunsOnScreen returns false, the case ends here without making the checks below.
  if (!testing_support::RunsOnScreen(scale.width, scale.height))
    return;
  EXPECT_EQ(LayoutScale::ScaleX(scale.value), scale.scaledX);
  EXPECT_EQ(LayoutScale::ScaleY(scale.value), scale.scaledY);
  EXPECT_EQ(IsScreen176x220(), scale.small);
}

// At 176x220 both axes expect the same ratio: 100 * 176 / 240 is 73.3 and gives 73 for X and Y
// alike, where 220 / 320 would give 68 for Y. The -10 row tells truncation from rounding down,
// since -7.3 must give -7 and not -8.
INSTANTIATE_TEST_SUITE_P(
    Screens, LayoutScaling,
    testing::Values(ScaleCase{"Quarter", 240, 320, 15, 15, 15, FALSE},
                    ScaleCase{"DoubleDensity", 480, 640, 15, 30, 30, FALSE},
                    ScaleCase{"SmallShrinks", 176, 220, 100, 73, 73, TRUE},
                    ScaleCase{"SmallTruncatesTowardZero", 176, 220, -10, -7, -7, TRUE},
                    ScaleCase{"SmallOnItsSideIsNotSmall", 220, 176, 100, 100, 100, FALSE}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

}  // namespace
