// The skin document (loading, tree walks, picture paths) and the frame as
// its elements' container: look-ups, relations, timers, mouse routing and
// the frame list.
#include "skin/SkinFixture.h"
#include "skin/SkinFrameList.h"
#include "skin/SkinInfo.h"

#include "foundation/PtrArray.h"

#include <string>

namespace {

using skintest::ProbeLog;
using skintest::SkinFixture;

class SkinDocumentTest : public SkinFixture {};

// The inner frame stands before the outer one in the file but deeper in the tree, so a search
// going level by level would give a different order from pre-order.
const char kNested[] =
    "<info [100,100] name=\"n\" author=\"a\" comments=\"c\"/>\n"
    "<panel [0,0,10,10] name=\"p\">\n"
    "  <frame name=\"Inner\"><panel [0,0,5,5] name=\"q\"/></frame>\n"
    "</panel>\n"
    "<frame name=\"Outer\" file=\"X.bmp\"/>\n";

// Passing the last hit back as the start node is how a caller steps through all matches; null
// starts at the beginning.
TEST_F(SkinDocumentTest, WalksTheTreeInPreOrderFromAfterTheStartNode) {
  SkinDocument document;
  ASSERT_TRUE(document.Load(WriteSkin(kNested).c_str()));
  SkinNode* inner = document.FindNode("frame", nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(FindSkinString(inner, "name"), "Inner") << "nested frames come in file order";
  SkinNode* outer = document.FindNode("frame", inner);
  ASSERT_NE(outer, nullptr);
  EXPECT_STREQ(FindSkinString(outer, "name"), "Outer");
  EXPECT_EQ(document.FindNode("frame", outer), nullptr);
  EXPECT_EQ(document.FindNode("Frame", nullptr), nullptr) << "tags compare with their case";
  SkinNode* info = document.FindNode("info", nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(document.FindNode("info", info), nullptr) << "the start node is never the answer";
  // The file says "X.bmp". Tag names, checked above, are compared strictly.
  EXPECT_EQ(document.FindNodeByAttr("file", "x.BMP", nullptr), outer) << "values compare without case";
  // The children of the start node are still searched, because they follow it in pre-order.
  EXPECT_EQ(document.FindNodeByAttr("name", "q", inner), inner->GetChild(0));
}

// One document goes through all the failures in turn. HasError looks through every record since
// SetUp, so each check searches for a text that the earlier failures do not produce.
TEST_F(SkinDocumentTest, LoadFailuresLeaveNoTreeAndSayWhy) {
  SkinDocument document;
  EXPECT_FALSE(document.Load(nullptr));
  EXPECT_FALSE(document.Load(u"\\Skins\\t\\missing.ts"));
  EXPECT_TRUE(HasError(u"missing.ts"));
  // The first line is well formed and the list on the second ends in a comma, so the parser fails
  // with a panel already open; no part of it may remain as the root.
  EXPECT_FALSE(document.Load(WriteSkin("<panel [0,0] name=\"x\">\n<button [1,2,] />\n").c_str()));
  EXPECT_EQ(document.GetRoot(), nullptr);
  EXPECT_TRUE(HasError(u"Line 2:")) << "the parser's line";
  // One byte over the limit.
  EXPECT_FALSE(document.Load(WriteSkin(std::string(kMaxSkinFileBytes + 1, ' ')).c_str()));
  EXPECT_TRUE(HasError(u"too large"));
}

struct ResolveCase {
  const char* name;
  const char16_t* documentPath;
  const char16_t* given;
  const char16_t* expected;  // null: refused
};

void PrintTo(const ResolveCase& row, std::ostream* out) { *out << row.name; }

// SkinFixture is already a gtest Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ResolvePathCases : public SkinFixture, public testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolvePathCases, StaysInsideTheSkinsFolder) {
  const ResolveCase& c = GetParam();
  SkinDocument document;
  // The result is ignored because the folder already exists from the second row on.
  CreateDirectoryW(u"\\Skins\\x", nullptr);
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Skins\\x\\default.ts"), "<info/>"));
  ASSERT_TRUE(document.Load(c.documentPath));
  // ResolvePath rewrites the path in place, so the buffer has the full MAX_PATH size even for a
  // short name.
  WCHAR path[MAX_PATH];
  wcscpy(path, c.given);
  EXPECT_EQ(document.ResolvePath(path), c.expected != nullptr);
  EXPECT_EQ(std::u16string(path), c.expected ? c.expected : c.given) << "a refused path stays as it was";
}

// "\Skins\x\" and a name of 250 characters fill MAX_PATH with the end.
const std::u16string kFittingName(250, u'n');
// The folder part has 9 characters, so 9 + 250 + 1 for the end is 260, exactly MAX_PATH. kLongName
// makes it 261 and is refused. The strings live at namespace scope because the rows keep bare
// pointers into them.
const std::u16string kFittingPath = u"\\Skins\\x\\" + kFittingName;
const std::u16string kLongName(251, u'n');

// The folder of the document is put in front as it is, hence the doubled backslash in the second
// row. Two dots inside a name are ordinary characters; as a path step leading out of the folder
// they are refused, with either kind of slash.
INSTANTIATE_TEST_SUITE_P(
    SkinDocument, ResolvePathCases,
    testing::Values(
        ResolveCase{"Relative", u"\\Skins\\x\\default.ts", u"img\\a.bmp", u"\\Skins\\x\\img\\a.bmp"},
        ResolveCase{"LeadingBackslashIsAppended", u"\\Skins\\x\\default.ts", u"\\a.bmp", u"\\Skins\\x\\\\a.bmp"},
        ResolveCase{"DotsInANameAreFine", u"\\Skins\\x\\default.ts", u"a..b.bmp", u"\\Skins\\x\\a..b.bmp"},
        ResolveCase{"ClimbingOutIsRefused", u"\\Skins\\x\\default.ts", u"..\\..\\Windows\\a.bmp", nullptr},
        ResolveCase{"ClimbingInTheMiddle", u"\\Skins\\x\\default.ts", u"img\\..\\..\\a.bmp", nullptr},
        ResolveCase{"SlashSeparated", u"\\Skins\\x\\default.ts", u"img/../../a.bmp", nullptr},
        ResolveCase{"LongestThatFits", u"\\Skins\\x\\default.ts", kFittingName.c_str(), kFittingPath.c_str()},
        ResolveCase{"TooLong", u"\\Skins\\x\\default.ts", kLongName.c_str(), nullptr}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

class SkinFrameTest : public SkinFixture {};

// "Rec" and "rec" differ in case alone, so a look-up by name finds the first of them and the
// second has to be reached another way. Grandchild sits below the last sibling to catch relations
// that follow creation order instead of parents.
const char kFamily[] =
    "<probe [0,0,100,100] name=\"Parent\">\n"
    "  <probe [0,0,10,10] name=\"Rec\"/>\n"
    "  <probe [10,0,10,10] name=\"Middle\"/>\n"
    "  <probe [20,0,10,10] name=\"rec\">\n"
    "    <probe [0,0,5,5] name=\"Grandchild\"/>\n"
    "  </probe>\n"
    "</probe>\n"
    "<probe [100,0,10,10] name=\"Other\"/>\n";

TEST_F(SkinFrameTest, FindsByNameWithoutCaseInCreationOrder) {
  ASSERT_TRUE(BuildElements(kFamily));
  SkinElement* first = m_frame->ElementAt(1);
  EXPECT_STREQ(first->GetName(), "Rec");
  EXPECT_EQ(m_frame->FindByName("REC"), first) << "the one created first";
  EXPECT_EQ(m_frame->FindByName("nobody"), nullptr);
  EXPECT_EQ(m_frame->FindByName(nullptr), nullptr);
}

struct RelationCase {
  const char* name;
  const char* element;
  int relation;
  const char* expected;  // null: none
};

void PrintTo(const RelationCase& row, std::ostream* out) { *out << row.name; }

class RelationCases : public SkinFixture, public testing::WithParamInterface<RelationCase> {};

TEST_P(RelationCases, FollowTheElementTree) {
  ASSERT_TRUE(BuildElements(kFamily));
  const RelationCase& c = GetParam();
  SkinElement* element = nullptr;
  // FindByName ignores case and would return "Rec" for "rec", so the element is picked by an exact
  // comparison.
  for (int i = 0; i < m_frame->ElementCount(); ++i) {
    if (strcmp(m_frame->ElementAt(i)->GetName(), c.element) == 0)
      element = m_frame->ElementAt(i);
  }
  ASSERT_NE(element, nullptr);
  SkinElement* found = m_frame->GetRelative(element, c.relation);
  // EXPECT_STREQ accepts two null pointers as equal, which covers the rows that expect no
  // relative.
  EXPECT_STREQ(found ? found->GetName() : nullptr, c.expected);
}

// Elements without a parent count as siblings of each other, so the first sibling of Other is
// Parent.
INSTANTIATE_TEST_SUITE_P(
    SkinFrame, RelationCases,
    testing::Values(RelationCase{"FirstSiblingMayBeItself", "Rec", kSkinFirstSibling, "Rec"},
                    RelationCase{"FirstSibling", "rec", kSkinFirstSibling, "Rec"},
                    RelationCase{"LastSibling", "Rec", kSkinLastSibling, "rec"},
                    RelationCase{"NextSibling", "Rec", kSkinNextSibling, "Middle"},
                    RelationCase{"NoNextAfterTheLast", "rec", kSkinNextSibling, nullptr},
                    RelationCase{"PreviousSibling", "rec", kSkinPreviousSibling, "Middle"},
                    RelationCase{"NoPreviousBeforeTheFirst", "Rec", kSkinPreviousSibling, nullptr},
                    RelationCase{"FirstChild", "Parent", kSkinFirstChild, "Rec"},
                    RelationCase{"NoChild", "Middle", kSkinFirstChild, nullptr},
                    RelationCase{"TopLevelSiblings", "Other", kSkinFirstSibling, "Parent"},
                    RelationCase{"RelationFourIsNothing", "Rec", 4, nullptr}),
    [](const testing::TestParamInfo<RelationCase>& info) { return std::string(info.param.name); });

// Timer messages are handed to the frame directly, so the one-second intervals never have to pass.
TEST_F(SkinFrameTest, ElementTimersKeepTheirIdsWhenOthersGo) {
  ASSERT_TRUE(BuildElements(kFamily));
  SkinElement* a = Find("Rec");
  SkinElement* b = Find("Middle");
  SkinElement* c = Find("Other");
  EXPECT_EQ(m_frame->AddTimer(a, 1000), 100u);
  EXPECT_EQ(m_frame->AddTimer(b, 1000), 101u);
  EXPECT_EQ(m_frame->AddTimer(c, 1000), 102u);
  // A null element gets the all-ones value and uses up no id, as the 103 further down shows.
  EXPECT_EQ(m_frame->AddTimer(nullptr, 1000), 0xFFFFFFFFu);
  m_frame->RemoveTimer(101);
  EXPECT_EQ(m_frame->AddTimer(b, 1000), 103u) << "ids are never reused";
  LRESULT result = 0;
  // 100, 102 and 103 are live, 101 was removed, 99 lies below the first element id and 104 was not
  // given out.
  for (WPARAM id : {100, 101, 102, 103, 99, 104})
    m_frame->HandleMessage(WM_TIMER, id, 0, &result);
  ASSERT_EQ(ProbeLog().size(), 3u) << "removed, unknown and low ids reach nobody";
  EXPECT_EQ(ProbeLog()[0].element, a);
  EXPECT_EQ(ProbeLog()[1].element, c);
  EXPECT_EQ(ProbeLog()[1].wParam, 102u);
  EXPECT_EQ(ProbeLog()[2].element, b);
}

// Asking for the shared interval joins one common timer, so both calls return the same id.
TEST_F(SkinFrameTest, SharedTimerTicksForEveryElementAndCountsAsUnhandled) {
  ASSERT_TRUE(BuildElements(kFamily));
  EXPECT_EQ(m_frame->AddTimer(Find("Rec"), kSkinSharedTimerInterval), kSkinSharedTimerId);
  EXPECT_EQ(m_frame->AddTimer(Find("Other"), kSkinSharedTimerInterval), kSkinSharedTimerId);
  // The real timer reaches the window at least once.
  MSG msg;
  // Five seconds bound the wait, so a timer that does not fire fails the test instead of hanging
  // it.
  const DWORD deadline = GetTickCount() + 5000;
  bool ticked = false;
  while (!ticked && GetTickCount() < deadline) {
    // The message is taken off the queue but not dispatched, so this tick does not reach the
    // elements; the direct call below does that.
    if (PeekMessageW(&msg, m_frame->Handle(), WM_TIMER, WM_TIMER, PM_REMOVE))
      ticked = msg.wParam == kSkinSharedTimerId;
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  EXPECT_TRUE(ticked);
  // Leaves just the ticks of the next call in the log, so its size can be compared with the
  // element count.
  ProbeLog().clear();
  LRESULT result = 0;
  // Two elements asked for the timer, yet all of them get the tick. The frame still returns false,
  // so the message counts as not handled.
  EXPECT_FALSE(m_frame->HandleMessage(WM_TIMER, kSkinSharedTimerId, 0, &result));
  EXPECT_EQ(ProbeLog().size(), static_cast<size_t>(m_frame->ElementCount())) << "every element, in creation order";
  // Two removals match the two AddTimer calls above.
  m_frame->RemoveTimer(kSkinSharedTimerId);
  m_frame->RemoveTimer(kSkinSharedTimerId);
  m_frame->RemoveTimer(kSkinSharedTimerId);  // one too many changes nothing
  // Switching the timer with no users left has no result to check; the calls only have to return.
  m_frame->EnableSharedTimer(false);
  m_frame->EnableSharedTimer(true);
}

TEST_F(SkinFrameTest, OtherMessagesGoToTheElementsUntilOneTakesThem) {
  // The message reaches A, which declines, then Taker, which handles it; C must not see it, so the
  // log ends at two.
  ASSERT_TRUE(BuildElements("<probe [0,0] name=\"A\"/><probe [0,0] name=\"Taker\"/><probe [0,0] name=\"C\"/>"));
  LRESULT result = 0;
  EXPECT_TRUE(m_frame->HandleMessage(WM_USER + 5, 1, 2, &result));
  ASSERT_EQ(ProbeLog().size(), 2u);
  EXPECT_STREQ(ProbeLog()[1].element->GetName(), "Taker");
  // A result of 1 tells Windows that the background is already erased, so it does not fill the
  // window itself.
  EXPECT_TRUE(m_frame->HandleMessage(WM_ERASEBKGND, 0, 0, &result));
  EXPECT_EQ(result, 1);
}

// The probes' log of mouse messages alone (capture changes come too).
std::vector<skintest::ProbeMessage> MouseLog() {
  std::vector<skintest::ProbeMessage> mouse;
  for (const skintest::ProbeMessage& m : ProbeLog()) {
    // The range covers the mouse move and the left button going down and up.
    if (m.msg >= WM_MOUSEMOVE && m.msg <= WM_LBUTTONUP)
      mouse.push_back(m);
  }
  return mouse;
}

TEST_F(SkinFrameTest, MouseGoesToTheLayerUnderItOrToTheCapturedElement) {
  // The upper probe's mask is transparent in its right half.
  ASSERT_TRUE(skintest::WriteBmp(InFolder(u"half.bmp"), 20, 20,
                                 [](int x, int) { return x < 10 ? RGB(0, 0, 0) : RGB(255, 255, 255); }));
  // Above is created later and so lies on top. Its mask is solid for frame x 20 to 29 and
  // transparent from 30 to 39.
  ASSERT_TRUE(BuildElements("<probe [10,10,50,50] name=\"Below\"/>\n"
                            "<probe [20,20,20,20] name=\"Above\" mask=\"half.bmp\"/>\n"));
  SkinElement* below = Find("Below");
  SkinElement* above = Find("Above");
  // 25,25 is 5,5 inside Above, on the solid half, so Above gets it.
  Mouse(WM_LBUTTONDOWN, 25, 25);
  // 35,25 is 15,5 inside Above, on the transparent half. It falls through to Below, whose origin
  // 10,10 makes it 25,15.
  EXPECT_FALSE(Mouse(WM_MOUSEMOVE, 35, 25)) << "the probes do not handle mice";
  EXPECT_FALSE(Mouse(WM_MOUSEMOVE, 5, 5)) << "nothing there";
  ASSERT_EQ(MouseLog().size(), 2u);
  EXPECT_EQ(MouseLog()[0].element, above);
  EXPECT_EQ(MouseLog()[0].x, 5);
  EXPECT_EQ(MouseLog()[1].element, below) << "the transparent part of a mask lets the mouse through";
  EXPECT_EQ(MouseLog()[1].x, 25);
  EXPECT_EQ(MouseLog()[1].y, 15);

  ProbeLog().clear();
  m_frame->SetCapture(above);
  // Capture skips the hit test but still subtracts Above's origin 20,20: -30 gives -50, 5 gives
  // -15, and 300 gives 280. Negative values survive because the packed 16-bit halves are read as
  // signed.
  Mouse(WM_MOUSEMOVE, -30, 5);
  Mouse(WM_LBUTTONUP, 300, 400);
  m_frame->ReleaseCapture();
  // After the release the layer under the point decides again, and 15,15 lies in Below alone.
  Mouse(WM_MOUSEMOVE, 15, 15);
  ASSERT_EQ(MouseLog().size(), 3u);
  EXPECT_EQ(MouseLog()[0].element, above);
  EXPECT_EQ(MouseLog()[0].x, -50) << "captured: element coordinates, outside the window too";
  EXPECT_EQ(MouseLog()[0].y, -15);
  EXPECT_EQ(MouseLog()[1].x, 280);
  EXPECT_EQ(MouseLog()[2].element, below);
}

TEST_F(SkinFrameTest, FrameListKeepsItsFramesWhenItCannotGrow) {
  SkinFrameList list(new SkinInfo);
  std::vector<SkinFrame*> frames;
  // Fills the list to exactly one growth step, so the next Add has to reallocate.
  for (int i = 0; i < kArrayGrowStep; ++i) {
    frames.push_back(new SkinFrame(m_context));
    ASSERT_TRUE(list.Add(frames.back()));
  }
  // Makes the array's reallocation fail as if memory had run out. The hook is global, so it is
  // reset right after the one Add that needs it.
  SetArrayReallocForTesting([](void*, size_t) -> void* { return nullptr; });
  SkinFrame* extra = new SkinFrame(m_context);
  EXPECT_FALSE(list.Add(extra)) << "growing failed: not kept";
  SetArrayReallocForTesting(nullptr);
  // The list did not take this frame, so the test has to delete it; the accepted ones are left to
  // the list.
  delete extra;
  EXPECT_EQ(list.Count(), kArrayGrowStep);
  // A marker that is not null and is never dereferenced, so the check below can see that a failed
  // Get clears the output.
  SkinContainer* container = reinterpret_cast<SkinContainer*>(1);
  // The valid indexes end at kArrayGrowStep - 1, so this is the first one past the end.
  EXPECT_FALSE(list.Get(kArrayGrowStep, &container));
  EXPECT_EQ(container, nullptr);
  EXPECT_FALSE(list.Get(-1, &container));
  EXPECT_FALSE(list.Get(0, nullptr));
  ASSERT_TRUE(list.Get(3, &container));
  // Compares as SkinContainer pointers because converting a frame to its base may change the
  // address.
  EXPECT_EQ(container, static_cast<SkinContainer*>(frames[3]));
}

}  // namespace
