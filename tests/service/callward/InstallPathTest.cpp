// Where the call watcher finds the program: only a folder below the
// device's program folder, read whole from the installation key.

#include "service/callward/InstallPath.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <windows.h>

#include <string>

namespace {

// One stored registry value and what reading it should give.
struct InstallCase {
  const char* name;
  // When false, nothing is stored and the remaining value fields are unused.
  bool present;
  DWORD type;
  std::u16string value;
  bool terminated;  // stored with its NUL
  bool found;
  // The full path of the program, not just its folder; unused when found is false.
  std::u16string path;
};

class ReadInstallPathTable : public ::testing::TestWithParam<InstallCase> {};

// Writes the value exactly as the case describes it, including a wrong type or a missing
// terminator.
void StoreInstallDir(const InstallCase& c) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // \Program Files\Vocel has 20 characters: 42 bytes with its NUL, 40 without. Reading one
  // character past size() is allowed, because c_str() ends in a NUL.
  DWORD bytes = static_cast<DWORD>((c.value.size() + (c.terminated ? 1 : 0)) * sizeof(WCHAR));
  ASSERT_EQ(RegSetValueExW(key, kInstallDirValue, 0, c.type, reinterpret_cast<const BYTE*>(c.value.c_str()), bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The card and the plain folder \Fake exist in every case, so the card cases differ by what the
// folder is and not by whether it exists.
TEST_P(ReadInstallPathTable, BuildsOnlyAPathInsideTheProgramFolder) {
  const InstallCase& c = GetParam();
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Storage Card", 0, &error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\Fake", nullptr));
  if (c.present)
    StoreInstallDir(c);
  WCHAR path[MAX_PATH];
  EXPECT_EQ(ReadInstallPath(path), c.found);
  // The buffer starts uninitialised, so this also requires a refused read to leave an empty,
  // terminated string in it.
  EXPECT_EQ(std::u16string(path), c.found ? c.path : u"");
}

// 15 + 200 = 215 characters; with \Vocel.exe that makes 225, which fits in MAX_PATH (260). The 50
// further characters of TooLongForAPath bring the folder alone to 265.
const std::u16string kLongFolder = u"\\Program Files\\" + std::u16string(200, u'v');

INSTANTIATE_TEST_SUITE_P(
    Values, ReadInstallPathTable,
    ::testing::Values(
        InstallCase{"Missing", false, REG_SZ, u"", true, false, u""},
        InstallCase{"Empty", true, REG_SZ, u"", true, false, u""},
        InstallCase{"Installed", true, REG_SZ, u"\\Program Files\\Vocel", true, true,
                    u"\\Program Files\\Vocel\\Vocel.exe"},
        InstallCase{"OtherCase", true, REG_SZ, u"\\program files\\Vocel", true, true,
                    u"\\program files\\Vocel\\Vocel.exe"},
        InstallCase{"TrailingSeparator", true, REG_SZ, u"\\Program Files\\Vocel\\", true, true,
                    u"\\Program Files\\Vocel\\Vocel.exe"},
        InstallCase{"WithoutNul", true, REG_SZ, u"\\Program Files\\Vocel", false, true,
                    u"\\Program Files\\Vocel\\Vocel.exe"},
        InstallCase{"LongerThan129", true, REG_SZ, kLongFolder, true, true, kLongFolder + u"\\Vocel.exe"},
        InstallCase{"TooLongForAPath", true, REG_SZ, kLongFolder + std::u16string(50, u'w'), true, false, u""},
        InstallCase{"Relative", true, REG_SZ, u"Program Files\\Vocel", true, false, u""},
        InstallCase{"ProgramFolderItself", true, REG_SZ, u"\\Program Files", true, false, u""},
        InstallCase{"OutsideProgramFolder", true, REG_SZ, u"\\Windows", true, false, u""},
        InstallCase{"LookAlikeFolder", true, REG_SZ, u"\\Program Filesx\\Vocel", true, false, u""},
        InstallCase{"ClimbsOut", true, REG_SZ, u"\\Program Files\\..\\Windows", true, false, u""},
        InstallCase{"DotPart", true, REG_SZ, u"\\Program Files\\.\\Vocel", true, false, u""},
        InstallCase{"EmptyPart", true, REG_SZ, u"\\Program Files\\\\Vocel", true, false, u""},
        InstallCase{"NotText", true, REG_BINARY, u"\\Program Files\\Vocel", true, false, u""},
        InstallCase{"OnAStorageCard", true, REG_SZ, u"\\Storage Card\\Program Files\\Vocel", true, true,
                    u"\\Storage Card\\Program Files\\Vocel\\Vocel.exe"},
        InstallCase{"CardsProgramFolderItself", true, REG_SZ, u"\\Storage Card\\Program Files", true, false, u""},
        InstallCase{"OnACardOutsideItsProgramFolder", true, REG_SZ, u"\\Storage Card\\Vocel", true, false, u""},
        InstallCase{"FolderThatIsNoCard", true, REG_SZ, u"\\Fake\\Program Files\\Vocel", true, false, u""},
        InstallCase{"CardClimbsOut", true, REG_SZ, u"\\Storage Card\\Program Files\\..\\..\\Windows", true,
                    false, u""}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

}  // namespace
