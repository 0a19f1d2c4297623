// The button: which frame of its strip shows, pressing and its events,
// children that press it, and what makes its description wrong.
#include "skin/ButtonElement.h"
#include "skin/SkinFixture.h"

#include <string>

namespace {

using skintest::SkinFixture;

// Builds buttons from skin text, drives them by mouse messages or direct calls, and checks the
// recorded drawings and listener events. SkinFixture supplies the frame, the recorder and
// m_listener; pictures have to be written before the build that names them. Mouse takes frame
// coordinates, while drawings and event points are relative to the button, whose corner lies at
// (10, 10) in most scenes. Two tables run beside the single tests: one maps state, press and
// disabling to a point in the strip, the other lists descriptions the build must refuse.
struct FrameCase {
  const char* name;
  int stripWidth, stripHeight;
  int state;
  bool pressedInside;
  bool disabled;
  POINT expected;  // the strip point drawn at the button's (0, 0)
};

void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.name; }

class ButtonFrameCases : public SkinFixture, public testing::WithParamInterface<FrameCase> {};

TEST_P(ButtonFrameCases, ShowsTheFrameOfItsStateAndPress) {
  const FrameCase& c = GetParam();
  Picture(u"strip.bmp", c.stripWidth, c.stripHeight);
  // The src covers the whole strip while the position is 40x40, so the button has to work out from
  // the two sizes that there are six frames and which way they run.
  ASSERT_TRUE(BuildElements("<button [10,10,40,40] name=\"B\" file=\"strip.bmp\" src=[0,0," +
                            std::to_string(c.stripWidth) + "," + std::to_string(c.stripHeight) + "]/>"));
  ButtonElement* button = Get<ButtonElement>("B");
  button->SetState(c.state);
  if (c.pressedInside)
    button->SetPressed(true, false, 0);
  if (c.disabled)
    button->Enable(false);
  // Right and bottom are the last pixel, not one past it: 0 to 39 covers a button 40 pixels wide.
  const auto drawings = Draw(button, RECT{0, 0, 39, 39});
  ASSERT_EQ(drawings.size(), 1u);
  EXPECT_EQ(drawings[0].src.x, c.expected.x);
  EXPECT_EQ(drawings[0].src.y, c.expected.y);
}

// Each state owns two frames, normal then pressed, so the frame number is state * 2, plus 1 when
// pressed. State 1 pressed is frame 3, at 3 * 40 = 120; state 2 is frame 4, at 160. Disabled takes
// the last of the six, 5 * 40 = 200, whatever the state: the rows with state 1 and state 0 both
// expect it.
INSTANTIATE_TEST_SUITE_P(
    ButtonElement, ButtonFrameCases,
    testing::Values(FrameCase{"SideBySideNormal", 240, 40, 0, false, false, {0, 0}},
                    FrameCase{"SideBySidePressedInState1", 240, 40, 1, true, false, {120, 0}},
                    FrameCase{"SideBySideDisabledIsTheLast", 240, 40, 1, false, true, {200, 0}},
                    FrameCase{"StackedState2", 40, 240, 2, false, false, {0, 160}},
                    FrameCase{"StackedDisabled", 40, 240, 0, false, true, {0, 200}}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

class ButtonElementTest : public SkinFixture {
 protected:
  // The extra text goes between the button's tags and so becomes its children. The listener is
  // attached after the build. EXPECT_TRUE is used because gtest's ASSERT macros need a function
  // that returns void.
  ButtonElement* Make(const char* extra = "") {
    Picture(u"strip.bmp", 240, 40);
    EXPECT_TRUE(BuildElements(std::string("<button [10,10,40,40] name=\"B\" file=\"strip.bmp\" src=[0,0,240,40]>") +
                              extra + "</button>"));
    ButtonElement* button = Get<ButtonElement>("B");
    button->SetListener(&m_listener);
    return button;
  }

  // Reduces the recorded events to their codes, so that one comparison checks number, kind and
  // order together.
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const skintest::Event& event : m_listener.events)
      codes.push_back(event.code);
    return codes;
  }
};

TEST_F(ButtonElementTest, AClickIsAPressAndAReleaseInside) {
  ButtonElement* button = Make();
  Mouse(WM_LBUTTONDOWN, 20, 20);
  EXPECT_TRUE(button->IsPressed());
  // The frame window holds the capture while the button is down, so a release outside the window
  // still arrives.
  EXPECT_EQ(GetCapture(), m_frame->Handle());
  Mouse(WM_LBUTTONUP, 21, 21);
  EXPECT_EQ(Codes(), (std::vector<int>{kSkinEventPress, kSkinEventRelease, kSkinEventClick}));
  // The point is packed with x in the low word and y in the high one, after the button's corner is
  // taken off: (20, 20) becomes (10, 10).
  EXPECT_EQ(m_listener.events[0].extra, static_cast<int>(MAKELPARAM(10, 10))) << "the press's point";
  EXPECT_EQ(m_listener.events[1].extra, static_cast<int>(MAKELPARAM(11, 11)));
  EXPECT_EQ(GetCapture(), nullptr);
}

// The button covers x from 10 to 49, so the move to 60 leaves it. The strip point goes from 40,
// pressed in state 0, back to 0, and the release outside is reported without a click.
TEST_F(ButtonElementTest, LeavingWhilePressedShowsItReleasedAndCancelsTheClick) {
  ButtonElement* button = Make();
  Mouse(WM_LBUTTONDOWN, 20, 20);
  EXPECT_EQ(Draw(button, RECT{0, 0, 39, 39})[0].src.x, 40) << "pressed inside";
  Mouse(WM_MOUSEMOVE, 60, 20);
  EXPECT_EQ(Draw(button, RECT{0, 0, 39, 39})[0].src.x, 0) << "outside: the normal frame at once";
  Mouse(WM_LBUTTONUP, 60, 20);
  EXPECT_EQ(Codes(), (std::vector<int>{kSkinEventPress, kSkinEventRelease}));
}

TEST_F(ButtonElementTest, KeysPressItWithoutEventsAndDisabledButtonsStayUp) {
  ButtonElement* button = Make();
  button->SetPressed(true, false, 0);
  button->SetPressed(false, false, 0);
  EXPECT_TRUE(m_listener.events.empty());
  // From here the button is disabled: neither a direct call nor the pointer may press it or cause
  // an event.
  button->Enable(false);
  button->SetPressed(true, false, 0);
  EXPECT_FALSE(button->IsPressed());
  Mouse(WM_LBUTTONDOWN, 20, 20);
  EXPECT_FALSE(button->IsPressed()) << "disabled buttons swallow the pointer";
  EXPECT_TRUE(m_listener.events.empty());
}

TEST_F(ButtonElementTest, DisabledWhileHeldItStillLetsGoOfThePointer) {
  ButtonElement* button = Make();
  Mouse(WM_LBUTTONDOWN, 20, 20);
  button->Enable(false);
  // The press was already recorded; clearing it lets the last check prove that the release of a
  // disabled button reports nothing.
  m_listener.events.clear();
  Mouse(WM_LBUTTONUP, 20, 20);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(m_listener.events.empty());
}

// A box that comes up while the button is held disables the window: the
// release would never come. The button lets go without a click, and the
// next tap reaches what lies under it, not the button.
TEST_F(ButtonElementTest, HeldWhenItsWindowIsDisabledItLetsGoWithoutAClick) {
  Picture(u"strip.bmp", 240, 40);
  // The two buttons cover x from 10 to 49 and from 60 to 99, so a tap at 70 can only be meant for
  // the second.
  ASSERT_TRUE(BuildElements("<button [10,10,40,40] name=\"B\" file=\"strip.bmp\" src=[0,0,240,40]/>"
                            "<button [60,10,40,40] name=\"Other\" file=\"strip.bmp\" src=[0,0,240,40]/>"));
  ButtonElement* button = Get<ButtonElement>("B");
  ButtonElement* other = Get<ButtonElement>("Other");
  button->SetListener(&m_listener);
  other->SetListener(&m_listener);
  Mouse(WM_LBUTTONDOWN, 20, 20);
  // No message loop runs between this call and the checks, so the button must let go before
  // EnableWindow returns.
  EnableWindow(m_frame->Handle(), FALSE);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Codes(), (std::vector<int>{kSkinEventPress, kSkinEventRelease}));
  EnableWindow(m_frame->Handle(), TRUE);
  m_listener.events.clear();
  Mouse(WM_LBUTTONDOWN, 70, 20);
  Mouse(WM_LBUTTONUP, 70, 20);
  EXPECT_EQ(Codes(), (std::vector<int>{kSkinEventPress, kSkinEventRelease, kSkinEventClick}));
  // The events were cleared after the first button's release, so index 2 is the click of the new
  // tap.
  EXPECT_EQ(m_listener.events[2].sender, other);
}

TEST_F(ButtonElementTest, ATextOverTheButtonPressesIt) {
  // The label covers 15 to 44 of the frame in both directions, so (20, 20) lies on it. Measured
  // from the label the point would be (5, 5); the expected (10, 10) shows that it is converted for
  // the button.
  ButtonElement* button = Make("<text [5,5,30,30] name=\"Label\" font=\"Sans\"/>");
  Mouse(WM_LBUTTONDOWN, 20, 20);  // the text's layer is on top there
  Mouse(WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(Codes(), (std::vector<int>{kSkinEventPress, kSkinEventRelease, kSkinEventClick}));
  EXPECT_EQ(m_listener.events[0].sender, button);
  EXPECT_EQ(m_listener.events[0].extra, static_cast<int>(MAKELPARAM(10, 10))) << "in the button's coordinates";
}

TEST_F(ButtonElementTest, AnInvisibleButtonExistsButIsNeitherDrawnNorHit) {
  ASSERT_TRUE(BuildElements("<button [10,10,40,40] name=\"Hidden\" visible=0/>"));
  // Found although the case of the name differs. An element built invisible has no layer, and a
  // later Show does not give it one, so the pointer message goes unhandled.
  SkinElement* hidden = Find("hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(LayerOf(hidden), nullptr);
  hidden->Show(SW_SHOW);
  EXPECT_EQ(LayerOf(hidden), nullptr);
  EXPECT_FALSE(Mouse(WM_LBUTTONDOWN, 20, 20));
}

// The two pictures differ in width, 10 against 240, so the size of the drawn image tells which
// ancestor supplied the file.
TEST_F(ButtonElementTest, TakesTheFileOfItsNearestAncestor) {
  Picture(u"outer.bmp", 10, 10, RGB(0, 0, 255));
  Picture(u"inner.bmp", 240, 40, RGB(0, 255, 0));
  ASSERT_TRUE(BuildElements("<panel [0,0,100,100] file=\"outer.bmp\">"
                            "  <panel [0,0,100,100] file=\"inner.bmp\">"
                            "    <button [10,10,40,40] name=\"B\" src=[0,0,240,40]/>"
                            "  </panel>"
                            "</panel>"));
  const auto drawings = Draw(Find("B"), RECT{0, 0, 39, 39});
  ASSERT_EQ(drawings.size(), 1u);
  SIZE size = {};
  m_recorder->GetImageSize(drawings[0].id, &size);
  EXPECT_EQ(size.cx, 240) << "the inner panel's picture";
}

TEST_F(ButtonElementTest, AMaskSmallerThanTheButtonIsReported) {
  Picture(u"strip.bmp", 240, 40);
  // The mask is as high as the button but 10 pixels too narrow; one short side is enough for the
  // report, which does not fail the build.
  Picture(u"mask.bmp", 30, 40, RGB(0, 0, 0));
  ASSERT_TRUE(BuildElements("<button [10,10,40,40] name=\"B\" file=\"strip.bmp\" src=[0,0,240,40] alpha=\"mask.bmp\"/>"));
  EXPECT_TRUE(HasError(u"mask.bmp (30x40) is smaller"));
  EXPECT_NE(LayerOf(Find("B")), nullptr) << "the button is still made";
}

// A button description that must fail to build, with the name its test case gets.
struct BadButton {
  const char* name;
  const char* text;
};

void PrintTo(const BadButton& row, std::ostream* out) { *out << row.name; }

class ButtonElementRefuses : public SkinFixture, public testing::WithParamInterface<BadButton> {};

TEST_P(ButtonElementRefuses, WrongDescriptions) {
  Picture(u"strip.bmp", 240, 40);
  EXPECT_FALSE(BuildElements(GetParam().text));
  EXPECT_TRUE(HasError(u"<button")) << "the build names the element";
}

// Each row lacks one thing the button needs: a usable file, the fourth src number or the position.
// The strip is written before each build, so a missing picture cannot be what fails the rows that
// name it.
INSTANTIATE_TEST_SUITE_P(
    ButtonElement, ButtonElementRefuses,
    testing::Values(BadButton{"NoFile", "<button [0,0,40,40] src=[0,0,40,40]/>"},
                    BadButton{"EmptyFile", "<button [0,0,40,40] file=\"\" src=[0,0,40,40]/>"},
                    BadButton{"ShortSource", "<button [0,0,40,40] file=\"strip.bmp\" src=[0,0,40]/>"},
                    BadButton{"NoPosition", "<button file=\"strip.bmp\" src=[0,0,40,40]/>"}),
    [](const testing::TestParamInfo<BadButton>& info) { return std::string(info.param.name); });

}  // namespace
