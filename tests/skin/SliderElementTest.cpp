// The slider: value and pixel conversions, snapping to marks, fills,
// pointer input and events, and what it draws.
#include "skin/LevelElement.h"
#include "skin/SkinFixture.h"
#include "skin/SliderElement.h"

#include <string>

namespace {

using skintest::SkinFixture;

class SliderElementTest : public SkinFixture {
 protected:
  // A slider at (0, 0) with its children; pictures exist.
  SliderElement* Make(const char* position, const char* children = "") {
    Picture(u"bar.bmp", 200, 20);
    Picture(u"thumb.bmp", 10, 20);
    Picture(u"mark.bmp", 3, 20);
    const std::string text = std::string("<slider ") + position + " name=\"S\">" + children + "</slider>";
    EXPECT_TRUE(BuildElements(text));
    SliderElement* slider = Get<SliderElement>("S");
    slider->SetListener(&m_listener);
    return slider;
  }
};

// One row: the slider's position attribute and maximum, the point asked for, and the value it must
// give.
struct PointCase {
  const char* name;
  const char* position;
  DWORD max;
  int x, y;
  DWORD expected;
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const PointCase& row, std::ostream* out) { *out << row.name; }

class SliderPointCases : public SliderElementTest, public testing::WithParamInterface<PointCase> {};

TEST_P(SliderPointCases, PressMapsThePointToAValue) {
  const PointCase& c = GetParam();
  SliderElement* slider = Make(c.position);
  slider->SetMax(c.max);
  EXPECT_EQ(slider->ValueFromPoint(c.x, c.y), c.expected);
}

// The track is 200 pixels long in each row. Points beyond its ends are held to the range: -5 gives
// 0 and 500 gives 100. A vertical slider counts from the bottom, so y = 0 is its large end, yet
// with a maximum of 10 that pixel gives 9, not 10. In the rows with 0xFFFFFFFF the product of
// pixel and maximum needs more than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    SliderElement, SliderPointCases,
    testing::Values(PointCase{"HorizontalMiddle", "[0,0,200,20]", 100, 99, 0, 50},
                    PointCase{"HorizontalLeftOfIt", "[0,0,200,20]", 100, -5, 0, 0},
                    PointCase{"HorizontalRightOfIt", "[0,0,200,20]", 100, 500, 0, 100},
                    PointCase{"VerticalTopIsTheMaximum", "[0,0,20,200]", 10, 0, 0, 9},
                    PointCase{"VerticalNearTheBottom", "[0,0,20,200]", 10, 0, 190, 0},
                    PointCase{"MaximumZero", "[0,0,200,20]", 0, 150, 0, 0},
                    PointCase{"HugeMaximumDoesNotWrap", "[0,0,200,20]", 0xFFFFFFFF, 100, 0, 0x7FFFFFFF},
                    PointCase{"HugeMaximumAtTheEnd", "[0,0,200,20]", 0xFFFFFFFF, 200, 0, 0xFFFFFFFF}),
    [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

TEST_F(SliderElementTest, MarksNearAPressSnapItToThemExactly) {
  SliderElement* slider = Make("[0,0,200,20]");
  // With 200 pixels for 100 values, a value covers two pixels, which puts the marks 30 and 60 at
  // pixels 60 and 120.
  slider->SetMax(100);
  slider->AddMark(30, 7);
  slider->AddMark(60, 8);
  EXPECT_EQ(slider->ValueFromPoint(62, 0), 31u) << "marks that are not shown do not snap";
  slider->ShowMarks(true);
  // The snapping distance is five border widths, so it is computed from the system metric and not
  // written as a pixel count.
  const int border = GetSystemMetrics(SM_CXBORDER);
  EXPECT_EQ(slider->ValueFromPoint(60 + 5 * border, 0), 30u);
  // One pixel past the snapping distance. With a border of 1 this is pixel 66, and the plain
  // conversion gives 67 * 100 / 200 = 33 where a snap would give 30.
  const int farther = 61 + 5 * border;
  EXPECT_EQ(slider->ValueFromPoint(farther, 0), static_cast<DWORD>(farther + 1) * 100 / 200) << "too far";
  slider->ClearMarks();
  EXPECT_EQ(slider->MarkCount(), 0);
  // Marks are still switched on here, so the plain value shows that clearing really removed them.
  EXPECT_EQ(slider->ValueFromPoint(62, 0), 31u);
}

TEST_F(SliderElementTest, ValueStaysWithinTheMaximumAndRedrawsOnChange) {
  SliderElement* slider = Make("[0,0,200,20]");
  EXPECT_EQ(slider->GetMax(), 0xFFFFFFFFu) << "before the application sets it";
  // 0x80000000 is half of the maximum, and half of 200 pixels is 100. The product 0x80000000 * 200
  // would overflow a DWORD.
  EXPECT_EQ(slider->ValueToPixel(0x80000000, 0), 100) << "no 32-bit wrap in the conversion";
  slider->SetMax(100);
  slider->SetValue(150);
  EXPECT_EQ(slider->GetValue(), 100u);
  // Takes away the redraw left by the calls above, so that the next TakeUpdate reports only what
  // the repeated SetValue caused.
  TakeUpdate();
  slider->SetValue(100);
  RECT update = TakeUpdate();
  EXPECT_TRUE(IsRectEmpty(&update)) << "same value, no redraw";
  // Lowering the maximum below the current value pulls the value down with it, from 100 to 40.
  slider->SetMax(40);
  EXPECT_EQ(slider->GetValue(), 40u);
  // A maximum of 0 leaves nothing to divide by, and the conversion has to answer 0.
  slider->SetMax(0);
  EXPECT_EQ(slider->ValueToPixel(0, 10), 0);
}

TEST_F(SliderElementTest, PressDragAndReleaseReportTheValue) {
  SliderElement* slider = Make("[0,0,200,20]");
  slider->SetMax(100);
  // Starting from 0 makes the press at 99 a change to 50, which is the first event expected below.
  slider->SetValue(0);
  Mouse(WM_LBUTTONDOWN, 99, 5);
  Mouse(WM_MOUSEMOVE, 99, 5);      // no change: no event
  Mouse(WM_MOUSEMOVE, -40, 300);   // captured: far outside still moves it
  Mouse(WM_LBUTTONUP, -40, 300);   // no change, but the release is told
  // Four messages give three events: the press changes the value to 50, the move to x = -40 is
  // held to 0, and the release reports 0 again. The repeated move at 99 adds nothing.
  ASSERT_EQ(m_listener.events.size(), 3u);
  EXPECT_EQ(m_listener.events[0].code, kSkinEventSliderChange);
  EXPECT_EQ(m_listener.events[0].value, 50);
  EXPECT_EQ(m_listener.events[0].sender, slider);
  EXPECT_EQ(m_listener.events[1].code, kSkinEventSliderChange);
  EXPECT_EQ(m_listener.events[1].value, 0);
  EXPECT_EQ(m_listener.events[2].code, kSkinEventSliderRelease);
  EXPECT_EQ(m_listener.events[2].value, 0);
  m_listener.events.clear();
  Mouse(WM_MOUSEMOVE, 150, 5);  // not dragging any more
  EXPECT_TRUE(m_listener.events.empty());
}

// A box that comes up during a drag ends it where the thumb is.
TEST_F(SliderElementTest, DragEndsWhereItIsWhenItsWindowIsDisabled) {
  SliderElement* slider = Make("[0,0,200,20]");
  slider->SetMax(100);
  Mouse(WM_LBUTTONDOWN, 99, 5);
  m_listener.events.clear();
  // No button-up message follows, so the release event and the return of the capture must both
  // come from disabling the window.
  EnableWindow(m_frame->Handle(), FALSE);
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(m_listener.events.size(), 1u);
  EXPECT_EQ(m_listener.events[0].code, kSkinEventSliderRelease);
  EXPECT_EQ(m_listener.events[0].value, 50);
  // The window is enabled again before the move, so the silence that follows shows an ended drag
  // and not just a disabled window.
  EnableWindow(m_frame->Handle(), TRUE);
  m_listener.events.clear();
  Mouse(WM_MOUSEMOVE, 150, 5);  // not dragging any more
  EXPECT_TRUE(m_listener.events.empty());
}

TEST_F(SliderElementTest, DisabledDuringADragStillLetsGoOfThePointer) {
  SliderElement* slider = Make("[0,0,200,20]");
  slider->SetMax(100);
  Mouse(WM_LBUTTONDOWN, 99, 5);
  // Disabling the element in the middle of a drag silences its events, but the button-up must
  // still reach it. Otherwise the capture would stay with the frame.
  slider->Enable(false);
  m_listener.events.clear();
  Mouse(WM_LBUTTONUP, 150, 5);
  EXPECT_TRUE(m_listener.events.empty()) << "a disabled slider reports nothing";
  EXPECT_EQ(GetCapture(), nullptr);
  Mouse(WM_MOUSEMOVE, 10, 5);
  slider->Enable(true);
  // The move is repeated once the slider is enabled, because a drag state left over from before
  // would only then show up as an event.
  Mouse(WM_MOUSEMOVE, 10, 5);
  EXPECT_TRUE(m_listener.events.empty()) << "not captured, not dragging";
}

// Two levels that can be selected as the fill, both 180 pixels long and starting at x = 10, then
// the mark's sprite of 3 pixels and the thumb's of 10.
const char kFills[] =
    "<level [10,8,180,4] name=\"RecL\" file=\"bar.bmp\" src=[0,0]/>"
    "<level [10,8,180,4] name=\"PlayL\" file=\"bar.bmp\" src=[0,4]/>"
    "<sprite name=\"BM\" file=\"mark.bmp\" src=[0,0,3,20]/>"
    "<sprite file=\"thumb.bmp\" src=[0,0,10,20]/>";

TEST_F(SliderElementTest, SelectedFillGetsTheScaleAndCarriesTheThumb) {
  SliderElement* slider = Make("[0,0,200,20]", kFills);
  slider->SetMax(90);
  slider->SetValue(30);
  slider->SelectFill("playl");
  LevelElement* play = Get<LevelElement>("PlayL");
  EXPECT_EQ(play->GetMax(), 0xFFFFFFFFu) << "names compare with their case";
  // Selecting a fill passes the slider's present maximum and value on to it. The level had neither
  // before, as the wrongly cased name above matched nothing.
  slider->SelectFill("PlayL");
  EXPECT_EQ(play->GetMax(), 90u);
  EXPECT_EQ(play->GetValue(), 30u);
  // 30 of 90 on a length of 180 pixels gives 30 * 180 / 90 = 60.
  EXPECT_EQ(play->GetFillLength(), 60);
  // The second argument is the thumb's width. Its left edge is the fill's left of 10, plus the
  // filled 60, less half the width, which makes 65.
  EXPECT_EQ(slider->ValueToPixel(30, 10), 10 + 60 - 5);
  EXPECT_EQ(slider->ValueFromPoint(10 + 60, 0), 30u) << "the fill's length is the scale";

  slider->ShowMarks(true);
  // The mark at 45 lies 45 * 180 / 90 = 90 pixels into the fill, so at pixel 100 of the slider.
  slider->AddMark(45, 1);
  const auto drawings = Draw(slider, RECT{0, 0, 199, 19});
  ASSERT_EQ(drawings.size(), 3u) << "fill, mark, thumb";
  EXPECT_EQ(drawings[0].owner, play);
  // This is the filled length alone, whereas the places of the mark and thumb below include the
  // fill's left offset of 10.
  EXPECT_EQ(drawings[0].dst.right, 60);
  EXPECT_EQ(drawings[1].dst.left, 10 + 90);
  EXPECT_EQ(drawings[2].dst.left, 10 - 5 + 60) << "the thumb's centre follows the end of the fill";
  EXPECT_EQ(drawings[2].dst.right, 10 - 5 + 60 + 10);

  Mouse(WM_LBUTTONDOWN, 100, 10);  // on the fill: the slider takes it
  ASSERT_FALSE(m_listener.events.empty());
  EXPECT_EQ(m_listener.events[0].sender, slider);
  EXPECT_EQ(m_listener.events[0].value, 45) << "snapped to the mark";
  Mouse(WM_LBUTTONUP, 100, 10);

  m_listener.events.clear();
  // Without a fill the scale is the slider's own width less the thumb's, 200 - 10. The value 45
  // from the press stays, so the thumb's left edge is at 190 * 45 / 90 = 95.
  slider->SelectFill(nullptr);
  const auto bare = Draw(slider, RECT{0, 0, 199, 19});
  ASSERT_EQ(bare.size(), 2u) << "mark and thumb";
  EXPECT_EQ(bare[1].dst.left, (200 - 10) * 45 / 90);
}

TEST_F(SliderElementTest, ThumbAndMarksDrawOnlyWhereTheAreaAsks) {
  SliderElement* slider = Make("[0,0,200,20]", kFills);
  slider->SetMax(100);
  slider->SetValue(50);
  // No fill is selected and no mark was added, so only the thumb can appear. Its left edge is at
  // 190 * 50 / 100 = 95, and the drawing is cut to the area asked for, with the source moved by
  // the same 98 - 95 = 3 pixels.
  const auto drawings = Draw(slider, RECT{98, 5, 100, 7});
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(drawings[0].dst.left, 98);
  EXPECT_EQ(drawings[0].dst.top, 5);
  EXPECT_EQ(drawings[0].dst.right, 100);
  EXPECT_EQ(drawings[0].src.x, 98 - 95);
  EXPECT_EQ(drawings[0].src.y, 5);
  // This area ends well before the thumb's left edge at 95, so nothing is drawn.
  EXPECT_TRUE(Draw(slider, RECT{0, 0, 10, 19}).empty());
}

}  // namespace
