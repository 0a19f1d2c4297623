// The library's system utilities: paths, unique names, outside programs,
// keeping the device awake, the idle timer and formatting a card.

#include "filemanager/items/ShellTestSupport.h"

#include "filemanager/system/SystemUtilities.h"
#include "foundation/RegKey.h"
#include "platform/module/StagedHelper.h"

#include <vocel/cards.h>
#include <vocel/power.h>

namespace {

using shell_test::Exists;
using shell_test::MakeFile;

// Checks the shell library's system helpers through what they leave on the device. Path and name
// helpers are judged by their return value and output buffer, launched programs by the command
// line a staged helper writes to the registry, and KeepAwake by registry time-outs, system idle
// settings and the power manager's event. The tests share the device's files, registry and idle
// timer state, so those that depend on them put known values in place first. For KeepAwake that
// order matters: the time-outs must be set before it is switched on, because they are what it has
// to bring back.
struct SplitCase {
  const char* name;
  const char16_t* path;
  const char16_t* folder;
  const char16_t* file;
  const char16_t* extension;
};

class SplitPathCases : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathCases, SplitsAtTheLastSeparatorAndDot) {
  // The buffers start non-empty, so an output the function forgets to write shows up in the rows
  // that expect an empty string.
  WCHAR folder[MAX_PATH] = u"x";
  WCHAR name[MAX_PATH] = u"x";
  WCHAR extension[MAX_PATH] = u"x";
  EXPECT_EQ(SplitPath(GetParam().path, folder, name, extension), 1);
  EXPECT_EQ(std::u16string(folder), GetParam().folder);
  EXPECT_EQ(std::u16string(name), GetParam().file);
  EXPECT_EQ(std::u16string(extension), GetParam().extension);
}

// The folder comes without its trailing backslash and the extension without its dot. In
// \v1.0\readme the last dot lies before the last backslash, so it belongs to the folder and there
// is no extension; a.tar.gz splits at the last dot into a.tar and gz.
INSTANTIATE_TEST_SUITE_P(
    SystemUtilities, SplitPathCases,
    testing::Values(SplitCase{"Full", u"\\My Documents\\rec.wav", u"\\My Documents", u"rec", u"wav"},
                    SplitCase{"BareName", u"rec", u"", u"rec", u""},
                    SplitCase{"InRoot", u"\\rec.wav", u"", u"rec", u"wav"},
                    SplitCase{"DotInFolder", u"\\v1.0\\readme", u"\\v1.0", u"readme", u""},
                    SplitCase{"TwoDots", u"a.tar.gz", u"", u"a.tar", u"gz"},
                    SplitCase{"Empty", u"", u"", u"", u""}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The outputs are optional, as the two null pointers show, and one that is given is emptied even
// on failure, so a caller does not read stale text.
TEST(SystemUtilities, SplitPathOfNothingFails) {
  WCHAR name[MAX_PATH] = u"x";
  EXPECT_EQ(SplitPath(nullptr, nullptr, name, nullptr), 0);
  EXPECT_EQ(name[0], 0);
}

TEST(SystemUtilities, UniqueNameSkipsEveryExtensionOfATakenName) {
  // a.wav takes the name a, and a01.txt takes a01 although its extension differs, so the first
  // free name for an ogg file is a02.
  ASSERT_TRUE(MakeFile(u"\\My Documents\\a.wav"));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\a01.txt"));
  WCHAR out[MAX_PATH];
  ASSERT_EQ(MakeUniqueName(u"\\My Documents", u"a", u"ogg", out), 1);
  EXPECT_EQ(std::u16string(out), u"\\My Documents\\a02.ogg");
  ASSERT_EQ(MakeUniqueName(u"\\", u"b", u"ogg", out), 1);
  EXPECT_EQ(std::u16string(out), u"\\b.ogg") << "no double backslash in the root";
  EXPECT_EQ(MakeUniqueName(u"\\My Documents", u"*", u"ogg", out), 0) << "a pattern matches other files";
  EXPECT_EQ(MakeUniqueName(u"\\My Documents", u"a?", u"ogg", out), 0);
  EXPECT_EQ(MakeUniqueName(nullptr, u"a", u"ogg", out), 0);
  EXPECT_EQ(MakeUniqueName(u"\\My Documents", u"a", nullptr, out), 0);
  // The folder has 13 characters, so with the backslash, 250 for the base and 4 for .ogg the path
  // needs 268, more than MAX_PATH's 260.
  std::u16string longBase(250, u'n');
  EXPECT_EQ(MakeUniqueName(u"\\My Documents", longBase.c_str(), u"ogg", out), 0) << "does not fit";
  // Here the folder alone has 251 characters, and the full path would need 506.
  std::u16string longFolder = u"\\" + std::u16string(250, u'f');
  EXPECT_EQ(MakeUniqueName(longFolder.c_str(), longBase.c_str(), u"ogg", out), 0) << "not even in the work buffer";
}

// The device has neither the mail program nor the infrared receiver: both
// fail cleanly for the caller to show.
TEST(SystemUtilities, MissingProgramsFailCleanly) {
  EXPECT_EQ(StartMail(nullptr, u"\\My Documents\\a.wav"), 0);
  EXPECT_EQ(RunObexReceive(nullptr), 0);
  EXPECT_EQ(EmptySend(nullptr), 0);
}

// Reads what the staged helper recorded about its own start. The buffer is zeroed first, so the
// result is a valid string even when the value cannot be read.
std::u16string ChildCommandLine() {
  WCHAR text[MAX_PATH] = {};
  ReadRegString(HKEY_LOCAL_MACHINE, u"Test\\Child", u"CommandLine", text, MAX_PATH);
  return text;
}

TEST(SystemUtilities, ProgramsThatExistRunWithTheirArguments) {
  // The helper is copied under the name of the program the library starts, so the real launch path
  // is exercised.
  ASSERT_TRUE(module_tests::StageHelper("cmdecho", "\\Windows", "tobex.exe"));
  EXPECT_EQ(RunObexReceive(nullptr), 1) << "ran to its end";
  EXPECT_EQ(ChildCommandLine(), u"");

  ASSERT_TRUE(module_tests::StageHelper("cmdecho", "\\Windows", "TMail.exe"));
  // The name contains a space, so the path must arrive in quotes to remain one argument.
  ASSERT_EQ(StartMail(nullptr, u"\\My Documents\\a b.wav"), 1);
  // The mail program is not waited for: look for what it wrote.
  const std::u16string expected = u"-attach \"\\My Documents\\a b.wav\" -OId";
  // Polls every 10 ms for up to 20 seconds. The unsigned subtraction stays right even if the tick
  // count wraps. When time runs out the loop just ends, and the check after it reports the
  // difference.
  DWORD start = GetTickCount();
  while (ChildCommandLine() != expected && GetTickCount() - start < 20000)
    Sleep(10);
  EXPECT_EQ(ChildCommandLine(), expected);
  EXPECT_EQ(StartMail(nullptr, u"\\a\" -evil \".wav"), 0) << "a quote would add arguments";
}

TEST(SystemUtilities, FormatVolumeEmptiesOnlyThatCard) {
  ASSERT_TRUE(MakeFile(u"\\Storage Card\\a.wav"));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\b.wav"));
  EXPECT_TRUE(FormatVolume(u"Storage Card"));
  EXPECT_FALSE(Exists(u"\\Storage Card\\a.wav"));
  EXPECT_TRUE(Exists(u"\\My Documents\\b.wav"));
  // The name has to be that of a card. An ordinary folder is refused, and so are names with either
  // kind of slash, which could otherwise climb from the card into another folder.
  EXPECT_FALSE(FormatVolume(u"My Documents"));
  EXPECT_FALSE(FormatVolume(u"Storage Card\\..\\My Documents"));
  EXPECT_FALSE(FormatVolume(u"Storage Card/../My Documents"));
  EXPECT_FALSE(FormatVolume(u"No Card"));
}

TEST(SystemUtilities, IdleTimerIsResetAtMostOncePerSecond) {
  ForgetIdleTimerReset();  // an earlier case of the process may have reset it just now
  ResetIdleTimer();
  unsigned long long first = device::LastIdleTimerReset(device::IdleTimer::Shell);
  // Without this check the test would pass when no reset happened at all, because both readings
  // would be 0.
  ASSERT_GT(first, 0u);
  // The reset time has the host file system's resolution: make a second
  // reset, were it made, visible.
  Sleep(20);
  ResetIdleTimer();
  EXPECT_EQ(device::LastIdleTimerReset(device::IdleTimer::Shell), first);
}

constexpr WCHAR kTimeouts[] = u"SYSTEM\\CurrentControlSet\\Control\\Power\\Timeouts";
constexpr WCHAR kBackup[] = u"SOFTWARE\\Tarvo\\Shell\\SystemBackup";
// Tests refer to these by position: 4 is ACSuspend and 5 is BattSuspend. Reordering them changes
// what those checks look at.
const WCHAR* const kNames[] = {u"ACUserIdle", u"BattUserIdle", u"ACSystemIdle", u"BattSystemIdle", u"ACSuspend",
                               u"BattSuspend"};

// Gives each test known time-outs to begin with, even after one that deleted the key or left other
// values.
class KeepAwakeTest : public testing::Test {
 protected:
  void SetUp() override {
    // KeepAwake also resets the idle timer, and resets within one second of each other are
    // dropped, so the last one has to be forgotten first.
    ForgetIdleTimerReset();  // this device root's idle timer was never reset
    RegKey timeouts(kTimeouts, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(timeouts.Open(nullptr, TRUE));
    // Each time-out gets a value of its own, 100 to 105, so a restore that mixes up two names is
    // noticed.
    for (DWORD i = 0; i < 6; ++i)
      ASSERT_TRUE(timeouts.SetDword(kNames[i], 100 + i));
    // An auto-reset event: a successful wait clears it again, which Reloaded relies on.
    m_reload = CreateEventW(nullptr, FALSE, FALSE, u"PowerManager/ReloadActivityTimeouts");
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETBATTERYIDLETIMEOUT, 180, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETEXTERNALIDLETIMEOUT, 600, nullptr, 0));
  }
  void TearDown() override { CloseHandle(m_reload); }

  // Returns 0xDEAD when the key or the value is missing, so that absence is not mistaken for 0,
  // the value of a suspended time-out. The key is opened without being created.
  static DWORD Timeout(int index) {
    RegKey timeouts(kTimeouts, HKEY_LOCAL_MACHINE);
    DWORD value = 0xDEAD;
    return timeouts.Open(nullptr, FALSE) && timeouts.QueryDword(kNames[index], &value) ? value : 0xDEAD;
  }
  static DWORD Idle(UINT action) {
    DWORD seconds = 0;
    SystemParametersInfoW(action, 0, &seconds, 0);
    return seconds;
  }
  // Counts by enumerating until the call stops succeeding; a missing key counts as 0.
  static int BackupValues() {
    RegKey backup(kBackup, HKEY_LOCAL_MACHINE);
    if (!backup.Open(nullptr, FALSE))
      return 0;
    int count = 0;
    for (DWORD index = 0;; ++index) {
      WCHAR name[64];
      // Set anew in each round, because the call overwrites it with the length of the name it
      // found.
      DWORD chars = 64;
      if (RegEnumValueW(backup.Handle(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return count;
      ++count;
    }
  }
  // Tests without waiting and uses up the signal, so each call answers whether the event was set
  // since the last one. Several signals in between count as one.
  bool Reloaded() { return WaitForSingleObject(m_reload, 0) == WAIT_OBJECT_0; }

  HANDLE m_reload = nullptr;
};

TEST_F(KeepAwakeTest, SuspendsOnceAndRestoresWhatWasThereBefore) {
  EXPECT_EQ(KeepAwake(TRUE), 1);
  // Calls are not counted: the single KeepAwake(FALSE) below undoes both of these.
  EXPECT_EQ(KeepAwake(TRUE), 1) << "the second call changes nothing";
  // Also clears the event, so the same check after the restore needs a new signal to succeed.
  EXPECT_TRUE(Reloaded()) << "the power manager was told";
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Timeout(i), 0u) << "never, while the operation runs";
  EXPECT_EQ(Idle(SPI_GETBATTERYIDLETIMEOUT), 32000u);
  EXPECT_EQ(Idle(SPI_GETEXTERNALIDLETIMEOUT), 32000u);
  EXPECT_GT(device::LastIdleTimerReset(device::IdleTimer::Shell), 0u);

  EXPECT_EQ(KeepAwake(FALSE), 1);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Timeout(i), 100u + i);
  EXPECT_EQ(Idle(SPI_GETBATTERYIDLETIMEOUT), 180u);
  EXPECT_EQ(Idle(SPI_GETEXTERNALIDLETIMEOUT), 600u);
  EXPECT_EQ(BackupValues(), 0) << "after the operation the backup is empty";
  EXPECT_TRUE(Reloaded());
  EXPECT_EQ(KeepAwake(FALSE), 1) << "off when not on does nothing";
  EXPECT_FALSE(Reloaded());
}

// A battery time-out of 0 already means never, and writing 32000 would shorten it. The external
// one is left at 600 as well.
TEST_F(KeepAwakeTest, BatteryNeverSleepingLeavesIdleTimeoutsAlone) {
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETBATTERYIDLETIMEOUT, 0, nullptr, 0));
  EXPECT_EQ(KeepAwake(TRUE), 1);
  EXPECT_EQ(Idle(SPI_GETBATTERYIDLETIMEOUT), 0u);
  EXPECT_EQ(Idle(SPI_GETEXTERNALIDLETIMEOUT), 600u);
  EXPECT_EQ(Timeout(4), 0u) << "the power time-outs are suspended all the same";
  KeepAwake(FALSE);
  EXPECT_EQ(Timeout(4), 104u);
}

TEST_F(KeepAwakeTest, MissingTimeoutKeyIsLeftAlone) {
  RegKey root(u"SYSTEM\\CurrentControlSet\\Control\\Power", HKEY_LOCAL_MACHINE);
  // Without the key there is nothing to suspend, so the call succeeds, does not signal the power
  // manager and does not create the key.
  ASSERT_TRUE(root.DeleteSubKey(u"Timeouts"));
  EXPECT_EQ(KeepAwake(TRUE), 1);
  EXPECT_FALSE(Reloaded());
  RegKey timeouts(kTimeouts, HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(timeouts.Open(nullptr, FALSE)) << "not made";
  KeepAwake(FALSE);
}

// A run that ended in the middle of an operation left everything suspended:
// the next start puts it back, and a second suspension never replaces the
// backup with the zeros it finds.
TEST_F(KeepAwakeTest, LeftSuspendedTimeoutsComeBackAtTheNextStart) {
  {
    // Builds the state by hand: the backup holds the true value 300 while the live time-out is
    // already 0.
    RegKey backup(kBackup, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(backup.Open(nullptr, TRUE));
    ASSERT_TRUE(backup.SetDword(u"BattSuspend", 300));
    ASSERT_TRUE(backup.SetDword(u"BattPowerOff", 120));
    ASSERT_TRUE(backup.SetDword(u"ExtPowerOff", 240));
    RegKey timeouts(kTimeouts, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(timeouts.Open(nullptr, TRUE));
    ASSERT_TRUE(timeouts.SetDword(u"BattSuspend", 0));
  }
  // A backup is already there, so the 0 found now must not be saved over the 300; switching off
  // then restores 300.
  EXPECT_EQ(KeepAwake(TRUE), 1);
  EXPECT_EQ(KeepAwake(FALSE), 1);
  EXPECT_EQ(Timeout(5), 300u) << "the backup from before the crash survived the second suspension";

  // The same again, recovered by the library's start instead.
  {
    RegKey backup(kBackup, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(backup.Open(nullptr, TRUE));
    ASSERT_TRUE(backup.SetDword(u"ACSuspend", 555));
    ASSERT_TRUE(backup.SetDword(u"BattPowerOff", 120));
    ASSERT_TRUE(backup.SetDword(u"ExtPowerOff", 240));
  }
  // KeepAwake is not called in this part: starting the library must find the backup, write its
  // values back and empty it.
  InitShellLibrary(nullptr, nullptr, nullptr);
  EXPECT_EQ(Timeout(4), 555u);
  EXPECT_EQ(Idle(SPI_GETBATTERYIDLETIMEOUT), 120u);
  EXPECT_EQ(Idle(SPI_GETEXTERNALIDLETIMEOUT), 240u);
  EXPECT_EQ(BackupValues(), 0);
  ExitShellLibrary(FALSE);
}

}  // namespace
