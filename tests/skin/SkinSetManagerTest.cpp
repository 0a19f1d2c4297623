// Choosing a skin for a screen: the registry's choice, the defaults,
// installed skins, the best fit, and the first run's clean-up.
#include "foundation/RegKey.h"
#include "skin/SkinFixture.h"
#include "skin/SkinInfo.h"

#include <string>
#include <vector>

namespace {

using skintest::SkinFixture;

const WCHAR kSkins[] = u"\\Skins";

// Works on the set manager of the fixture's skin context. The helpers below write skin files and
// registry values for the manager to find, so a test sets up its files and values before the call
// that reads them.
class SkinSetManagerTest : public SkinFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first, because m_context is read right after it.
    SkinFixture::SetUp();
    m_manager = m_context->setManager;
  }

  // A skin file of a size at a device path (its folder is made).
  static void SkinFile(const std::u16string& path, int width, int height, const char* name = "s") {
    const size_t folder = path.rfind(u'\\');
    // Makes only the last folder of the path. The result is ignored, since the call fails when the
    // folder exists already, as when several skins share \Other.
    CreateDirectoryW(path.substr(0, folder).c_str(), nullptr);
    const std::string text = "<info [" + std::to_string(width) + "," + std::to_string(height) + "] name=\"" + name +
                             "\" author=\"a\" comments=\"c\"/>\n";
    // The path is narrowed character by character, so it must be plain ASCII.
    ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(std::string(path.begin(), path.end())), text));
  }

  // The folder begins with its own backslash, as it is joined straight to kSkins: \default gives
  // \Skins\default\default.ts.
  static void DefaultSkin(const WCHAR* folder, int width, int height) {
    SkinFile(std::u16string(kSkins) + folder + u"\\default.ts", width, height, "default");
  }

  void Value(const WCHAR* name, const WCHAR* text) {
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, skintest::kTestKey, name, text));
  }

  // Describes each known skin as size and name, such as "240x320 default", in index order, so one
  // comparison checks both content and order.
  std::vector<std::string> KnownNames() {
    std::vector<std::string> names;
    for (int i = 0; i < m_manager->Count(); ++i) {
      SkinInfo* info = nullptr;
      EXPECT_TRUE(m_manager->Get(i, &info));
      names.push_back(std::to_string(info->width) + "x" + std::to_string(info->height) + " " + info->name);
    }
    return names;
  }

  SkinSetManager* m_manager = nullptr;
};

TEST_F(SkinSetManagerTest, TheChoiceForAScreenIsTheRegistrysElseTheDefault) {
  WCHAR path[MAX_PATH];
  // Fails even for a size that has a default, because the default's path is built on the skins
  // folder.
  EXPECT_FALSE(m_manager->GetSkinPathForScreen(240, 320, path)) << "no skins folder yet";
  m_manager->SetSkinsFolder(kSkins);
  ASSERT_TRUE(m_manager->GetSkinPathForScreen(240, 320, path));
  EXPECT_EQ(std::u16string(path), u"\\Skins\\default\\default.ts");
  ASSERT_TRUE(m_manager->GetSkinPathForScreen(800, 480, path));
  EXPECT_EQ(std::u16string(path), u"\\Skins\\default_wvga_land\\default.ts");
  EXPECT_FALSE(m_manager->GetSkinPathForScreen(360, 640, path)) << "no default of that size";
  EXPECT_FALSE(m_manager->GetSkinPathForScreen(240, 320, nullptr));

  m_manager->SetSkinPathForScreen(360, 640, u"\\My Skins\\tall.ts");
  ASSERT_TRUE(m_manager->GetSkinPathForScreen(360, 640, path));
  EXPECT_EQ(std::u16string(path), u"\\My Skins\\tall.ts");
  WCHAR stored[MAX_PATH];
  // The value name is made of the screen size, so each size keeps its own choice: 360 by 640 is
  // stored under W360H640.
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, skintest::kTestKey, u"W360H640", stored, MAX_PATH));
  EXPECT_EQ(std::u16string(stored), u"\\My Skins\\tall.ts");
  m_manager->SetSkinPathForScreen(360, 640, nullptr);  // ignored
  ASSERT_TRUE(m_manager->GetSkinPathForScreen(360, 640, path));
}

TEST_F(SkinSetManagerTest, InstalledSkinsComeFirstThenTheDefaultsThatCanBeRead) {
  m_manager->SetSkinsFolder(kSkins);
  DefaultSkin(u"\\default", 240, 320);
  DefaultSkin(u"\\default_sp", 176, 220);
  CreateDirectoryW(u"\\Skins\\default_land", nullptr);  // a file without info section
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Skins\\default_land\\default.ts"),
                                             "<panel [0,0]/>"));
  SkinFile(u"\\Other\\a.ts", 320, 320, "installed");
  // Of the four values set here, only this one adds a skin. InstSkinGone points to a file that
  // does not exist, MyInstSkin does not begin with InstSkin and repeats the same file, and
  // InstSkinB holds a number instead of a path.
  Value(u"InstSkinA", u"\\Other\\a.ts");
  Value(u"InstSkinGone", u"\\Other\\gone.ts");
  Value(u"MyInstSkin", u"\\Other\\a.ts");
  RegKey key(skintest::kTestKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_TRUE(key.SetDword(u"InstSkinB", 7));
  key.Close();

  EXPECT_TRUE(m_manager->Enumerate());
  EXPECT_EQ(KnownNames(), (std::vector<std::string>{"320x320 installed", "240x320 default", "176x220 default"}));
  EXPECT_TRUE(m_manager->Enumerate());
  EXPECT_EQ(m_manager->Count(), 3) << "collected once";
  // Index 1 is the 240 by 320 default, after the installed skin. Width and height are not
  // interchangeable, and an index equal to the count gives false.
  EXPECT_TRUE(m_manager->Fits(1, 240, 320));
  EXPECT_FALSE(m_manager->Fits(1, 320, 240));
  EXPECT_FALSE(m_manager->Fits(3, 240, 320));
  SkinInfo* info = nullptr;
  EXPECT_FALSE(m_manager->Get(3, &info));
  EXPECT_FALSE(m_manager->Get(-1, &info));
  // Compares pointers: both spellings must give the same SkinInfo, so the path is matched without
  // regard to case.
  EXPECT_EQ(m_manager->LoadInfo(u"\\OTHER\\A.TS"), m_manager->LoadInfo(u"\\Other\\a.ts")) << "remembered by path";
  EXPECT_EQ(m_manager->LoadInfo(u"\\Other\\later.ts"), nullptr);
  SkinFile(u"\\Other\\later.ts", 10, 10);
  EXPECT_NE(m_manager->LoadInfo(u"\\Other\\later.ts"), nullptr) << "a failure is not remembered";
}

struct BestCase {
  const char* name;
  std::vector<std::pair<int, int>> installed;  // in registry order
  int width, height;
  int expected;  // index among the installed, -1 none
};

void PrintTo(const BestCase& row, std::ostream* out) { *out << row.name; }

// The fixture is already a gtest class, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class SkinSetBestCases : public SkinSetManagerTest, public testing::WithParamInterface<BestCase> {};

TEST_P(SkinSetBestCases, FindsTheExactSizeElseTheLargestThatFits) {
  const BestCase& c = GetParam();
  // Row 0 becomes \Other\a.ts under the value InstSkina, row 1 b.ts under InstSkinb, and so on,
  // which keeps registry order equal to row order. No skins folder is set, so the defaults play no
  // part.
  for (size_t i = 0; i < c.installed.size(); ++i) {
    const std::u16string path = u"\\Other\\" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".ts";
    SkinFile(path, c.installed[i].first, c.installed[i].second);
    Value((u"InstSkin" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str(), path.c_str());
  }
  // Starts at a value no case expects, so the -1 cases prove that FindBest writes the index even
  // when it finds nothing.
  int best = 99;
  EXPECT_EQ(m_manager->FindBest(c.width, c.height, &best), c.expected >= 0);
  EXPECT_EQ(best, c.expected);
}

// For 360 by 640, the 480 wide skin does not fit and 176 by 220 is smaller, so 240 by 320 at index
// 0 wins. A later skin takes over when it is no smaller on either side: 240 by 320 replaces 240 by
// 240 although the widths are equal, but not the other way round.
INSTANTIATE_TEST_SUITE_P(
    SkinSetManager, SkinSetBestCases,
    testing::Values(BestCase{"Exact", {{240, 240}, {240, 320}}, 240, 320, 1},
                    BestCase{"LargestThatFits", {{240, 320}, {480, 640}, {176, 220}}, 360, 640, 0},
                    BestCase{"FirstKeptUnlessLargerBoth", {{240, 320}, {240, 240}}, 240, 400, 0},
                    BestCase{"LaterLargerInBothWins", {{240, 240}, {240, 320}}, 240, 400, 1},
                    BestCase{"NoneFits", {{480, 640}}, 240, 320, -1},
                    BestCase{"NoSkins", {}, 240, 320, -1}),
    [](const testing::TestParamInfo<BestCase>& info) { return std::string(info.param.name); });

// On a 240 by 320 screen two defaults survive: the one of that size and the 320 by 240 one for the
// turned screen. The other seven folders must go.
TEST_F(SkinSetManagerTest, TheFirstRunDeletesTheDefaultsThisScreenNeverUses) {
  const struct {
    const WCHAR* folder;
    int width, height;
  } defaults[] = {{u"\\default", 240, 320},     {u"\\default_land", 320, 240},     {u"\\default_vga", 480, 640},
                  {u"\\default_vga_land", 640, 480}, {u"\\default_sq", 240, 240}, {u"\\default_vga_sq", 480, 480},
                  {u"\\default_sp", 176, 220},  {u"\\default_wvga", 480, 800},     {u"\\default_wvga_land", 800, 480}};
  for (const auto& d : defaults)
    DefaultSkin(d.folder, d.width, d.height);
  m_manager->SetSkinsFolder(kSkins);
  m_manager->RemoveUnneededDefaults();  // the test screen is 240 x 320; its system keeps swapped sizes
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  std::vector<std::u16string> kept;
  for (const auto& d : defaults) {
    // Asks about the folder and not the file in it, so a folder left empty would still count as
    // kept.
    if (GetFileAttributesW((std::u16string(kSkins) + d.folder).c_str()) != INVALID_FILE_ATTRIBUTES)
      kept.push_back(d.folder);
  }
  EXPECT_EQ(kept, (std::vector<std::u16string>{u"\\default", u"\\default_land"}));
  // Nothing here calls Enumerate, so all nine skins must have been read before the folders were
  // deleted.
  EXPECT_EQ(m_manager->Count(), 9) << "skins known before stay known";
}

}  // namespace
