// The text element: its font, alignment, the marquee's state machine on the
// shared timer, taps and drags.
#include "skin/SkinFixture.h"
#include "skin/TextElement.h"

#include <string>
#include <vector>

namespace {

using skintest::SkinFixture;

const WCHAR kLongText[] = u"A recording with a rather long name that does not fit.ogg";

class TextElementTest : public SkinFixture {
 protected:
  // Builds the elements again on each call, under the same name. Tests that call it more than once
  // go on with the pointer returned last.
  TextElement* Make(int boxWidth, const char* flags = "") {
    EXPECT_TRUE(BuildElements("<text [0,0," + std::to_string(boxWidth) + ",20] name=\"T\" font=\"Sans\" size=12 " +
                              flags + "/>"));
    TextElement* text = Get<TextElement>("T");
    text->SetListener(&m_listener);
    return text;
  }

  // The width of kLongText in the skin's font.
  int LongTextWidth() {
    // The probe is itself built as "T", so the width has to be measured before the Make whose
    // element a test wants to keep. The box of 1000 pixels does not affect the result, as
    // TextWidth measures the text.
    TextElement* probe = Make(1000);
    probe->SetText(kLongText);
    return probe->TextWidth();
  }

  // Hands the shared timer's message straight to the frame, so the marquee advances one step per
  // call without depending on real time.
  void Tick() {
    LRESULT result = 0;
    m_frame->HandleMessage(WM_TIMER, kSkinSharedTimerId, 0, &result);
  }
};

// A size given in the skin becomes a negative lfHeight, which Windows takes as character height.
// Without a size the height is a positive 12, which means cell height. The weight is 400 unless
// given.
TEST_F(TextElementTest, FontFollowsSizeAndWeight) {
  struct {
    const char* attributes;
    LONG height;
    LONG weight;
    BYTE quality;
  } cases[] = {{"size=10", -10, 400, DEFAULT_QUALITY},
               {"", 12, 400, DEFAULT_QUALITY},
               {"size=14 weight=700 cleartype", -14, 700, CLEARTYPE_QUALITY}};
  for (const auto& c : cases) {
    ASSERT_TRUE(BuildElements(std::string("<text [0,0,50,20] name=\"T\" font=\"Sans\" ") + c.attributes + "/>"));
    LOGFONTW font = {};
    ASSERT_NE(GetObjectW(Get<TextElement>("T")->Font(), sizeof font, &font), 0);
    EXPECT_EQ(font.lfHeight, c.height) << c.attributes;
    EXPECT_EQ(font.lfWeight, c.weight) << c.attributes;
    EXPECT_EQ(font.lfQuality, c.quality) << c.attributes;
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Sans");
  }
}

// Horizontal alignment shows only in the rectangle's left edge, so neither DT_CENTER nor DT_RIGHT
// is expected. A text 40 pixels wide in the box of 100 starts at 30 when centred and at 60 when
// right aligned. Vertical alignment is left to DrawText, which honours DT_VCENTER and DT_BOTTOM
// only together with DT_SINGLELINE.
TEST_F(TextElementTest, AlignmentPlacesTheTextAndFlagsReachTheDrawing) {
  struct {
    const char* flags;
    UINT format;
  } cases[] = {{"", DT_NOPREFIX},
               {"center vcenter", DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER},
               {"right bottom", DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM}};
  for (const auto& c : cases) {
    TextElement* text = Make(100, c.flags);
    text->SetText(u"Rock & Roll");
    const int width = text->TextWidth();
    ASSERT_GT(width, 1);
    ASSERT_LT(width, 100);
    const std::string flags = c.flags;
    const int offset = flags.find("center") != std::string::npos  ? -((width - 100) / 2)
                       : flags.find("right") != std::string::npos ? 100 - width
                                                                  : 0;
    EXPECT_EQ(text->Offset(), offset) << c.flags;
    // Drops what earlier rows recorded, so that exactly one text is left to check.
    m_recorder->texts.clear();
    Draw(text, RECT{0, 0, 99, 19});
    ASSERT_EQ(m_recorder->texts.size(), 1u);
    EXPECT_EQ(m_recorder->texts[0].format, c.format) << "an \"&\" shows as it is, with " << c.flags;
    EXPECT_EQ(m_recorder->texts[0].rect.left, offset);
    EXPECT_EQ(m_recorder->texts[0].rect.right, 100);
  }
}

// 259 characters are shown; a longer text is ignored and the old one stays.
TEST_F(TextElementTest, ATooLongTextIsIgnored) {
  TextElement* text = Make(100);
  std::u16string longest(259, u'x');
  longest[0] = u'a';
  text->SetText(longest.c_str());
  EXPECT_EQ(std::u16string(text->GetText()), longest);
  text->SetText(u"short");
  // 260 is the first length that is refused, and 400 is one well beyond it.
  for (size_t length : {260u, 400u}) {
    text->SetText(std::u16string(length, u'y').c_str());
    EXPECT_EQ(std::u16string(text->GetText()), u"short") << length;
  }
  // Null clears the text, unlike a text that is too long. GetText then returns an empty string
  // rather than null, and nothing is drawn.
  text->SetText(nullptr);
  EXPECT_EQ(text->GetText()[0], 0);
  EXPECT_EQ(text->TextWidth(), 0);
  m_recorder->texts.clear();
  Draw(text, RECT{0, 0, 99, 19});
  EXPECT_TRUE(m_recorder->texts.empty());
}

// Each step moves 3 pixels, so an overhang of 61 takes 20 full steps and a last one of 1 pixel, 21
// in all. Ticks 0 to 8 wait, 9 to 29 run left, 30 to 38 wait and 39 to 59 run back. The way back
// also starts with full steps, from -61 to -58, and reaches -1 before the short step to 0.
TEST_F(TextElementTest, MarqueeWaitsRunsLeftWaitsAndRunsBack) {
  const int box = LongTextWidth() - 61;  // overhangs by 61 pixels
  TextElement* text = Make(box, "scrolling");
  text->SetText(kLongText);
  ASSERT_TRUE(text->IsScrolling());
  std::vector<int> offsets;
  for (int tick = 0; tick < 9 + 21 + 9 + 21; ++tick) {
    Tick();
    offsets.push_back(text->Offset());
  }
  for (int tick = 0; tick < 9; ++tick)
    EXPECT_EQ(offsets[tick], 0) << "waiting at the start, tick " << tick;
  for (int step = 1; step <= 20; ++step)
    EXPECT_EQ(offsets[8 + step], -3 * step);
  EXPECT_EQ(offsets[29], -61) << "the last step stops at the end exactly";
  for (int tick = 30; tick < 39; ++tick)
    EXPECT_EQ(offsets[tick], -61) << "waiting at the end, tick " << tick;
  EXPECT_EQ(offsets[39], -58);
  EXPECT_EQ(offsets[58], -1);
  EXPECT_EQ(offsets[59], 0);
}

// The marquee needs three things at once: the scrolling flag, a text wider than its box, and the
// element being shown. One pixel of overhang is enough. Each part of the test takes one of these
// away.
TEST_F(TextElementTest, MarqueeRunsOnlyForWiderTextsThatAreShown) {
  const int width = LongTextWidth();
  TextElement* text = Make(width + 10, "scrolling");
  text->SetText(kLongText);
  EXPECT_FALSE(text->IsScrolling()) << "narrower than the box";
  text = Make(width - 1, "scrolling");
  text->SetText(kLongText);
  EXPECT_TRUE(text->IsScrolling());
  text->Show(SW_HIDE);
  EXPECT_FALSE(text->IsScrolling());
  text->Show(SW_SHOWNORMAL);
  EXPECT_FALSE(text->IsScrolling()) << "only SW_SHOW starts it";
  text->Show(SW_SHOW);
  EXPECT_TRUE(text->IsScrolling());
  text = Make(width - 1);
  text->SetText(kLongText);
  EXPECT_FALSE(text->IsScrolling()) << "without the scrolling flag";
}

// A tap switches the marquee off or on, while any press holds it still. After a drag and a long
// press the release puts it back to what it was before, here running.
TEST_F(TextElementTest, ATapStopsAndRestartsTheMarqueeAPressAndDragDoesNot) {
  TextElement* text = Make(LongTextWidth() - 61, "scrolling");
  text->SetText(kLongText);
  Mouse(WM_LBUTTONDOWN, 10, 5);
  EXPECT_FALSE(text->IsScrolling()) << "held still";
  Mouse(WM_LBUTTONUP, 10, 5);
  EXPECT_FALSE(text->IsScrolling()) << "a tap stopped it";
  Mouse(WM_LBUTTONDOWN, 10, 5);
  Mouse(WM_LBUTTONUP, 10, 5);
  EXPECT_TRUE(text->IsScrolling()) << "a second tap starts it again";

  // Each move shifts the pointer one pixel to the left, from 49 to 40. There are ten of them
  // because the first ones only use up the pause and leave the offset at 0.
  Mouse(WM_LBUTTONDOWN, 50, 5);
  for (int i = 0; i < 10; ++i)
    Mouse(WM_MOUSEMOVE, 49 - i, 5);  // the first moves count the pause down
  const int dragged = text->Offset();
  EXPECT_LT(dragged, 0);
  // Keeps the button down long enough that the release does not count as a tap, which would switch
  // the marquee off.
  Sleep(120);  // a long press
  Mouse(WM_LBUTTONUP, 40, 5);
  EXPECT_TRUE(text->IsScrolling()) << "still on, restarted";
  EXPECT_EQ(text->Offset(), dragged) << "from where the drag left it";
}

// A text exactly as wide as its box takes the pointer although it has no room to move. Only a
// narrower one lets the press pass.
TEST_F(TextElementTest, OnlyTextsAsWideAsTheBoxTakeThePointer) {
  TextElement* text = Make(LongTextWidth());
  text->SetText(kLongText);  // exactly as wide as the box
  Mouse(WM_LBUTTONDOWN, 10, 5);
  EXPECT_EQ(GetCapture(), m_frame->Handle());
  for (int x = 11; x < 30; ++x)
    Mouse(WM_MOUSEMOVE, x, 5);
  EXPECT_EQ(text->Offset(), 0) << "nothing to scroll";
  // The text becomes too narrow to accept a press while one is being held. The release must not
  // apply the width test, or the capture would never be given back.
  text->SetText(u"short");  // narrower now, while held
  Mouse(WM_LBUTTONUP, 10, 5);
  EXPECT_EQ(GetCapture(), nullptr) << "the pointer is let go all the same";
  Mouse(WM_LBUTTONDOWN, 10, 5);
  EXPECT_EQ(GetCapture(), nullptr) << "a narrower text ignores presses";
}

// LOGFONTW has room for 32 characters of face name including the terminating zero, so 31 is the
// longest name accepted. The last case has a valid font but no position, which is refused too.
TEST_F(TextElementTest, FontFaceIsRequiredAndShort) {
  EXPECT_FALSE(BuildElements("<text [0,0,50,20] name=\"T\"/>"));
  EXPECT_FALSE(BuildElements("<text [0,0,50,20] name=\"T\" font=\"" + std::string(32, 'f') + "\"/>"));
  EXPECT_TRUE(BuildElements("<text [0,0,50,20] name=\"T\" font=\"" + std::string(31, 'f') + "\"/>"));
  EXPECT_FALSE(BuildElements("<text name=\"T\" font=\"Sans\"/>"));
}

}  // namespace
