// Levels (fill lengths and what they reveal), sprites and panels.
#include "skin/LevelElement.h"
#include "skin/PanelElement.h"
#include "skin/SkinFixture.h"
#include "skin/SpriteElement.h"

#include <string>

namespace {

using skintest::SkinFixture;

// Checks how much of a level is drawn for a value and maximum, and how levels, sprites and panels
// get the size of their picture part. Each test writes its pictures, builds skin text through
// SkinFixture, then reads the element, its canvas layer or the recorder. Rectangles of layers and
// drawings include their right and bottom pixels, so an element 100 wide ends at 99. Some tests
// build several times in a row, with refused descriptions expected to return false.
struct FillCase {
  const char* name;
  const char* position;
  DWORD max;
  DWORD value;
  int fillLength;
  RECT drawn;  // for a repaint of the whole bar; all 0: nothing
};

void PrintTo(const FillCase& row, std::ostream* out) { *out << row.name; }

class LevelFillCases : public SkinFixture, public testing::WithParamInterface<FillCase> {};

TEST_P(LevelFillCases, RevealsValueOverMaximumOfTheBar) {
  const FillCase& c = GetParam();
  Picture(u"bar.bmp", 100, 100);
  ASSERT_TRUE(BuildElements(std::string("<level ") + c.position + " name=\"L\" file=\"bar.bmp\" src=[0,0]/>"));
  LevelElement* level = Get<LevelElement>("L");
  // The maximum is set before the value because the value is limited to the maximum in force.
  level->SetMax(c.max);
  level->SetValue(c.value);
  EXPECT_EQ(level->GetFillLength(), c.fillLength);
  const CanvasLayerDesc& layer = LayerOf(level)->desc;
  const auto drawings = Draw(level, RECT{0, 0, layer.right - layer.left, layer.bottom - layer.top});
  // An all-zero rectangle in the table means that no drawing call may be made at all, not that an
  // empty one is made.
  if (IsRectEmpty(&c.drawn)) {
    EXPECT_TRUE(drawings.empty());
    return;
  }
  ASSERT_EQ(drawings.size(), 1u);
  const RECT& dst = drawings[0].dst;
  EXPECT_EQ(std::vector<LONG>({dst.left, dst.top, dst.right, dst.bottom}),
            std::vector<LONG>({c.drawn.left, c.drawn.top, c.drawn.right, c.drawn.bottom}));
  // The fill uncovers the picture in place: source and target corners agree, so the picture
  // neither moves nor stretches as the value grows.
  EXPECT_EQ(drawings[0].src.x, dst.left) << "picture and bar coincide";
  EXPECT_EQ(drawings[0].src.y, dst.top);
}

// Horizontally 20 of 50 on 100 pixels gives 40; a value of 60 is cut to 50 and fills up to the
// last column, 99. Vertically the length is the uncovered part above the fill: 1 of 4 leaves 75,
// so rows 75 to 99 are drawn. 0x80000000 * 100 does not fit in 32 bits, so the product needs a
// wider type to give 50. A maximum of 0 must give 0 without a division.
INSTANTIATE_TEST_SUITE_P(
    LevelElement, LevelFillCases,
    testing::Values(FillCase{"Horizontal", "[0,0,100,10]", 50, 20, 40, {0, 0, 40, 9}},
                    FillCase{"HorizontalValueLimitedToMaximum", "[0,0,100,10]", 50, 60, 100, {0, 0, 99, 9}},
                    FillCase{"VerticalFromTheBottom", "[0,0,10,100]", 4, 1, 75, {0, 75, 9, 99}},
                    FillCase{"HugeNumbersDoNotWrap", "[0,0,100,10]", 0xFFFFFFFF, 0x80000000, 50, {0, 0, 50, 9}},
                    FillCase{"MaximumZeroDrawsNothing", "[0,0,100,10]", 0, 0, 0, {0, 0, 0, 0}},
                    FillCase{"ValueZero", "[0,0,100,10]", 10, 0, 0, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

class LevelElementTest : public SkinFixture {};

TEST_F(LevelElementTest, ANewMaximumRecomputesTheFill) {
  Picture(u"bar.bmp", 100, 10);
  ASSERT_TRUE(BuildElements("<level [0,0,100,10] name=\"L\" file=\"bar.bmp\" src=[0,0]/>"));
  LevelElement* level = Get<LevelElement>("L");
  level->SetMax(50);
  level->SetValue(30);
  EXPECT_EQ(level->GetFillLength(), 60);
  level->SetMax(100);
  EXPECT_EQ(level->GetValue(), 30u);
  EXPECT_EQ(level->GetFillLength(), 30) << "the same value is a shorter part of a larger maximum";
  // A maximum below the value pulls the value down with it: 30 becomes 10, which is the whole of
  // 10 and fills all 100 pixels.
  level->SetMax(10);
  EXPECT_EQ(level->GetValue(), 10u);
  EXPECT_EQ(level->GetFillLength(), 100);
}

TEST_F(LevelElementTest, TheSourceSizeComesFromSrcOrThePosition) {
  Picture(u"bar.bmp", 100, 10);
  EXPECT_FALSE(BuildElements("<level [0,0] file=\"bar.bmp\" src=[0,0]/>")) << "no size anywhere";
  // Two src numbers or four are accepted, but three are refused, even though the position could
  // supply a size.
  EXPECT_FALSE(BuildElements("<level [0,0,50,5] file=\"bar.bmp\" src=[0,0,5]/>"));
  EXPECT_FALSE(BuildElements("<level [0,0,50,5] src=[0,0]/>")) << "no file";
  // src gives just the corner (10, 2), so the part takes its 50x5 from the position.
  ASSERT_TRUE(BuildElements("<level [0,0,50,5] name=\"L\" file=\"bar.bmp\" src=[10,2]/>"));
  SIZE size = {};
  m_recorder->GetImageSize(1, &size);
  EXPECT_EQ(size.cx, 50);
  EXPECT_EQ(size.cy, 5);
}

// The sprite names no file and uses its panel's. It gets an image id for others to draw with, but
// no layer of its own. The alpha picture has to cover the 10x10 part, not the whole 40x20 file, so
// no error is expected. Without a parent to borrow from, the last description is refused.
TEST_F(LevelElementTest, SpritesBorrowTheirParentsFileAndHaveNoPlace) {
  Picture(u"parts.bmp", 40, 20);
  Picture(u"alpha.bmp", 10, 10, RGB(0, 0, 0));
  ASSERT_TRUE(BuildElements("<panel [0,0,10,10] file=\"parts.bmp\">"
                            "  <sprite name=\"S\" src=[20,0,10,10] alpha=\"alpha.bmp\"/>"
                            "</panel>"));
  SpriteElement* sprite = Get<SpriteElement>("S");
  EXPECT_EQ(LayerOf(sprite), nullptr);
  SIZE size = {};
  m_recorder->GetImageSize(sprite->GetImageId(), &size);
  EXPECT_EQ(size.cx, 10);
  EXPECT_TRUE(Errors().empty()) << "an alpha as large as the part";
  EXPECT_FALSE(BuildElements("<sprite file=\"parts.bmp\" src=[0,0,1]/>"));
  EXPECT_FALSE(BuildElements("<sprite src=[0,0,1,1]/>"));
}

TEST_F(LevelElementTest, PanelsTakeTheirSizeFromSrcAndDrawPixelForPixel) {
  Picture(u"back.bmp", 60, 40);
  ASSERT_TRUE(BuildElements("<panel [5,6] name=\"P\" file=\"back.bmp\" src=[10,10,30,20]/>"));
  const CanvasLayerDesc& layer = LayerOf(Find("P"))->desc;
  EXPECT_EQ(std::vector<LONG>({layer.left, layer.top, layer.right, layer.bottom}),
            std::vector<LONG>({5, 6, 34, 25}));
  const auto drawings = Draw(Find("P"), RECT{3, 4, 8, 9});
  ASSERT_EQ(drawings.size(), 1u);
  // The source point counts from the cut-out part, not from the file: it is 3, not 10 + 3.
  EXPECT_EQ(drawings[0].src.x, 3);
  EXPECT_EQ(drawings[0].src.y, 4);
  EXPECT_FALSE(BuildElements("<panel [0,0] file=\"back.bmp\" src=[1,2,3]/>"));
  EXPECT_FALSE(BuildElements("<panel file=\"back.bmp\"/>"));
}

TEST_F(LevelElementTest, APartOutsideItsPictureIsCutAndReported) {
  Picture(u"small.bmp", 20, 10);
  // From column 10 of a 20x10 picture just 10 columns and 10 rows remain, so the part is cut to
  // 10x10 instead of an image of the size asked for being made.
  ASSERT_TRUE(BuildElements("<panel [0,0] name=\"P\" file=\"small.bmp\" src=[10,0,4000000,4000000]/>"));
  EXPECT_TRUE(HasError(u"small.bmp (20x10)"));
  SIZE size = {};
  m_recorder->GetImageSize(1, &size);
  EXPECT_EQ(size.cx, 10);
  EXPECT_EQ(size.cy, 10);
}

}  // namespace
