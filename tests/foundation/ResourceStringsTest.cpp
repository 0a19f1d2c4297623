/*
 * Covers the choice of a language module, string lookups and message boxes. LanguageTest puts a
 * built module file into the device's folder and the language number into the registry, and
 * LoadLanguage then goes by both, so they have to be in place before it is called. The outcome is
 * kept in the globals ResourceInstance, ExeInstance and LanguageId, and LoadResString draws on the
 * chosen module. Since these globals outlive a test, TearDown resets them.
 */
#include <gtest/gtest.h>
#include <vocel/testhooks.h>

#include "foundation/RegKey.h"
#include "foundation/ResourceStrings.h"
#include "support/TestDevice.h"

#include <sys/stat.h>

#include <string>

namespace {

// The name carries no language suffix: for 0x0407 it leads to Lang\Vocel.0407.mui.
constexpr const WCHAR* kModuleName = u"Lang\\Vocel";  // beside the program
constexpr const WCHAR* kAppKey = u"Software\\Tarvo\\Vocel";

std::string BuiltModule(const char* name) {
  return testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/tests/langmodules/" + name);
}

class LanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    mkdir(testing_support::HostPath("\\Program Files\\Vocel").c_str(), 0755);
    mkdir(testing_support::HostPath("\\Program Files\\Vocel\\Lang").c_str(), 0755);
    device::ClearMessageBoxes();
  }
  // FreeLanguage comes first, while ResourceInstance still names the loaded module. Without the
  // reset, a test that loads no language could take its strings from the module of the test
  // before.
  void TearDown() override {
    FreeLanguage();
    ResourceInstance = nullptr;
    ExeInstance = nullptr;
    LanguageId = 0x0409;
  }

  // Empty bytes stand for the module as built; a caller passes its own to install a changed copy.
  void InstallModule(const char* name, std::string bytes = std::string()) {
    if (bytes.empty())
      bytes = BuiltModule(name);
    ASSERT_FALSE(bytes.empty()) << name << " was not built";
    ASSERT_TRUE(testing_support::WriteHostFile(
        testing_support::HostPath(std::string("\\Program Files\\Vocel\\Lang\\") + name), bytes));
  }

  // Writes through the raw handle, so that a row can choose a type and length that do not fit a
  // language number.
  void SetLangId(DWORD type, const std::string& bytes) {
    RegKey key(kAppKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    ASSERT_EQ(RegSetValueExW(key.Handle(), u"LangID", 0, type,
                             reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size())),
              ERROR_SUCCESS);
  }

  static HINSTANCE Program() { return GetModuleHandleW(nullptr); }

  // String 712 differs between the three sources, Deutsch in the German module, English (module)
  // in the English one and English in the program, so it tells which of them was used.
  static std::u16string LanguageName() {
    WCHAR name[64];
    return LoadResString(712, name, 64);
  }
};

std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

TEST_F(LanguageTest, GermanModuleServesStringsMenusAndDialogs) {
  InstallModule("Vocel.0407.mui");
  SetLangId(REG_DWORD, Dword(0x0407));
  LoadLanguage(Program(), u"Vocel", kModuleName);
  EXPECT_EQ(GetLanguageId(), 0x0407);
  ASSERT_NE(ResourceInstance, ExeInstance);
  EXPECT_EQ(LanguageName(), u"Deutsch");
  WCHAR text[64];
  EXPECT_EQ(std::u16string(LoadResString(37001, text, 64)), u"Encoder kann nicht ge\u00f6ffnet werden!");
  // Strings the module lacks are not taken from the program.
  EXPECT_EQ(std::u16string(LoadResString(37005, text, 64)), u"");
  EXPECT_EQ(std::u16string(LoadResString(37005, text, 64, ExeInstance)),
            u"Cannot encode data! Check free space.");
  const HRSRC dialog = FindResourceW(ResourceInstance, MAKEINTRESOURCEW(501), RT_DIALOG);
  EXPECT_NE(dialog, nullptr);
  EXPECT_NE(FindResourceW(ResourceInstance, MAKEINTRESOURCEW(699), RT_MENU), nullptr);
  EXPECT_NE(dialog, FindResourceW(ExeInstance, MAKEINTRESOURCEW(501), RT_DIALOG)) << "the module's own dialog";
  FreeLanguage();
  EXPECT_EQ(ResourceInstance, nullptr);
}

struct LanguageCase {
  const char* name;
  DWORD type;          // REG_NONE: no LangID value
  std::string bytes;
  bool german;         // which modules are installed
  bool english;
  bool damagedGerman;
  WORD expectedId;
  const char16_t* expectedName;
};

void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.name; }

// Uses WithParamInterface rather than TestWithParam, because LanguageTest already brings in
// testing::Test and a second copy of that base would be ambiguous.
class LanguageFallback : public LanguageTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageFallback, LoadsTheModuleOrFallsBack) {
  const LanguageCase& row = GetParam();
  if (row.german)
    InstallModule("Vocel.0407.mui");
  if (row.english)
    InstallModule("Vocel.0409.mui");
  if (row.damagedGerman) {
    std::string bytes = BuiltModule("Vocel.0407.mui");
    // A nonzero mask is sure to change the byte while the file keeps its size, so the module is
    // there but has to be refused.
    bytes[bytes.size() / 2] ^= 0x55;
    InstallModule("Vocel.0407.mui", bytes);
  }
  if (row.type != REG_NONE)
    SetLangId(row.type, row.bytes);
  LoadLanguage(Program(), u"Vocel", kModuleName);
  EXPECT_EQ(GetLanguageId(), row.expectedId);
  EXPECT_EQ(LanguageName(), row.expectedName);
}

// English asked for directly comes from the program even when an English module is installed, but
// as the fallback for a German module it comes from the English module first and from the program
// last. The low word of a four-byte value counts, so 0x12340407 selects 0x0407; a two-byte value
// is ignored.
INSTANTIATE_TEST_SUITE_P(
    ResourceStrings, LanguageFallback,
    testing::Values(
        LanguageCase{"NoLangId", REG_NONE, "", true, true, false, 0x0409, u"English"},
        LanguageCase{"German", REG_DWORD, Dword(0x0407), true, true, false, 0x0407, u"Deutsch"},
        LanguageCase{"HighWordIgnored", REG_DWORD, Dword(0x12340407), true, false, false, 0x0407, u"Deutsch"},
        LanguageCase{"TwoByteValueIgnored", REG_BINARY, std::string("\x07\x04", 2), true, true, false, 0x0409, u"English"},
        LanguageCase{"FourByteBinaryCounts", REG_BINARY, Dword(0x0407), true, false, false, 0x0407, u"Deutsch"},
        LanguageCase{"ZeroMeansEnglish", REG_DWORD, Dword(0), true, true, false, 0x0409, u"English"},
        LanguageCase{"MissingGermanFallsBackToEnglishModule", REG_DWORD, Dword(0x0407), false, true, false, 0x0409, u"English (module)"},
        LanguageCase{"DamagedGermanFallsBackToEnglishModule", REG_DWORD, Dword(0x0407), false, true, true, 0x0409, u"English (module)"},
        LanguageCase{"NoModulesFallBackToTheProgram", REG_DWORD, Dword(0x0407), false, false, false, 0x0409, u"English"},
        LanguageCase{"EnglishUsesTheProgramEvenWithAModule", REG_DWORD, Dword(0x0409), true, true, false, 0x0409, u"English"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST_F(LanguageTest, ModuleNamesAbsoluteForcedAndNone) {
  InstallModule("Vocel.0407.mui");
  SetLangId(REG_DWORD, Dword(0x0407));
  // The extension gives way to the language suffix, so Vocel.dll leads to Vocel.0407.mui.
  LoadLanguage(Program(), u"Vocel", u"\\Program Files\\Vocel\\Lang\\Vocel.dll");
  EXPECT_EQ(LanguageName(), u"Deutsch");
  FreeLanguage();

  // Forced: the program's own name with the language suffix, even for 0409.
  SetLangId(REG_DWORD, Dword(0x0409));
  WCHAR programPath[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(Program(), programPath, MAX_PATH), 0u);
  // The iterator pair narrows each WCHAR to one char, which keeps the path intact just for
  // characters that fit.
  std::string host = testing_support::HostPath(std::string(programPath, programPath + std::u16string(programPath).size()));
  ASSERT_TRUE(testing_support::WriteHostFile(host + ".0409.mui", BuiltModule("Vocel.0409.mui")));
  LoadLanguage(Program(), u"Vocel", LANGUAGE_MODULE_FORCE);
  EXPECT_EQ(LanguageName(), u"English (module)");
  FreeLanguage();

  SetLangId(REG_DWORD, Dword(0x0407));
  // The program serves the strings here although the number is 0x0407 and the German module is
  // installed.
  LoadLanguage(Program(), u"Vocel", LANGUAGE_MODULE_NONE);
  EXPECT_EQ(ResourceInstance, ExeInstance);
  EXPECT_EQ(LanguageName(), u"English");
}

// Room for 8 gives 7 characters and the terminator, here "Cannot" with its space. A missing string
// empties the buffer, and a room of 0 leaves it untouched.
TEST(LoadResString, CutsTerminatesAndEmptiesOnMissing) {
  WCHAR buffer[8];
  EXPECT_EQ(std::u16string(LoadResString(37005, buffer, 8)), u"Cannot ");
  EXPECT_EQ(std::u16string(LoadResString(4, buffer, 8)), u"");
  buffer[0] = u'#';
  LoadResString(710, buffer, 0);
  EXPECT_EQ(buffer[0], u'#');
}

struct CaptionCase {
  const char* name;
  UINT flags;
  const char16_t* caption;
};

void PrintTo(const CaptionCase& row, std::ostream* out) { *out << row.name; }

class MessageBoxCaptions : public testing::TestWithParam<CaptionCase> {};

// Caption number 0 lets the icon choose the caption. The record of boxes is shared between tests
// and this class has no SetUp to clear it, so the test does that before its one call.
TEST_P(MessageBoxCaptions, FollowTheIcon) {
  device::ClearMessageBoxes();
  ShowMessageBox(nullptr, GetParam().flags, 0, 37001);
  auto boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, GetParam().caption);
  EXPECT_EQ(boxes[0].text, u"Cannot open encoder!");
  EXPECT_EQ(boxes[0].type, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    ShowMessageBox, MessageBoxCaptions,
    testing::Values(CaptionCase{"Hand", MB_ICONHAND, u"Warning"},
                    CaptionCase{"Question", MB_ICONQUESTION, u"Warning"},
                    CaptionCase{"Exclamation", MB_ICONEXCLAMATION, u"Warning"},
                    CaptionCase{"NoIcon", MB_OK, u"ERROR"},
                    CaptionCase{"Information", MB_ICONINFORMATION, u"ERROR"}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

// The arguments after text number 37002 fill its format. The 3000 letters are cut so that 2047
// characters remain, which makes 2048 with a terminator. A missing caption string gives ERROR even
// while German is loaded, whose own caption 711 is FEHLER.
TEST_F(LanguageTest, MessageTextIsAFormatAndIsCutAt2047) {
  InstallModule("Vocel.0407.mui");
  SetLangId(REG_DWORD, Dword(0x0407));
  LoadLanguage(Program(), u"Vocel", kModuleName);
  ShowMessageBox(nullptr, MB_OK, 711, 37002, u"a.wav", 80);
  std::u16string longName(3000, u'n');
  ShowMessageBox(nullptr, MB_OK, 4, 37002, longName.c_str(), 80);
  auto boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Datei a.wav kann nicht angelegt werden (80)");
  EXPECT_EQ(boxes[0].caption, u"FEHLER");
  EXPECT_EQ(boxes[1].text.size(), 2047u);
  EXPECT_EQ(boxes[1].caption, u"ERROR");  // caption string 4 is missing
}

}  // namespace
