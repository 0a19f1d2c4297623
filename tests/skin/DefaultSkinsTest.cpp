// The nine default skins: each builds at its screen size with every element
// the main window drives, draws as its golden screenshot, and staging puts
// all nine beside the program.
#include "foundation/FileFinder.h"
#include "skin/ButtonElement.h"
#include "skin/LevelElement.h"
#include "skin/SkinFixture.h"
#include "skin/SkinFrameList.h"
#include "skin/SkinInfo.h"
#include "skin/SliderElement.h"
#include "skin/TextElement.h"
#include "skin/TimeElement.h"
#include "support/DeviceTool.h"
#include "support/ScreenSupport.h"

#include <vocel/gdidebug.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

using skintest::SkinFixture;

// Compares the default skins with what the main window needs and with stored pictures. The
// parameterized test installs the skins, lets the set manager choose one for the screen, builds it
// under a parent window of that size, looks up the named elements, sets a fixed scene and hashes
// the screen. The layout test reads the skin sources as text and needs no window. The staging test
// works through the device tool and checks the files it leaves.
const WCHAR kSkinsFolder[] = u"\\Program Files\\Vocel\\Skins";

// Copies the skins as the build made them into the test's program folder.
void InstallDefaultSkins() {
  namespace fs = std::filesystem;
  const fs::path target = testing_support::HostPath("\\Program Files\\Vocel\\Skins");
  fs::create_directories(target);
  for (const auto& entry : fs::directory_iterator(fs::path(VOCEL_SOURCE_DIR) / "resources" / "skins")) {
    // rfind with position 0 tests for a prefix: folders whose names do not begin with "default"
    // are not installed.
    if (entry.path().filename().string().rfind("default", 0) == 0)
      fs::copy(entry.path(), target / entry.path().filename(), fs::copy_options::recursive);
  }
}

// FNV-1a of the screen; on a mismatch the screen goes to a PNG for a look.
void ExpectScreenHash(const std::string& name, uint64_t expected) {
  DIBSECTION section = {};
  // Asking for a DIBSECTION instead of a BITMAP also yields the address of the pixels, which the
  // loop reads directly.
  GetObjectW(gdidebug::ScreenBitmap(), sizeof section, &section);
  const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
  // The starting value and the multiplier are built into the expected hashes of the table;
  // changing either makes every row fail.
  uint64_t hash = 1469598103934665603ull;
  // bmWidthBytes is the length of a stored row including its padding, so the hash covers whole
  // rows and depends on the screen's pixel format as well as on what is drawn.
  for (size_t i = 0; i < static_cast<size_t>(section.dsBm.bmWidthBytes) * section.dsBm.bmHeight; ++i)
    hash = (hash ^ bits[i]) * 1099511628211ull;
  if (hash == expected)
    return;
  const std::string png = std::string(VOCEL_BUILD_DIR) + "/tests/skin-" + name + ".png";
  gdidebug::WriteBitmapPng(gdidebug::ScreenBitmap(), png);
  // The hash is printed as a C++ literal, ready to be put in the table once the picture has been
  // looked at and the new drawing is wanted.
  ADD_FAILURE() << name << ": screen hash 0x" << std::hex << hash << "ull, expected 0x" << expected
                << "ull (picture: " << png << ")";
}

// One screen size and what its skin must show. The screen text and the two numbers have to name
// the same size: the text selects the screen, the numbers check it and size the parent window.
struct DefaultCase {
  const char* name;
  const char* screen;
  int width;
  int height;
  bool filesFrame;  // the file list lives in a frame "Files"
  uint64_t hash;    // of the screen in the scene below
};

void PrintTo(const DefaultCase& row, std::ostream* out) { *out << row.name; }

class DefaultSkins : public SkinFixture, public testing::WithParamInterface<DefaultCase> {
 protected:
  void TearDown() override {
    SkinFixture::TearDown();  // the frames, before their parent
    // The parent is still null when the test returned early because it ran in another process.
    if (m_parent)
      DestroyWindow(m_parent);
  }

  // Makes the parent window, installs the skins and builds the one the manager picks. The path is
  // not given by the test, so a wrong choice shows up as a wrong size in the skin's info. Returns
  // null when no skin fits or the build fails.
  SkinFrameList* BuildForTheScreen() {
    WNDCLASSW parentClass = {};
    parentClass.lpfnWndProc = &DefWindowProcW;
    parentClass.lpszClassName = u"SkinTestScreen";
    RegisterClassW(&parentClass);
    m_parent = CreateWindowExW(0, u"SkinTestScreen", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, GetParam().width,
                               GetParam().height, nullptr, nullptr, nullptr, nullptr);
    InstallDefaultSkins();
    m_context->setManager->SetSkinsFolder(kSkinsFolder);
    WCHAR path[MAX_PATH];
    if (!m_context->setManager->GetSkinPathForScreen(GetParam().width, GetParam().height, path))
      return nullptr;
    return m_context->builder->Build(path, m_parent, &m_listener, nullptr);
  }

  HWND m_parent = nullptr;
};

// What the main window and its parts look up by name, and of which kind.
const struct {
  const char* name;
  const char* kind;
} kMainElements[] = {{"Rec", "button"},      {"Play", "button"},   {"Stop", "button"}, {"Prev", "button"},
                     {"Next", "button"},     {"VolUp", "button"},  {"VolDown", "button"},
                     {"VolLevel", "level"},  {"Volume", "slider"}, {"Track", "slider"}, {"Time", "time"},
                     {"Title", "text"},      {"Info", "text"}};

TEST_P(DefaultSkins, BuildAtTheirSizeWithEveryElementTheMainWindowDrives) {
  const DefaultCase& c = GetParam();
  // Set before RunsOnScreen is asked. When that returns false, nothing has been built here, which
  // TearDown allows for.
  setenv("VOCEL_SCREEN", c.screen, 1);
  if (!testing_support::RunsOnScreen(c.width, c.height))
    return;  // ran in a process of its own with that screen
  SkinFrameList* list = BuildForTheScreen();
  ASSERT_NE(list, nullptr);
  // A skin can build and still leave errors, for instance for a picture that did not load, so a
  // list that is not null is not enough.
  for (const std::u16string& error : Errors())
    ADD_FAILURE() << "error record: " << std::string(error.begin(), error.end());
  EXPECT_EQ(list->info->width, c.width);
  EXPECT_EQ(list->info->height, c.height);
  SkinFrame* main = list->FrameAt(0);
  for (const auto& wanted : kMainElements) {
    SkinElement* element = main->FindByName(wanted.name);
    ASSERT_NE(element, nullptr) << wanted.name;
    // The kind is checked before the casts further down, which are static and would go wrong
    // silently on an element of another type.
    EXPECT_STREQ(element->Kind()->typeName, wanted.kind) << wanted.name;
  }
  // The file list is looked for in the main frame unless some frame holds an element named
  // "Files". In the table only the 176x220 skin has such a frame.
  SkinFrame* files = main;
  for (int i = 0; i < list->Count(); ++i) {
    if (list->FrameAt(i)->FindByName("Files"))
      files = list->FrameAt(i);
  }
  EXPECT_EQ(files != main, c.filesFrame);
  ASSERT_NE(files->FindByName("FileList"), nullptr);
  ASSERT_NE(files->FindByName("FileDir"), nullptr);

  // The parts as the main window drives them.
  SliderElement* track = static_cast<SliderElement*>(main->FindByName("Track"));
  for (const char* fill : {"RecL", "PlayL"}) {
    // SelectFill makes one named level the target of the slider's later calls; reading the maximum
    // back from the level itself proves the link. PlayL comes last and stays selected, so the
    // value of 100 set below fills a third of that level. The order is therefore part of the
    // hashed picture.
    track->SelectFill(fill);
    track->SetMax(300);
    EXPECT_EQ(static_cast<LevelElement*>(main->FindByName(fill))->GetMax(), 300u) << fill << " is a fill of Track";
  }
  track->SetValue(100);
  track->ShowMarks(true);
  track->AddMark(200, 0);
  SliderElement* volume = static_cast<SliderElement*>(main->FindByName("Volume"));
  volume->SelectFill("VolL");
  volume->SetMax(65535);
  volume->SetValue(40000);
  // Read from the level, not the slider, to show that the value was passed on to the selected
  // fill.
  EXPECT_EQ(static_cast<LevelElement*>(main->FindByName("VolL"))->GetValue(), 40000u);
  LevelElement* meter = static_cast<LevelElement*>(main->FindByName("VolLevel"));
  meter->SetMax(255);
  meter->SetValue(170);
  TimeElement* time = static_cast<TimeElement*>(main->FindByName("Time"));
  time->SetTime(0, 754000);
  // One positive and one negative time, so the picture covers both signs.
  time->SetTime(1, -3723000);
  // The last changes put a button in another state, one pressed, one disabled and a text out of
  // sight. Any change to this scene changes the hashes.
  static_cast<ButtonElement*>(main->FindByName("Rec"))->SetState(1);
  static_cast<ButtonElement*>(main->FindByName("Play"))->SetPressed(true, false, 0);
  main->FindByName("Next")->Enable(false);
  main->FindByName("Info")->Show(SW_HIDE);
  // No message loop runs here, so pending painting is forced now; otherwise the hash could be
  // taken of an older picture.
  UpdateWindow(m_parent);
  ExpectScreenHash(c.name, c.hash);
}

// A hash holds for one size and exactly the scene set up above. Only the small skin has its file
// list in a separate frame.
INSTANTIATE_TEST_SUITE_P(
    SkinSet, DefaultSkins,
    testing::Values(DefaultCase{"Portrait240x320", "240x320", 240, 320, false, 0x8438473a459c5a55ull},
                    DefaultCase{"Landscape320x240", "320x240", 320, 240, false, 0x17c2b5352cce676bull},
                    DefaultCase{"Portrait480x640", "480x640", 480, 640, false, 0x910080780576320ull},
                    DefaultCase{"Landscape640x480", "640x480", 640, 480, false, 0x8385e465a78ba6beull},
                    DefaultCase{"Square240x240", "240x240", 240, 240, false, 0xb0f90eea7075a6f4ull},
                    DefaultCase{"Square480x480", "480x480", 480, 480, false, 0x8926f0d3f680240ull},
                    DefaultCase{"Small176x220", "176x220", 176, 220, true, 0x99c4d525a58ef225ull},
                    DefaultCase{"Portrait480x800", "480x800", 480, 800, false, 0x41104dddf0c7e98aull},
                    DefaultCase{"Landscape800x480", "800x480", 800, 480, false, 0x82562fdc6fab5147ull}),
    [](const testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

// The main window has the screen less the soft-key bar (26 pixels a
// density step): every element of the main screen stands above it.
TEST(DefaultSkinLayouts, EveryElementOfTheMainScreenStandsAboveTheSoftKeys) {
  const struct {
    const char* folder;
    int width;
    int height;
  } skins[] = {{"default", 240, 320},          {"default_land", 320, 240},   {"default_vga", 480, 640},
               {"default_vga_land", 640, 480}, {"default_sq", 240, 240},     {"default_vga_sq", 480, 480},
               {"default_sp", 176, 220},       {"default_wvga", 480, 800},   {"default_wvga_land", 800, 480}};
  // Exactly two spaces before the tag select the direct children of the main screen. Deeper
  // elements are positioned relative to their parents, so their numbers could not be compared with
  // the screen height.
  const std::regex element(R"(^  <(\w+) \[(\d+),(\d+),(\d+),(\d+)\])");
  for (const auto& skin : skins) {
    // The shorter side decides, so both orientations of a size get the same bar. For 480x640 the
    // density is 2, the bar 52 pixels and the lowest allowed bottom 588; for 176x220 they are 1,
    // 26 and 194.
    const int density = std::min(skin.width, skin.height) >= 480 ? 2 : 1;
    const int bar = 26 * density;
    std::ifstream file(std::filesystem::path(VOCEL_SOURCE_DIR) / "resources" / "skins" / skin.folder / "default.ts");
    ASSERT_TRUE(file) << skin.folder;
    int checked = 0;
    // Reading stops at the first frame tag at the start of a line, because what follows belongs to
    // another frame and not to the main screen.
    for (std::string line; std::getline(file, line) && line.rfind("<frame", 0) != 0;) {
      std::smatch found;
      if (!std::regex_search(line, found, element))
        continue;
      // filedir and filelist take left, top, right and bottom.
      const bool corners = found[1] == "filedir" || found[1] == "filelist";
      // The groups are tag, left, top and two more numbers. For most elements these are width and
      // height, so the bottom is top plus height; for the two file elements the fifth group
      // already is the bottom.
      const int bottom = corners ? std::stoi(found[5]) : std::stoi(found[3]) + std::stoi(found[5]);
      EXPECT_LE(bottom, skin.height - bar) << skin.folder << ": " << line;
      ++checked;
    }
    // Guards against a check that passes because the pattern matched nothing, for example after
    // the files were indented differently.
    EXPECT_GT(checked, 10) << skin.folder;
  }
}

// A first run on one screen deletes the other sizes' skins; staging the
// device again (as script/run does) brings all nine back.
TEST(DefaultSkinsStaging, StagingPutsEveryDefaultSkinBack) {
  const std::string bin = testing_support::BuildBinFolder();
  // The first staging guarantees that there is a folder to delete; the second has to restore it in
  // a program folder that is otherwise already filled.
  ASSERT_EQ(testing_support::RunDeviceTool({"stage", bin}).exitCode, 0);
  ASSERT_TRUE(DeleteTree(u"\\Program Files\\Vocel\\Skins\\default_wvga"));
  ASSERT_EQ(testing_support::RunDeviceTool({"stage", bin}).exitCode, 0);
  for (const WCHAR* folder : {u"default", u"default_land", u"default_vga", u"default_vga_land", u"default_sq",
                              u"default_vga_sq", u"default_sp", u"default_wvga", u"default_wvga_land"}) {
    const std::u16string skin = std::u16string(kSkinsFolder) + u"\\" + folder + u"\\default.ts";
    EXPECT_NE(GetFileAttributesW(skin.c_str()), INVALID_FILE_ATTRIBUTES) << std::string(skin.begin(), skin.end());
  }
}

}  // namespace
