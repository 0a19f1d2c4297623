/*
 * Checks how element kinds are registered and looked up, and how a single element handles its
 * name, events, redraws, visibility and coordinates. The kinds are static objects with stub
 * functions, so a test can tell by address which kind or handler it got back. The registry tests
 * need no window and pass a null context. The element tests share a fixture with a small real
 * frame, add elements to it and read the effect from the window's update area or from the canvas.
 */
#include "skin/SkinElementRegistry.h"

#include "SkinTestFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

using skintest::TestFrame;

// The two handlers return different values, so they stay distinct functions and comparing their
// addresses tells them apart.
bool IgnoreAll(SkinElement*, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
bool OtherHandler(SkinElement*, UINT, WPARAM, LPARAM, LRESULT*) { return true; }
bool NoCreate(SkinDocument*, SkinNode*, SkinContext*, SkinContainer*, SkinElement*, SkinElement*, SkinElement** out) {
  if (out)
    *out = nullptr;
  return false;
}

// Find hands back the registered pointer itself, so a kind must live as long as the registry that
// holds it. Static storage ensures that here.
SkinElementType g_button("button", IgnoreAll, NoCreate);
SkinElementType g_panel("panel", IgnoreAll, NoCreate);
SkinElementType g_slider("slider", IgnoreAll, NoCreate);

struct RecordingListener : SkinListener {
  int OnElementEvent(SkinElement* sender, int code, int value, int extra) override {
    heard.push_back({sender, code, value, extra});
    return 1;
  }
  struct Event {
    SkinElement* sender;
    int code, value, extra;
  };
  std::vector<Event> heard;
};

TEST(SkinElementRegistry, FindsKindsWithoutCaseAndRefusesDuplicates) {
  SkinElementRegistry registry(nullptr);
  EXPECT_TRUE(registry.Register(&g_button));
  EXPECT_TRUE(registry.Register(&g_panel));
  // Differs from g_button in case alone, so its refusal shows that duplicates are judged by name
  // without case and not by address.
  SkinElementType upper("Button", IgnoreAll, NoCreate);
  EXPECT_FALSE(registry.Register(&upper));
  EXPECT_FALSE(registry.Register(&g_panel));
  SkinElementType nameless(nullptr, IgnoreAll, NoCreate), handlerless("level", nullptr, NoCreate);
  EXPECT_FALSE(registry.Register(&nameless));
  EXPECT_FALSE(registry.Register(&handlerless));
  EXPECT_FALSE(registry.Register(nullptr));
  // Five refusals in between must have left the count at the two accepted kinds.
  EXPECT_EQ(2, registry.Count());
  SkinElementType* found = nullptr;
  ASSERT_TRUE(registry.Find("BUTTON", &found));
  EXPECT_EQ(&g_button, found);
  // The whole name has to match; a registered name that is merely a prefix is not enough.
  EXPECT_FALSE(registry.Find("buttons", &found));
  EXPECT_FALSE(registry.Find(nullptr, &found));
  EXPECT_FALSE(registry.Find("panel", nullptr));
}

// Every kind of the built-in table registers, findable by its name, in the
// fixed order of the kinds; a second registration meets the first kind
// already there (an empty table has nothing to refuse) and adds nothing.
TEST(SkinElementRegistry, BuiltinsRegisterInTheirOrderOnceThenRefuse) {
  const char* const kOrder[] = {"button", "panel", "text", "level", "slider", "sprite", "time", "frame"};
  // The table ends with a null entry, so its length is counted here and the test also holds for a
  // table with fewer kinds than kOrder.
  int tableSize = 0;
  while (kBuiltinSkinKinds[tableSize])
    ++tableSize;
  SkinElementRegistry registry(nullptr);
  ASSERT_TRUE(registry.RegisterBuiltins());
  EXPECT_EQ(tableSize, registry.Count());
  size_t orderIndex = 0;
  for (int i = 0; i < tableSize; ++i) {
    SkinElementType* kind = kBuiltinSkinKinds[i]();
    SkinElementType* found = nullptr;
    ASSERT_TRUE(registry.Find(kind->typeName, &found)) << kind->typeName;
    EXPECT_EQ(kind, found);
    // orderIndex is not reset between kinds, so the search moves forward only. A table of button,
    // text stops at 0 and then at 2, skipping panel. A table of text, button stops at 2 and then
    // runs to 8, the end, which fails the check below.
    while (orderIndex < std::size(kOrder) && strcmp(kOrder[orderIndex], kind->typeName) != 0)
      ++orderIndex;
    EXPECT_LT(orderIndex, std::size(kOrder)) << kind->typeName << " is not a built-in kind, or out of order";
  }
  EXPECT_EQ(tableSize == 0, registry.RegisterBuiltins());
  EXPECT_EQ(tableSize, registry.Count());
}

class SkinElementTest : public ::testing::Test {
 protected:
  TestFrame m_frame{80, 60};
};

// A refused Init must leave the element nameless and still open to a later Init.
TEST_F(SkinElementTest, InitNeedsKindAndNameAndCopiesName) {
  SkinElement element(nullptr, &m_frame);
  EXPECT_FALSE(element.IsEnabled());
  EXPECT_FALSE(element.Init(nullptr, nullptr, "x"));
  EXPECT_FALSE(element.Init(&g_button, nullptr, nullptr));
  EXPECT_EQ(nullptr, element.GetName());
  char name[] = "Rec";
  ASSERT_TRUE(element.Init(&g_button, nullptr, name));
  // Overwriting the caller's buffer shows whether the element kept a copy or the pointer.
  name[0] = 'X';
  EXPECT_STREQ("Rec", element.GetName());
  EXPECT_TRUE(element.IsEnabled());
  EXPECT_EQ(&g_button, element.Kind());
  EXPECT_EQ(&IgnoreAll, element.MessageHandler());
}

TEST_F(SkinElementTest, EventsReachNearestListenerWithOriginalSender) {
  RecordingListener main;
  SkinElement* panel = m_frame.Add(&g_panel, nullptr, "panel");
  SkinElement* slider = m_frame.Add(&g_slider, panel, "slider");
  panel->SetListener(&main);
  // The slider has no listener yet, so the event climbs to the one set on the panel, while the
  // sender stays the slider.
  slider->FireEvent(slider, kSkinEventSliderChange, 42, 0);
  ASSERT_EQ(1u, main.heard.size());
  EXPECT_EQ(slider, main.heard[0].sender);
  // The plain number pins the value of the event code, so renumbering the constant fails here.
  EXPECT_EQ(21, main.heard[0].code);
  EXPECT_EQ(42, main.heard[0].value);
  // A first build makes the panel its child's listener: the panel ignores
  // the event and the main window hears nothing.
  slider->SetListener(panel);
  slider->FireEvent(slider, kSkinEventSliderRelease, 7, 0);
  EXPECT_EQ(1u, main.heard.size());
  // No listener anywhere on the way: dropped.
  SkinElement* lonely = m_frame.Add(&g_button, nullptr, "lonely");
  lonely->FireEvent(lonely, kSkinEventClick, 0, 0);
  EXPECT_EQ(1u, main.heard.size());
}

TEST_F(SkinElementTest, SetLongReplacesOnlyTheMessageHandler) {
  SkinElement* element = m_frame.Add(&g_button, nullptr, "b");
  const LONG_PTR other = reinterpret_cast<LONG_PTR>(&OtherHandler);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&IgnoreAll), element->SetLong(kSkinLongMessageHandler, other));
  // SetLong returns the previous value; setting the same handler twice shows that the first call
  // took effect.
  EXPECT_EQ(other, element->SetLong(kSkinLongMessageHandler, other));
  EXPECT_EQ(other, element->GetLong(kSkinLongMessageHandler));
  // An index other than the message handler reads as 0, and setting it returns 0 and changes
  // nothing.
  EXPECT_EQ(0, element->GetLong(0));
  EXPECT_EQ(0, element->SetLong(-21, 5));
  EXPECT_EQ(&OtherHandler, element->MessageHandler());
  EXPECT_EQ(&IgnoreAll, element->Kind()->messageHandler);  // the kind keeps its own
}

TEST_F(SkinElementTest, InvalidateMapsLayerAndRectangleToWindow) {
  // Layer rectangles include their right and bottom edge while the window's update area excludes
  // them, so 59 and 39 come back as 60 and 40.
  const RECT layer = {10, 20, 59, 39};
  SkinElement* element = m_frame.Add(&g_button, nullptr, "b", &layer);
  TestFrame::Pump();
  // Empties the update area first; otherwise what was left from adding the element would be mixed
  // into the result.
  ValidateRect(m_frame.Handle(), nullptr);
  RECT update = {};
  element->Invalidate(nullptr);
  ASSERT_TRUE(GetUpdateRect(m_frame.Handle(), &update, FALSE));
  EXPECT_EQ((RECT{10, 20, 60, 40}).right, update.right);
  EXPECT_EQ(10, update.left);
  EXPECT_EQ(20, update.top);
  EXPECT_EQ(40, update.bottom);
  ValidateRect(m_frame.Handle(), nullptr);
  // In element coordinates with the right and bottom edge excluded, unlike the layer: moved by the
  // layer's origin 10,20 it becomes 10,20 to 15,25.
  const RECT part = {0, 0, 5, 5};
  element->Invalidate(&part);
  ASSERT_TRUE(GetUpdateRect(m_frame.Handle(), &update, FALSE));
  EXPECT_EQ(10, update.left);
  EXPECT_EQ(20, update.top);
  EXPECT_EQ(15, update.right);
  EXPECT_EQ(25, update.bottom);
  ValidateRect(m_frame.Handle(), nullptr);
  SkinElement* layerless = m_frame.Add(&g_button, nullptr, "none");
  layerless->Invalidate(nullptr);
  EXPECT_FALSE(GetUpdateRect(m_frame.Handle(), &update, FALSE));
}

TEST_F(SkinElementTest, EnableRedrawsOnlyOnChange) {
  const RECT layer = {0, 0, 9, 9};
  SkinElement* element = m_frame.Add(&g_button, nullptr, "b", &layer);
  ValidateRect(m_frame.Handle(), nullptr);
  RECT update;
  // Init already left the element enabled, so this call is no change and must not cause a redraw.
  element->Enable(true);
  EXPECT_FALSE(GetUpdateRect(m_frame.Handle(), &update, FALSE));
  element->Enable(false);
  EXPECT_FALSE(element->IsEnabled());
  EXPECT_TRUE(GetUpdateRect(m_frame.Handle(), &update, FALSE));
}

TEST_F(SkinElementTest, ShowTogglesLayerVisibility) {
  const RECT layer = {0, 0, 9, 9};
  SkinElement* element = m_frame.Add(&g_button, nullptr, "b", &layer);
  element->Show(0);
  EXPECT_FALSE(m_frame.Canvas().IsLayerVisible(element));
  element->Show(SW_SHOW);
  EXPECT_TRUE(m_frame.Canvas().IsLayerVisible(element));
  SkinElement* layerless = m_frame.Add(&g_button, nullptr, "none");
  layerless->Show(0);  // nothing to hide
  EXPECT_FALSE(m_frame.Canvas().IsLayerVisible(layerless));
}

// ElementToFrame climbs to the nearest ancestor with a layer, but FrameToElement uses the
// element's own layer alone. The two are therefore not inverse for an element without one.
TEST_F(SkinElementTest, CoordinatesBorrowNearestLayeredAncestor) {
  const RECT layer = {10, 20, 49, 39};
  SkinElement* panel = m_frame.Add(&g_panel, nullptr, "panel", &layer);
  SkinElement* sprite = m_frame.Add(&g_button, panel, "sprite");
  POINT point = {3, 4};
  // The sprite borrows the panel's origin: 3+10 is 13 and 4+20 is 24.
  sprite->ElementToFrame(&point);
  EXPECT_EQ(13, point.x);
  EXPECT_EQ(24, point.y);
  panel->FrameToElement(&point);
  EXPECT_EQ(3, point.x);
  EXPECT_EQ(4, point.y);
  sprite->FrameToElement(&point);  // no layer of its own: unchanged
  EXPECT_EQ(3, point.x);
  SkinElement* orphan = m_frame.Add(&g_button, nullptr, "orphan");
  orphan->ElementToFrame(&point);
  EXPECT_EQ(3, point.x);
  EXPECT_EQ(4, point.y);
  // Null is accepted; the call just has to return.
  orphan->ElementToFrame(nullptr);
}

}  // namespace
