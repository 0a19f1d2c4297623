// Building skins into frames: info sections, frames, listeners, rebuilds
// that take state over, failures that leave nothing, and the image cache.
#include "skin/ButtonElement.h"
#include "skin/FrameElement.h"
#include "skin/SkinFixture.h"
#include "skin/SkinFrameList.h"
#include "skin/SkinImageCache.h"
#include "skin/SkinInfo.h"
#include "skin/SliderElement.h"
#include "skin/TimeElement.h"

#include <string>

namespace {

using skintest::SkinFixture;

// Builds skin texts into frames under a real parent window and checks the windows, the listeners,
// the state carried into a rebuild and the shared picture cache. Build writes the text to a skin
// file and passes it to the context's builder, with m_listener for top-level elements and
// optionally the previous list to take state from. That list stays valid until the test releases
// it, so old and new skins exist side by side for a while. The broken-skin table and the cache
// tests extend the same fixture and so share its parent window and strip picture.
const std::string kInfo = "<info [176,220] name=\"Small\" author=\"Me\" comments=\"For tests\"/>\n";

class SkinBuilderTest : public SkinFixture {
 protected:
  void SetUp() override {
    SkinFixture::SetUp();
    WNDCLASSW parentClass = {};
    parentClass.lpfnWndProc = &DefWindowProcW;
    parentClass.lpszClassName = u"SkinTestParent";
    RegisterClassW(&parentClass);  // once per process; later calls fail harmlessly
    m_parent = CreateWindowExW(0, u"SkinTestParent", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
    Picture(u"strip.bmp", 240, 40);
  }
  void TearDown() override {
    // The names are set on the class, not on one cache, so they would carry over into later tests.
    // A null restores the usual library, as the decoder test relies on for its second argument.
    SkinImageCache::SetLibraryNamesForTesting(nullptr, nullptr);
    SkinFixture::TearDown();  // the frames, before their parent window
    DestroyWindow(m_parent);
  }

  // Texts are written through the same WriteSkin call, so a rebuild is recognized by the list
  // passed as previous, not by a different path.
  SkinFrameList* Build(const std::string& text, SkinFrameList* previous = nullptr) {
    return m_context->builder->Build(WriteSkin(text).c_str(), m_parent, &m_listener, previous);
  }

  static SkinFrame* FrameOf(SkinFrameList* list, int index) { return list->FrameAt(index); }

  HWND m_parent = nullptr;
};

TEST_F(SkinBuilderTest, FramesTakeTheSizeOfTheInfoWhateverTheScreen) {
  SkinFrameList* list = Build(kInfo + "<panel [0,0,10,10] name=\"P\"/>");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->info->width, 176);
  EXPECT_STREQ(list->info->author, "Me");
  EXPECT_EQ(std::u16string(list->info->path), InFolder(u"test.ts"));
  HWND first = FrameOf(list, 0)->Handle();
  // The parent is 240x320, so a client area of 176x220 can only come from the info section.
  RECT size = {};
  GetClientRect(first, &size);
  EXPECT_EQ(size.right, 176);
  EXPECT_EQ(size.bottom, 220);
  EXPECT_EQ(GetParent(first), m_parent);
  EXPECT_EQ(GetWindowLongW(first, GWL_ID), 110);
  EXPECT_EQ(GetWindowLongW(first, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
}

TEST_F(SkinBuilderTest, EveryFrameNodeMakesAHiddenPopUpFrameOfItsOwn) {
  SkinFrameList* list = Build(std::string(kInfo) +
                              "<panel [0,0,10,10] name=\"P\">\n"
                              "  <frame name=\"Nested\"><panel [0,0,5,5] name=\"Q\"/></frame>\n"
                              "</panel>\n"
                              "<frame name=\"Files\"><panel [0,0,5,5] name=\"R\"/></frame>\n");
  ASSERT_NE(list, nullptr);
  // The main frame comes first, then the frame nodes in the order of the text, the nested one
  // included: Nested is 1 and Files is 2.
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(FrameOf(list, 0)->ElementCount(), 1) << "no element for the nested frame";
  EXPECT_EQ(FrameOf(list, 0)->FindByName("Q"), nullptr);
  // The frame node lives on as the first element of its own frame and carries its name there,
  // which is how a caller can tell the frames apart.
  SkinElement* nested = FrameOf(list, 1)->ElementAt(0);
  EXPECT_STREQ(nested->GetName(), "Nested");
  EXPECT_EQ(nested->Kind(), static_cast<SkinElementKind*>(GetFrameElementType()));
  EXPECT_NE(FrameOf(list, 1)->FindByName("Q"), nullptr);
  EXPECT_NE(FrameOf(list, 2)->FindByName("files"), nullptr);
  HWND popup = FrameOf(list, 2)->Handle();
  // For a pop-up window GetParent returns the owner, so null means that this frame has none,
  // unlike the first frame, which is a child of m_parent.
  EXPECT_EQ(GetParent(popup), nullptr);
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_NE(GetWindowLongW(popup, GWL_STYLE) & WS_POPUP, 0);
}

TEST_F(SkinBuilderTest, TopLevelElementsReportToTheListenerNestedOnesToTheirParent) {
  SkinFrameList* list = Build(std::string(kInfo) +
                              "<button [0,0,40,40] name=\"Top\" file=\"strip.bmp\" src=[0,0,240,40]/>\n"
                              "<panel [50,0,100,100] name=\"P\">\n"
                              "  <slider [0,0,80,20] name=\"Inner\"/>\n"
                              "</panel>\n");
  ASSERT_NE(list, nullptr);
  SkinFrame* frame = FrameOf(list, 0);
  EXPECT_EQ(frame->FindByName("Top")->Listener(), &m_listener);
  EXPECT_EQ(frame->FindByName("P")->Listener(), &m_listener);
  EXPECT_EQ(frame->FindByName("Inner")->Listener(), frame->FindByName("P"));
  LRESULT result = 0;
  // The panel starts at x 50 and its slider covers 50 to 129 of the frame, so (60, 5) hits the
  // slider. Its events go to the panel, which does not pass them on.
  frame->HandleMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(60, 5), &result);
  frame->HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 5), &result);
  EXPECT_TRUE(m_listener.events.empty()) << "the panel ignores its slider's events";
}

TEST_F(SkinBuilderTest, ARebuildTakesOverStateAndListenersByName) {
  Picture(u"digits.bmp", 120, 20);
  const std::string recText = "<button [0,0,40,40] name=\"Rec\" file=\"strip.bmp\" src=[0,0,240,40]/>\n";
  const std::string trackText = "<slider [0,50,100,20] name=\"Track\"/>\n";
  SkinFrameList* first = Build(kInfo + recText + trackText +
                               "<time [0,80,100,20] name=\"Time\" digits=[80,60,0] ticks=[70]>"
                               "<sprite file=\"digits.bmp\" src=[0,0,120,20]/></time>\n");
  ASSERT_NE(first, nullptr);
  SkinFrame* old = FrameOf(first, 0);
  // A listener other than the fixture's, so that one taken over from the old skin can be told from
  // one the builder hands out.
  skintest::RecordingListener mine;
  old->FindByName("Rec")->SetListener(&mine);
  // Only the old elements are changed from here on. Whatever the new ones show after the second
  // build must therefore have been taken over during it.
  static_cast<ButtonElement*>(old->FindByName("Rec"))->SetState(2);
  old->FindByName("Rec")->Enable(false);
  static_cast<SliderElement*>(old->FindByName("Track"))->SetMax(300);
  static_cast<SliderElement*>(old->FindByName("Track"))->SetValue(120);
  static_cast<SliderElement*>(old->FindByName("Track"))->AddMark(60, 1);
  static_cast<TimeElement*>(old->FindByName("Time"))->SetTime(1, 5000);

  // The new skin has a "Time" of another kind, and a new element.
  SkinFrameList* second = Build(kInfo + recText + trackText +
                                    "<text [0,80,100,20] name=\"Time\" font=\"Sans\"/>\n"
                                    "<panel [0,0,10,10] name=\"New\"/>\n",
                                first);
  ASSERT_NE(second, nullptr);
  SkinFrame* frame = FrameOf(second, 0);
  // The first skin is still alive here, and the second must already hold copies of its listener,
  // state and enabled flag.
  ButtonElement* rec = static_cast<ButtonElement*>(frame->FindByName("Rec"));
  EXPECT_EQ(rec->Listener(), &mine);
  EXPECT_EQ(rec->GetState(), 2);
  EXPECT_FALSE(rec->IsEnabled());
  SliderElement* track = static_cast<SliderElement*>(frame->FindByName("Track"));
  // Maximum, value and marks all have to be taken over: without the maximum of 300, a value of 120
  // might be limited to something smaller.
  EXPECT_EQ(track->GetMax(), 300u);
  EXPECT_EQ(track->GetValue(), 120u);
  EXPECT_EQ(track->MarkCount(), 1);
  // The name matches but the kind does not, so what is common to all elements is copied, while the
  // old time value has no place in a text.
  EXPECT_EQ(frame->FindByName("Time")->Listener(), &m_listener) << "the common part is still taken over";
  // During a rebuild a top-level element without a predecessor does not get the listener passed to
  // Build, as it would in a first build. The caller has to attach one.
  EXPECT_EQ(frame->FindByName("New")->Listener(), nullptr) << "new to the skin: no listener";
  // The old list is released by the caller, after the new one has been built from it.
  m_context->builder->Release(first);
  EXPECT_EQ(frame->FindByName("Rec"), rec);
}

// The old skin is released after a rebuild: a nested element must not keep
// hearing through its old parent.
TEST_F(SkinBuilderTest, ANestedElementHearsThroughItsNewParentAfterARebuild) {
  const std::string skin = kInfo + "<panel [0,0,200,100] name=\"P\"><slider [0,0,200,20] name=\"S\"/></panel>";
  SkinFrameList* first = Build(skin);
  ASSERT_NE(first, nullptr);
  // If listeners were simply copied by name, the new slider would get the old panel, which goes
  // away with the release below.
  SkinFrameList* second = Build(skin, first);
  ASSERT_NE(second, nullptr);
  m_context->builder->Release(first);
  SkinFrame* frame = FrameOf(second, 0);
  EXPECT_EQ(frame->FindByName("S")->Listener(), frame->FindByName("P"));
  EXPECT_EQ(frame->FindByName("P")->Listener(), &m_listener);
  LRESULT result = 0;
  // Sent after the release, so the slider's events travel to its listener when the old panel no
  // longer exists.
  frame->HandleMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10), &result);
  frame->HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10), &result);
  EXPECT_TRUE(m_listener.events.empty());
}

// A skin text that must not build, with the reason to look for among the errors.
struct BrokenSkin {
  const char* name;
  const char* text;
  const char16_t* error;  // a part of the reason on the error stack
};

void PrintTo(const BrokenSkin& row, std::ostream* out) { *out << row.name; }

class SkinBuilderRefuses : public SkinBuilderTest, public testing::WithParamInterface<BrokenSkin> {};

TEST_P(SkinBuilderRefuses, BrokenSkinsAndLeavesNothing) {
  const BrokenSkin& c = GetParam();
  EXPECT_EQ(Build(c.text), nullptr);
  // The reason is char16_t text, which is narrowed for the failure message; that works because the
  // reasons in the table are plain ASCII.
  EXPECT_TRUE(HasError(c.error)) << "looked for " << std::string(c.error, c.error + std::char_traits<char16_t>::length(c.error));
  // Matters most when the fault lies in a later frame: the first frame is valid, and its window
  // must not outlive the failed build.
  EXPECT_EQ(GetWindow(m_parent, GW_CHILD), nullptr) << "no frame window remains";
}

// The faults sit at different depths: in the info section, in a nested element and in a second
// frame. The info must have exactly two numbers, neither of them 0, and all three texts; a 0 width
// is reported as frames without size, not as wrong attributes.
INSTANTIATE_TEST_SUITE_P(
    SkinBuilder, SkinBuilderRefuses,
    testing::Values(
        BrokenSkin{"NoInfo", "<panel [0,0,1,1]/>", u"Info section is missing!"},
        BrokenSkin{"InfoWithoutComments", "<info [10,10] name=\"a\" author=\"b\"/>", u"wrong attributes"},
        BrokenSkin{"InfoWithFourNumbers", "<info [0,0,10,10] name=\"a\" author=\"b\" comments=\"c\"/>",
                   u"wrong attributes"},
        BrokenSkin{"EmptyFrames", "<info [0,10] name=\"a\" author=\"b\" comments=\"c\"/>", u"have no size"},
        BrokenSkin{"UnknownTag",
                   "<info [10,10] name=\"a\" author=\"b\" comments=\"c\"/><panel [0,0,1,1]><knob [0,0]/></panel>",
                   u"<knob>"},
        BrokenSkin{"WrongElementInALaterFrame",
                   "<info [10,10] name=\"a\" author=\"b\" comments=\"c\"/><panel [0,0,1,1]/>"
                   "<frame name=\"F\"><slider name=\"NoPlace\"/></frame>",
                   u"NoPlace"}),
    [](const testing::TestParamInfo<BrokenSkin>& info) { return std::string(info.param.name); });

TEST_F(SkinBuilderTest, BuildNeedsAPathAParentAndAnInfoReader) {
  const std::u16string path = WriteSkin(kInfo + "<panel [0,0,1,1]/>");
  EXPECT_EQ(m_context->builder->Build(nullptr, m_parent, nullptr, nullptr), nullptr);
  EXPECT_EQ(m_context->builder->Build(path.c_str(), nullptr, nullptr, nullptr), nullptr);
  SkinContext* bare = nullptr;
  ASSERT_EQ(CreateSkinContext(&bare, skintest::kTestKey), 1);
  // The element kinds are registered, so the info reader is what this context lacks, and the same
  // path and parent that are otherwise good now give null.
  ASSERT_TRUE(bare->registry->RegisterBuiltins());
  EXPECT_EQ(bare->builder->Build(path.c_str(), m_parent, nullptr, nullptr), nullptr) << "no info reader";
  bare->Release();
  // Creation returns 1 on success and -1 when the key or the place for the result is missing, so
  // the value must not be tested as a plain true or false.
  EXPECT_EQ(CreateSkinContext(&bare, nullptr), -1);
  EXPECT_EQ(CreateSkinContext(nullptr, skintest::kTestKey), -1);
}

// Adds nothing to its base; it gives the cache tests a suite name of their own.
class SkinImageCacheTest : public SkinBuilderTest {};

TEST_F(SkinImageCacheTest, APathIsLoadedOncePerDepth) {
  SkinImageCache* cache = m_context->imageCache;
  const std::u16string path = InFolder(u"strip.bmp");
  // The same handle is expected for a later request with the same path and depth, so the picture
  // belongs to the cache and the test does not delete it.
  HBITMAP colour = cache->Load(path.c_str(), 16);
  ASSERT_NE(colour, nullptr);
  std::u16string upper = path;
  for (char16_t& c : upper)
    c = static_cast<char16_t>(towupper(c));
  EXPECT_EQ(cache->Load(upper.c_str(), 16), colour) << "paths compare without case";
  // Depth is part of the key: a request for 8 bits must not be answered with the 16-bit picture
  // loaded before.
  HBITMAP grey = cache->Load(path.c_str(), 8);
  EXPECT_NE(grey, nullptr);
  EXPECT_NE(grey, colour) << "each depth is its own picture";
  EXPECT_EQ(cache->Load(nullptr, 16), nullptr);
}

TEST_F(SkinImageCacheTest, AFailedPictureIsTriedAgain) {
  SkinImageCache* cache = m_context->imageCache;
  const std::u16string path = InFolder(u"later.bmp");
  // The file does not exist yet. A failure is counted and reported but not remembered as the
  // answer for the path, so the load succeeds once the picture has been written.
  EXPECT_EQ(cache->Load(path.c_str(), 16), nullptr);
  EXPECT_TRUE(HasError(u"later.bmp"));
  EXPECT_EQ(cache->Failures(), 1u);
  Picture(u"later.bmp", 4, 4);
  EXPECT_NE(cache->Load(path.c_str(), 16), nullptr);
}

TEST_F(SkinImageCacheTest, DecodesThroughTheDecoderLibraryWithoutTheShells) {
  // The first library name cannot be found, while the null leaves the decoder at its usual one, so
  // the load has to fall back to the decoder.
  SkinImageCache::SetLibraryNamesForTesting(u"noshell.dll", nullptr);
  HBITMAP picture = m_context->imageCache->Load(InFolder(u"strip.bmp").c_str(), 8);
  ASSERT_NE(picture, nullptr);
  DIBSECTION section = {};
  ASSERT_NE(GetObjectW(picture, sizeof section, &section), 0);
  EXPECT_EQ(section.dsBm.bmWidth, 240);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 8) << "the decoder gives the depth asked";
}

// Pictures that cannot load leave their elements undrawn: the skin builds,
// and the reason stays on the error stack.
TEST_F(SkinImageCacheTest, WithoutAnyDecoderASkinWithPicturesBuildsWithoutThem) {
  // With both names unusable, loading fails even though the picture file exists.
  SkinImageCache::SetLibraryNamesForTesting(u"noshell.dll", u"nodecoder.dll");
  EXPECT_EQ(m_context->imageCache->Load(InFolder(u"strip.bmp").c_str(), 16), nullptr);
  // The same button would be refused if its file were not named at all; a named picture that
  // cannot be loaded is an error on the stack, not a failed build.
  EXPECT_NE(Build(kInfo + "<button [0,0,40,40] name=\"B\" file=\"strip.bmp\" src=[0,0,240,40]/>"),
            nullptr);
  EXPECT_TRUE(HasError(u"No picture decoder"));
  EXPECT_NE(Build(kInfo + "<panel [0,0,10,10] name=\"P\"/>"), nullptr) << "a skin without pictures";
}

// A skin made for a larger screen builds: its frames run past the screen.
TEST_F(SkinBuilderTest, SkinLargerThanTheScreenBuilds) {
  // The parent is 240x320, smaller in both directions, yet the frame's client area must keep the
  // full 480x640 and not be cut to fit.
  SkinFrameList* list = Build("<info [480,640] name=\"a\" author=\"b\" comments=\"c\"/><panel [0,0,10,10]/>");
  ASSERT_NE(list, nullptr);
  RECT size = {};
  GetClientRect(FrameOf(list, 0)->Handle(), &size);
  EXPECT_EQ(size.right, 480);
  EXPECT_EQ(size.bottom, 640);
}

}  // namespace
