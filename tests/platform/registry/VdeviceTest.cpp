// The device tool: staging the deliverables with the encoder's
// registration, and its registry commands.

#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::ToolRun;

ToolRun RunTool(const std::vector<std::string>& arguments) {
  return testing_support::RunDeviceTool(arguments);
}

// Absence, another type and text too long for the buffer all come back as "<missing>", so one
// EXPECT_EQ covers these failures and shows which value was wrong.
std::u16string ReadText(HKEY key, const char16_t* name) {
  WCHAR text[MAX_PATH] = {};
  // One character is held back from the size offered to the query. The buffer starts zeroed, so
  // the text ends in a null even if the value was stored without one; up to 259 of the 260
  // characters can be filled.
  DWORD size = sizeof text - sizeof(WCHAR), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return u"<missing>";
  return text;
}

// Answers 0xFFFFFFFF for a missing value or another type. A stored 0xFFFFFFFF would look the same,
// so this suits expectations of other numbers, such as the 0 to 203 used here. An expected 0
// therefore also proves that the value exists.
DWORD ReadDword(HKEY key, const char16_t* name) {
  DWORD value = 0xFFFFFFFF, size = sizeof value, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0xFFFFFFFF;
  return value;
}

// Gives each test a small build folder below the device root, which the tests hand to the tool's
// stage command. They then check the result through the host files and the registry API. The
// folder must not exist beforehand, because mkdir fails on an existing one, so every test needs a
// fresh device root.
class Vdevice : public testing::Test {
 protected:
  // A build folder with a plug-in, a skin and a language module.
  void SetUp() override {
    m_bin = testing_support::DeviceRoot() + "/bin";
    // mkdir makes one level at a time, so parents come before children; the empty string stands
    // for m_bin itself.
    for (const char* folder : {"", "/Skins", "/Skins/Default", "/Lang"})
      ASSERT_EQ(mkdir((m_bin + folder).c_str(), 0755), 0);
    ASSERT_TRUE(testing_support::WriteHostFile(m_bin + "/Sonarix.dll", "plug-in"));
    ASSERT_TRUE(testing_support::WriteHostFile(m_bin + "/Skins/Default/skin.ts", "%skin"));
    ASSERT_TRUE(testing_support::WriteHostFile(m_bin + "/Lang/Vocel.0407.mui", "mui"));
  }

  std::string m_bin;
};

TEST_F(Vdevice, StageCopiesTheDeliverablesAndRegistersTheEncoderOnce) {
  // The source changes after the first staging, so the second has to overwrite the copy: run 0
  // copies "plug-in", run 1 copies "plug-in, rebuilt". A tool that skipped existing files would
  // leave the old text in place.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(RunTool({"stage", m_bin}).exitCode, 0) << "run " << run;
    ASSERT_TRUE(testing_support::WriteHostFile(m_bin + "/Sonarix.dll", "plug-in, rebuilt"));
  }
  const std::string folder = testing_support::HostPath("\\Program Files\\Vocel");
  EXPECT_EQ(testing_support::ReadHostFile(folder + "/Sonarix.dll"), "plug-in, rebuilt");
  EXPECT_EQ(testing_support::ReadHostFile(folder + "/Skins/Default/skin.ts"), "%skin");
  EXPECT_EQ(testing_support::ReadHostFile(folder + "/Lang/Vocel.0407.mui"), "mui");

  HKEY formats;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo\\Formats", 0, KEY_READ, &formats), ERROR_SUCCESS);
  // Starts at 0, so a failed query also fails the expectation below. Exactly one subkey after two
  // stagings means the second run reused the registration instead of adding another.
  DWORD subKeys = 0;
  RegQueryInfoKeyW(formats, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  EXPECT_EQ(subKeys, 1u);
  WCHAR name[32];
  // On input the length counts characters including the terminating null, so a name of up to 31
  // characters passes and a longer one makes the enumeration fail.
  DWORD length = 32;
  ASSERT_EQ(RegEnumKeyExW(formats, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS)
      << "the registration's name fits the codec registry's 32-character buffer";
  HKEY encoder;
  ASSERT_EQ(RegOpenKeyExW(formats, name, 0, KEY_READ, &encoder), ERROR_SUCCESS);
  EXPECT_EQ(ReadText(encoder, u"Dll"), u"\\Program Files\\Vocel\\Sonarix.dll");
  EXPECT_EQ(ReadText(encoder, u"Name"), u"OGG encoder");
  EXPECT_EQ(ReadText(encoder, u"Ext"), u"ogg");
  EXPECT_EQ(ReadDword(encoder, u"Icon"), 0u);
  EXPECT_EQ(ReadDword(encoder, u"Codec"), 4u);
  RegCloseKey(encoder);
  RegCloseKey(formats);
}

// The device's codec plug-ins are copied beside the program and their
// components registered, decoders with the icons of their file types; no
// plug-in offers the "TAF encoder".
TEST_F(Vdevice, StageInstallsTheProgramAsItsInstallerWouldWithTheOutsideCodecPlugIns) {
  ASSERT_EQ(mkdir((m_bin + "/outside").c_str(), 0755), 0);
  // Each plug-in file holds its own name as content, so the check after staging can tell whether
  // the right file arrived under the right name.
  for (const char* plugin : {"wavplugin.dll", "mp3plugin.dll", "vorbisplugin.dll"})
    ASSERT_TRUE(testing_support::WriteHostFile(m_bin + "/outside/" + plugin, plugin));
  ASSERT_TRUE(testing_support::WriteHostFile(m_bin + "/Vocel.exe", "program"));
  ASSERT_EQ(RunTool({"stage", m_bin}).exitCode, 0);
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Program Files\\Vocel\\mp3plugin.dll")),
            "mp3plugin.dll");

  // One expected registration below the Formats key. The key's name doubles as its Name value. In
  // the table decoders have codec 2 and an icon, encoders codec 4 and icon 0; one DLL can own two
  // rows, as wavplugin.dll does with "wav" and "WAV encoder".
  struct Expected {
    const char16_t* key;
    const char16_t* dll;
    const char16_t* ext;
    DWORD codec;
    DWORD icon;
  };
  for (const Expected& expected :
       {Expected{u"wav", u"wavplugin.dll", u"wav", 2, 201}, Expected{u"WAV encoder", u"wavplugin.dll", u"wav", 4, 0},
        Expected{u"mp3", u"mp3plugin.dll", u"mp3", 2, 202}, Expected{u"MP3 encoder", u"mp3plugin.dll", u"mp3", 4, 0},
        Expected{u"ogg", u"vorbisplugin.dll", u"ogg", 2, 203}}) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(u"\\Software\\Tarvo\\Formats\\") + expected.key).c_str(),
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadText(key, u"Dll"), std::u16string(u"\\Program Files\\Vocel\\") + expected.dll);
    EXPECT_EQ(ReadText(key, u"Name"), expected.key);
    EXPECT_EQ(ReadText(key, u"Ext"), expected.ext);
    EXPECT_EQ(ReadDword(key, u"Codec"), expected.codec);
    EXPECT_EQ(ReadDword(key, u"Icon"), expected.icon);
    RegCloseKey(key);
  }
  HKEY missing;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo\\Formats\\TAF encoder", 0, KEY_READ, &missing),
            ERROR_SUCCESS);

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Tarvo Vocello", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(ReadText(key, u"InstallDir"), u"\\Program Files\\Vocel");
  RegCloseKey(key);
  // Opened with full access because the same handle later writes the values that imitate a first
  // run of the program.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo\\Vocel", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(key, u"FirstTime"), 1u) << "a fresh install";

  // The program ran (it wrote its version and cleared the flag): a new
  // staging is an update, not a first start.
  const DWORD version = 401;
  const DWORD cleared = 0;
  RegSetValueExW(key, u"Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof version);
  RegSetValueExW(key, u"FirstTime", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&cleared), sizeof cleared);
  RegCloseKey(key);
  ASSERT_EQ(RunTool({"stage", m_bin}).exitCode, 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo\\Vocel", 0, KEY_READ, &key), ERROR_SUCCESS);
  // The 0 must survive the second staging: a reset flag would read 1 and a deleted one 0xFFFFFFFF.
  EXPECT_EQ(ReadDword(key, u"FirstTime"), 0u);
  RegCloseKey(key);
}

// A missing plug-in is no error for the tool, which still exits with 0. The Formats key must be
// absent altogether, not just empty.
TEST_F(Vdevice, StageWithoutThePlugInRegistersNothing) {
  ASSERT_EQ(unlink((m_bin + "/Sonarix.dll").c_str()), 0);
  ASSERT_EQ(RunTool({"stage", m_bin}).exitCode, 0);
  HKEY formats;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Formats", 0, KEY_READ, &formats),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Tarvo Vocello", 0, KEY_READ, &formats),
            ERROR_FILE_NOT_FOUND)
      << "no program, no installation";
}

// Counterpart of the test above: adding Vocel.exe to the build folder is what makes the
// installation key appear.
TEST_F(Vdevice, StagedProgramIsRegisteredAsInstalled) {
  ASSERT_TRUE(testing_support::WriteHostFile(m_bin + "/Vocel.exe", "program"));
  ASSERT_EQ(RunTool({"stage", m_bin}).exitCode, 0);
  HKEY installation;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Tarvo Vocello", 0, KEY_READ, &installation),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadText(installation, u"InstallDir"), u"\\Program Files\\Vocel");
  RegCloseKey(installation);
}

// The real plug-in, staged as script/run stages it, loads from the path its
// registration names and offers its export.
TEST(VdeviceTool, StagedEncoderLoadsFromItsRegistration) {
  // Uses the real build output instead of the fixture's text files, since a placeholder could be
  // copied but not loaded.
  const std::string bin = std::string(VOCEL_BUILD_DIR) + "/bin";
  if (access((bin + "/Sonarix.dll").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the encoder plug-in is not built";
  ASSERT_EQ(RunTool({"stage", bin}).exitCode, 0);
  HKEY encoder;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo\\Formats\\OGG encoder", 0, KEY_READ, &encoder),
            ERROR_SUCCESS);
  std::u16string library = ReadText(encoder, u"Dll");
  RegCloseKey(encoder);

  HMODULE module = LoadLibraryW(library.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  // The cast from GetProcAddressW is unchecked, so this signature has to be kept in step with the
  // plug-in's export by hand.
  typedef BOOL (*GetFormatsFn)(const void** descriptors, int* count, DWORD libraryIndex);
  GetFormatsFn getFormats = reinterpret_cast<GetFormatsFn>(GetProcAddressW(module, u"GetFormats"));
  ASSERT_NE(getFormats, nullptr);
  const void* descriptors = nullptr;
  int count = 0;
  EXPECT_TRUE(getFormats(&descriptors, &count, 0));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(GetProcAddressW(module, u"CreateOggEncoder"), nullptr) << "its other symbols stay hidden";
  // The module is released last, because getFormats points into it and must not be called
  // afterwards.
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(VdeviceTool, RootAnswersTheDeviceRootOfTheEnvironment) {
  // The tool and this process each work out the root themselves, so equal answers show that both
  // read the same environment.
  ToolRun run = RunTool({"root"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, device::Root() + "\n");
}

// The name becomes part of the test's name and so may hold letters and digits but no spaces. The
// last two fields differ for multi_sz: get prints one string per line, while list keeps its entry
// on one line by joining them with semicolons.
struct RegValueCase {
  const char* name;
  const char* type;
  const char* value;
  const char* shown;  // what get prints
  const char* listed;  // the value field of list
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it the raw bytes of the struct, here pointers, would be shown.
void PrintTo(const RegValueCase& value, std::ostream* out) {
  *out << value.name;
}

class VdeviceRegValue : public testing::TestWithParam<RegValueCase> {};

TEST_P(VdeviceRegValue, SetThenGetListAndDelete) {
  const RegValueCase& value = GetParam();
  const std::string key = "HKCU\\ControlPanel\\Volume";
  ASSERT_EQ(RunTool({"reg", "set", key, "Mute", value.type, value.value}).exitCode, 0);
  // Root, key and value name are spelled in another case than when set, so the lookup has to
  // ignore case throughout.
  ToolRun get = RunTool({"reg", "get", "hkcu\\controlpanel\\VOLUME", "mute"});
  EXPECT_EQ(get.exitCode, 0);
  EXPECT_EQ(get.output, std::string(value.shown) + "\n");
  ToolRun list = RunTool({"reg", "list", "HKCU\\ControlPanel"});
  // A subkey is listed with a trailing backslash, which sets it apart from the tab-separated name,
  // type and data of a value.
  EXPECT_EQ(list.output, "Volume\\\n");
  list = RunTool({"reg", "list", key});
  EXPECT_EQ(list.output, std::string("Mute\t") + value.type + "\t" + value.listed + "\n");

  ASSERT_EQ(RunTool({"reg", "delete", key, "Mute"}).exitCode, 0);
  EXPECT_EQ(RunTool({"reg", "get", key, "Mute"}).exitCode, 1);
  // Without a value name, delete removes the key together with its subkeys: Volume goes with
  // ControlPanel, so listing it then exits with 1.
  ASSERT_EQ(RunTool({"reg", "delete", "HKCU\\ControlPanel"}).exitCode, 0);
  EXPECT_EQ(RunTool({"reg", "list", key}).exitCode, 1);
}

// The literals are split after \x9f because a hex escape takes every hex digit that follows and
// would swallow the "e" of "e Welt". 4294967295 is the largest DWORD. The empty binary still makes
// get print its newline.
INSTANTIATE_TEST_SUITE_P(
    Types, VdeviceRegValue,
    testing::Values(RegValueCase{"Sz", "sz", "Gr\xc3\xbc\xc3\x9f" "e Welt", "Gr\xc3\xbc\xc3\x9f" "e Welt",
                                 "Gr\xc3\xbc\xc3\x9f" "e Welt"},
                    RegValueCase{"DwordHex", "dword", "0x10", "16", "16"},
                    RegValueCase{"DwordDecimal", "dword", "4294967295", "4294967295", "4294967295"},
                    RegValueCase{"Binary", "binary", "00ff10", "00ff10", "00ff10"},
                    RegValueCase{"EmptyBinary", "binary", "", "", ""},
                    RegValueCase{"MultiSz", "multi_sz", "a;b c", "a\nb c", "a;b c"}),
    [](const testing::TestParamInfo<RegValueCase>& info) { return std::string(info.param.name); });

// Exit code 2 means the command line was not understood, as opposed to 1 for a well-formed command
// that failed. The cases include an unknown root, trailing characters after a number, 4294967296
// as the first value beyond a DWORD, and deletion of a whole root.
TEST(VdeviceTool, BadArgumentsAnswerUsage) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {},
           {"nonsense"},
           {"reg", "get", "HKXX\\Software", "x"},
           {"reg", "set", "HKLM\\Software", "x", "dword", "12z"},
           {"reg", "set", "HKLM\\Software", "x", "dword", "4294967296"},
           {"reg", "set", "HKLM\\Software", "x", "binary", "0g"},
           {"reg", "set", "HKLM\\Software", "x", "qword", "1"},
           {"reg", "delete", "HKLM"},
           {"card", "insert"},
           {"card", "remove", "a", "b"},
           {"card", "eject", "a"},
       }) {
    EXPECT_EQ(RunTool(arguments).exitCode, 2) << (arguments.empty() ? "" : arguments.back());
  }
  // Several cases name HKLM\Software, so its absence shows that the arguments are checked before a
  // key is created.
  HKEY software;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &software), ERROR_FILE_NOT_FOUND)
      << "nothing was written";
}

// Cards that another process inserts and removes appear in this one at once.
TEST(VdeviceTool, CardsComeAndGoForEveryProcess) {
  EXPECT_EQ(RunTool({"card", "list"}).output, "Storage Card\t0\n");
  ToolRun inserted = RunTool({"card", "insert", "SD Card", "2M"});
  EXPECT_EQ(inserted.exitCode, 0);
  // The tool inserted the card, yet this process must see it without any refresh. The temporary
  // attribute on a directory is how Windows CE marks a storage card.
  EXPECT_EQ(GetFileAttributesW(u"\\SD Card"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
  ULARGE_INTEGER total = {};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\SD Card", nullptr, &total, nullptr));
  // "2M" means 2 * 1048576 = 2097152 bytes, the same figure that list prints below.
  EXPECT_EQ(total.QuadPart, 2u << 20);
  // SD Card comes first although Storage Card was there before it, so the list does not follow the
  // order of insertion.
  EXPECT_EQ(RunTool({"card", "list"}).output, "SD Card\t2097152\nStorage Card\t0\n");

  // Card names ignore case too: "sd card" removes what was inserted as "SD Card".
  EXPECT_EQ(RunTool({"card", "remove", "sd card"}).exitCode, 0);
  EXPECT_EQ(GetFileAttributesW(u"\\SD Card"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(RunTool({"card", "remove", "SD Card"}).exitCode, 1) << "not inserted";
  // An unreadable size exits with 1, unlike a malformed registry number, which exits with 2.
  EXPECT_EQ(RunTool({"card", "insert", "SD Card", "lots"}).exitCode, 1);
  EXPECT_EQ(RunTool({"card", "insert", "My Documents"}).exitCode, 1) << "a plain folder has that name";
}

}  // namespace
