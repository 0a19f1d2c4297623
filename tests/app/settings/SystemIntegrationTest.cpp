// The program and the device: the call service's installation with its
// start-up shortcut, and hardware keys mapped in the shell's key table.

#include "app/settings/ServiceInstaller.h"
#include "app/settings/SystemIntegration.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/ErrorStack.h"
#include "platform/module/StagedHelper.h"
#include "resources/resource.h"
#include "support/TestDevice.h"

namespace {

// The narrow form suits HostPath. ShortcutExists spells the same path as a wide literal, so the
// two must change together.
const char kShortcut[] = "\\Windows\\StartUp\\Callwardkick.lnk";

// Gives the path of the running test executable, which stands for "the program" here: the starter
// shortcut is expected in its folder and the mapped key is expected to run it.
std::u16string ProgramPath() {
  WCHAR path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

bool KeyExists(const char16_t* path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Gives "<missing>" when the key does not open and also when the value is absent, because a failed
// query leaves the buffer as initialised. A stored empty text therefore reads differently from no
// value. A null name reads the key's default value.
std::u16string ReadText(const char16_t* path, const char16_t* name) {
  HKEY key;
  WCHAR text[MAX_PATH * 2] = u"<missing>";
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return text;
  // The last WCHAR is withheld from the query and stays zero from the initialiser, so the text
  // ends inside the array even if the stored value has no terminator.
  DWORD size = sizeof text - sizeof(WCHAR);
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return text;
}

// A missing key or value reads as 0, the same as a stored 0, so only a nonzero count proves that
// something was recorded.
DWORD Recorded(const char16_t* name) {
  HKEY key;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Service", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

bool ShortcutExists() {
  return GetFileAttributesW(u"\\Windows\\StartUp\\Callwardkick.lnk") != INVALID_FILE_ATTRIBUTES;
}

TEST(StarterShortcut, HoldsSixtyNineAndTheQuotedStarterPathWithoutLineEnd) {
  char bytes[MAX_PATH * 2];
  int length = 0;
  ASSERT_TRUE(FormatStarterShortcut(u"\\Program Files\\Rec\\Vocel.exe", bytes, sizeof bytes, &length));
  // Building the string from the returned length also catches a line end or a terminator counted
  // in it.
  EXPECT_EQ(std::string(bytes, length), "69#\"\\Program Files\\Rec\\Callwardkick.exe\"");
  EXPECT_FALSE(FormatStarterShortcut(u"Vocel.exe", bytes, sizeof bytes, &length)) << "no folder";
  EXPECT_FALSE(FormatStarterShortcut(u"\\\u4e2d\\Vocel.exe", bytes, sizeof bytes, &length)) << "not in the code page";
}

class CallServiceInstall : public testing::Test {
 protected:
  // The error stack is global, so a code left by an earlier test would spoil the GetLastCode
  // checks.
  void SetUp() override { TheErrorStack->Clear(); }
  // Called by the test rather than from SetUp, because the failed activation needs a device
  // without the DLL.
  void StageService() {
    ASSERT_TRUE(module_tests::StageHelper("testservice.dll", "\\Program Files\\Vocel", "Callward.dll"));
  }
};

TEST_F(CallServiceInstall, InstallsActivatesAndRemovesWithItsShortcut) {
  StageService();
  ServiceInstaller installer;
  ASSERT_TRUE(installer.Install());
  EXPECT_EQ(ReadText(u"Services\\Callward", u"DisplayName"), u"Tarvo Vocello Services");
  EXPECT_EQ(ReadText(u"Services\\Callward", u"Prefix"), u"CWD");
  EXPECT_EQ(Recorded(u"Inits"), 1u);
  const std::u16string folder = ProgramPath().substr(0, ProgramPath().rfind(u'\\'));
  std::string expected = "69#\"";
  for (char16_t c : folder)
    expected.push_back(static_cast<char>(c));
  expected += "\\Callwardkick.exe\"";
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath(kShortcut)), expected);

  // A fresh installer knows nothing of the first one's work. Inits staying at 1 shows that the
  // second Install did not initialise the service again.
  ServiceInstaller again;
  EXPECT_TRUE(again.Install()) << "installing twice rewrites the same";
  EXPECT_EQ(Recorded(u"Inits"), 1u);

  EXPECT_TRUE(installer.Remove());
  EXPECT_EQ(Recorded(u"Deinits"), 1u);
  EXPECT_FALSE(KeyExists(u"Services\\Callward"));
  EXPECT_FALSE(ShortcutExists());
  EXPECT_EQ(TheErrorStack->GetLastCode(), 0u);
}

TEST_F(CallServiceInstall, FailedActivationIsReportedAndLeavesNothingWritten) {
  ServiceInstaller installer;  // no Callward.dll on the device
  EXPECT_FALSE(installer.Install());
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_CALL_SERVICE));
  EXPECT_FALSE(KeyExists(u"Services\\Callward"));
  EXPECT_FALSE(ShortcutExists());
}

TEST_F(CallServiceInstall, RemovalWithoutRunningServiceStillDeletesKeyAndShortcut) {
  ServiceInstaller installer;
  // Running these two steps without Install leaves a key and a shortcut with no active service.
  // Remove then returns false but must still delete both.
  installer.RegisterService();
  installer.CreateStarterShortcut();
  ASSERT_TRUE(ShortcutExists());
  EXPECT_FALSE(installer.Remove());
  EXPECT_FALSE(KeyExists(u"Services\\Callward"));
  EXPECT_FALSE(ShortcutExists());
}

struct KeyNameCase {
  const char* name;
  UINT vk;
  const char16_t* subkey;
};

class HardwareKeyName : public testing::TestWithParam<KeyNameCase> {};

// The code takes two places in lower-case hex, filled with a blank and not a zero: 0xC1 gives
// "40c1", 0x05 gives "40 5", and 'A', which is 0x41, gives "4041".
TEST_P(HardwareKeyName, IsFortyAndTheCodeInHexPaddedWithABlank) {
  WCHAR name[8];
  FormatHardwareKeyName(GetParam().vk, name, 8);
  EXPECT_EQ(std::u16string(name), GetParam().subkey);
}

INSTANTIATE_TEST_SUITE_P(Keys, HardwareKeyName,
                         testing::Values(KeyNameCase{"AppButton", 0xC1, u"40c1"},
                                         KeyNameCase{"SmallCode", 0x05, u"40 5"},
                                         KeyNameCase{"Letter", 'A', u"4041"}),
                         [](const testing::TestParamInfo<KeyNameCase>& info) { return std::string(info.param.name); });

TEST(HardwareKeyMapping, MapsToTheProgramAndRestoresTheShellsCommand) {
  const char16_t kKey[] = u"Software\\Microsoft\\Shell\\Keys\\40c3";
  ASSERT_TRUE(MapHardwareKey(0xC3, u"-rec"));
  EXPECT_EQ(ReadText(kKey, nullptr), u"\"" + ProgramPath() + u"\" -rec");
  // WndCls has to be present and empty; an absent value would read as "<missing>".
  EXPECT_EQ(ReadText(kKey, u"WndCls"), u"");
  EXPECT_TRUE(IsKeyMappedToProgram(0xC3));

  RestoreHardwareKey(0xC3);  // no ResetCmd: left as it is
  EXPECT_TRUE(IsKeyMappedToProgram(0xC3));

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, 0, &key), ERROR_SUCCESS);
  const char16_t kShellCommand[] = u"\\Windows\\voice.exe";
  // The size counts the terminating NUL, as REG_SZ data requires.
  RegSetValueExW(key, u"ResetCmd", 0, REG_SZ, reinterpret_cast<const BYTE*>(kShellCommand), sizeof kShellCommand);
  RegCloseKey(key);
  RestoreHardwareKey(0xC3);
  EXPECT_EQ(ReadText(kKey, nullptr), kShellCommand);
  // Here the key still exists but holds another command, while 0xC4 below has no key at all; both
  // must count as not mapped.
  EXPECT_FALSE(IsKeyMappedToProgram(0xC3));
  EXPECT_FALSE(IsKeyMappedToProgram(0xC4)) << "no key";
}

}  // namespace
