// The device's shell and buttons: shortcut and key-table texts, a button
// that no program holds starting its mapped command, a held button reaching
// the program that grabbed it, and the boot step running the start-up
// folder.

#include "platform/module/StagedHelper.h"
#include "shell/KeyTable.h"
#include "shell/Shortcut.h"
#include "support/DeviceTool.h"

#include <gtest/gtest.h>
#include <vocel/shell.h>
#include <windows.h>

#include <string>

namespace {

using platform::shell::KeyTable;
using platform::shell::ParseShortcut;
using platform::shell::SplitCommand;

// Far longer than a start takes on any machine; the test fails, not hangs.
constexpr DWORD kStartsWithinMs = 30000;

// One shortcut file's bytes and the command expected from them. bytes is a std::string, not a
// pointer, so that a case can contain a NUL; command is null where parsing must fail.
struct ShortcutCase {
  const char* name;
  std::string bytes;
  bool parsed;
  const char16_t* command;
};

class ShortcutText : public testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutText, TrustsNoCountAndRefusesWhatIsNoShortcut) {
  std::u16string command;
  EXPECT_EQ(ParseShortcut(GetParam().bytes, &command), GetParam().parsed);
  // The refused cases have a null command, which must not reach the comparison.
  if (GetParam().parsed) {
    EXPECT_EQ(command, GetParam().command);
  }
}

// The number before "#" has to be there and be a number, but it does not set the length:
// WrongCount says 3 and still yields the whole command. The text ends at a line end or a NUL.
// EndsAtNul passes its length of 13, 8 bytes of shortcut, the NUL and "junk", since the literal
// would otherwise stop at the NUL. In CodePage the single byte 0xE9 becomes U+00E9, so the file is
// not read as UTF-8. The Binary literal is split because the E of "ELF" would be taken as part of
// the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Files, ShortcutText,
    testing::Values(
        ShortcutCase{"StarterShortcut", "69#\"\\Program Files\\Rec\\Callwardkick.exe\"", true,
                     u"\"\\Program Files\\Rec\\Callwardkick.exe\""},
        ShortcutCase{"WrongCount", "3#\"\\a b.exe\" \"x\"", true, u"\"\\a b.exe\" \"x\""},
        ShortcutCase{"EndsAtLineEnd", "12#\\x.exe -a\r\n99#\\y.exe", true, u"\\x.exe -a"},
        ShortcutCase{"EndsAtNul", std::string("9#\\x.exe\0junk", 13), true, u"\\x.exe"},
        ShortcutCase{"CodePage", "9#\\caf\xe9.exe", true, u"\\caf\u00e9.exe"},
        ShortcutCase{"NoMark", "\"\\x.exe\"", false, nullptr},
        ShortcutCase{"NoCount", "#\\x.exe", false, nullptr},
        ShortcutCase{"CountNotANumber", "6a#\\x.exe", false, nullptr},
        ShortcutCase{"NothingAfterTheMark", "5#", false, nullptr},
        ShortcutCase{"Empty", "", false, nullptr},
        ShortcutCase{"Binary", std::string("\x7f" "ELF\x02\x01\x01", 7), false, nullptr},
        ShortcutCase{"TooLong", "9#\\" + std::string(2000, 'x'), false, nullptr}),
    [](const testing::TestParamInfo<ShortcutCase>& info) { return std::string(info.param.name); });

// program and arguments are null where no split is expected, so the test compares them only after
// a successful one.
struct CommandCase {
  const char* name;
  const char16_t* command;
  bool split;
  const char16_t* program;
  const char16_t* arguments;
};

class CommandText : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandText, SplitsProgramFromArguments) {
  std::u16string program;
  std::u16string arguments;
  EXPECT_EQ(SplitCommand(GetParam().command, &program, &arguments), GetParam().split);
  if (GetParam().split) {
    EXPECT_EQ(program, GetParam().program);
    EXPECT_EQ(arguments, GetParam().arguments);
  }
}

// Quotes around the program are removed, those within the arguments stay. Plain has two blanks
// after the program, and both are dropped. A command without arguments is still valid and gives an
// empty text, but an empty program is not.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandText,
    testing::Values(CommandCase{"Quoted", u"\"\\Program Files\\V\\Vocel.exe\" -rec", true,
                                u"\\Program Files\\V\\Vocel.exe", u"-rec"},
                    CommandCase{"QuotedAlone", u"\"\\a b.exe\"", true, u"\\a b.exe", u""},
                    CommandCase{"Plain", u"\\Windows\\calc.exe  -x \"y z\"", true, u"\\Windows\\calc.exe",
                                u"-x \"y z\""},
                    CommandCase{"Unclosed", u"\"\\a.exe -x", false, nullptr, nullptr},
                    CommandCase{"EmptyQuotes", u"\"\" -x", false, nullptr, nullptr},
                    CommandCase{"Blank", u"   ", false, nullptr, nullptr}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// key counts only when isKey is true; the refused rows carry 0 as a filler.
struct SubkeyCase {
  const char* name;
  const char16_t* subkey;
  bool isKey;
  UINT key;
};

class KeySubkey : public testing::TestWithParam<SubkeyCase> {};

TEST_P(KeySubkey, NamesTheKeyInHex) {
  UINT key = 0;
  EXPECT_EQ(KeyTable::KeyOfSubkeyName(GetParam().subkey, &key), GetParam().isKey);
  if (GetParam().isKey) {
    EXPECT_EQ(key, GetParam().key);
  }
}

// A name is "40" and exactly two more characters that hold the key in hex, in either case: "40c1"
// gives 0xC1. A blank may stand for the leading zero, so "40 5" gives 5. "40 0" is well formed but
// refused, as 0 is no key.
INSTANTIATE_TEST_SUITE_P(Names, KeySubkey,
                         testing::Values(SubkeyCase{"AppButton", u"40c1", true, 0xC1},
                                         SubkeyCase{"UpperCase", u"40C3", true, 0xC3},
                                         SubkeyCase{"PaddedWithABlank", u"40 5", true, 0x05},
                                         SubkeyCase{"OtherPrefix", u"41c1", false, 0},
                                         SubkeyCase{"Short", u"40c", false, 0},
                                         SubkeyCase{"NotHex", u"40zz", false, 0},
                                         SubkeyCase{"KeyZero", u"40 0", false, 0}),
                         [](const testing::TestParamInfo<SubkeyCase>& info) { return std::string(info.param.name); });

using module_tests::EchoedCommandLine;

// Another process does the work, and nothing signals this one: look until
// it shows or the limit passes; then forget it for the next look.
std::u16string WaitForEcho() {
  // Counts only the time slept: 30000 / 10 allows 3000 looks, and the looks themselves come on
  // top.
  for (DWORD waited = 0; waited < kStartsWithinMs; waited += 10) {
    std::u16string line = EchoedCommandLine();
    if (!line.empty()) {
      // Without this, the next wait would be satisfied by the old record. The button test expects
      // "-rec" twice in a row and could not tell a second start from the first.
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Test\\Child");
      return line;
    }
    Sleep(10);
  }
  // Returned as a text and not raised as a failure, so the caller's comparison fails and shows the
  // reason.
  return u"<the helper did not run>";
}

// The command goes into the key's unnamed default value, for example under Keys\40c3 for key 0xC3.
// Writing it does not tell the shell; a test that wants the change seen has to broadcast it.
void MapKey(const char16_t* subkey, const char16_t* command) {
  HKEY key;
  const std::u16string path = std::u16string(u"Software\\Microsoft\\Shell\\Keys\\") + subkey;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                 static_cast<DWORD>((std::char_traits<char16_t>::length(command) + 1) * 2));
  RegCloseKey(key);
}

// Every test gets the helper program that records its command line in the registry, where
// WaitForEcho finds it.
class DeviceShell : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_tests::StageHelper("cmdecho", "\\Program Files\\Vocel", "cmdecho.exe"));
  }
};

TEST_F(DeviceShell, UnheldButtonStartsItsCommandAsTheTableStoodAtTheLastChangeNotice) {
  MapKey(u"40c3", u"\"\\Program Files\\Vocel\\cmdecho.exe\" -rec");
  // The tool's button 3 is key 0xC3, the one mapped above as 40c3. "shell" in the output means
  // that no program held the key and the shell took it.
  testing_support::ToolRun run = testing_support::RunDeviceTool({"button", "3"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "shell\n");
  EXPECT_EQ(WaitForEcho(), u"-rec");

  // Changed without telling the shell: the old command still runs.
  MapKey(u"40c3", u"\"\\Program Files\\Vocel\\cmdecho.exe\" -play");
  ASSERT_EQ(testing_support::RunDeviceTool({"button", "3"}).exitCode, 0);
  EXPECT_EQ(WaitForEcho(), u"-rec");

  // After this notice the very next press must already use the new table; there is no wait in
  // between.
  PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_APPBUTTONCHANGE, 0);
  DWORD process = 0;
  EXPECT_EQ(device::PressButton(0xC3, 0, &process), device::ButtonOutcome::Shell);
  EXPECT_EQ(WaitForEcho(), u"-play");

  // Key 0xC4 has neither a mapping nor a program holding it, so the press has no effect.
  EXPECT_EQ(device::PressButton(0xC4, 0, &process), device::ButtonOutcome::Nothing);
  EXPECT_EQ(testing_support::RunDeviceTool({"button", "nokey"}).exitCode, 2);
}

LRESULT CALLBACK QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(DeviceShell, HeldButtonReachesTheProgramThatGrabbedItWithItsRepeats) {
  // The key is mapped as well, so the test shows that a grab goes before the table; "-never" would
  // appear if the shell acted too.
  MapKey(u"40c5", u"\"\\Program Files\\Vocel\\cmdecho.exe\" -never");
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = QuietProc;
  windowClass.lpszClassName = u"ButtonHolder";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, u"ButtonHolder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The last argument is the key and the second the hot key's id. Both are 0xC5 here, and the id
  // is what arrives in wParam below.
  ASSERT_TRUE(RegisterHotKey(window, 0xC5, MOD_WIN, 0xC5));

  // From another process: the device tool finds this one holding the key.
  testing_support::ToolRun run = testing_support::RunDeviceTool({"button", "5", "hold", "800"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "process " + std::to_string(GetCurrentProcessId()) + "\n");
  int hotKeys = 0;
  MSG message;
  // The tool has finished by now, so the hot keys posted during its run wait in this thread's
  // queue. The loop drains the queue and counts only those of this id.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_HOTKEY && message.wParam == 0xC5)
      ++hotKeys;
  }
  // The press, then a repeat every 100 ms after the first 500 ms.
  EXPECT_GE(hotKeys, 3);
  // A hold of 800 ms gives the press and repeats at about 500, 600, 700 and perhaps 800 ms, so
  // five at most; the lower limit leaves room for a slow machine.
  EXPECT_LE(hotKeys, 5);
  // A single look, not WaitForEcho, which would sit out its whole limit when nothing is meant to
  // start.
  EXPECT_EQ(EchoedCommandLine(), u"") << "the shell started nothing";
  DestroyWindow(window);
}

TEST_F(DeviceShell, BootRunsTheStartUpFolderAndTheRegisteredServices) {
  ASSERT_TRUE(module_tests::StageHelper("testservice.dll", "\\Program Files\\Vocel", "testservice.dll"));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Services\\Tester", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Sizes in bytes with the NUL: (15 + 1) * 2 = 32 here and (3 + 1) * 2 = 8 for the prefix. Index,
  // Context and Order are left out, and the service must start without them.
  RegSetValueExW(key, u"Dll", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"testservice.dll"), 32);
  RegSetValueExW(key, u"Prefix", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"TSV"), 8);
  RegCloseKey(key);
  const std::string startup = testing_support::HostPath("\\Windows\\StartUp");
  ASSERT_TRUE(testing_support::WriteHostFile(startup + "/echo.lnk", "19#\"\\Program Files\\Vocel\\cmdecho.exe\" boot"));
  // Starts with a NUL, so the length has to be given; there is no count before the mark and the
  // file is refused as a shortcut.
  ASSERT_TRUE(testing_support::WriteHostFile(startup + "/junk.lnk", std::string("\0\xff\x01#", 4)));
  // A well-formed shortcut whose program does not exist. It gets past the parser and fails only at
  // the start, so of the three files just one counts as started.
  ASSERT_TRUE(testing_support::WriteHostFile(startup + "/absent.lnk", "9#\\absent.exe"));

  testing_support::ToolRun run = testing_support::RunDeviceTool({"boot"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "services running: 1\nstart-up programs started: 1\n");
  EXPECT_EQ(WaitForEcho(), u"boot");
  // Boot has to leave the shell running after the tool itself has ended.
  EXPECT_TRUE(device::ShellRunning());
}

}  // namespace
