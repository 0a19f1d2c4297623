/*
 * Checks how HwKeyManager turns raw key messages into press and release reports and commands for
 * one target window, how it stores the key table in the registry, and how keys are named. The
 * fixture creates a window whose procedure logs what arrives, and a manager that has been
 * initialised, given a fake unregister function, loaded and pointed at that window, in this order.
 * Tests feed messages through PreTranslateMessage, where TRUE means the message goes on to be
 * dispatched and FALSE means the manager consumed it. What the manager posts reaches the log only
 * once the queue is pumped.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vocel/input.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/HwKeyManager.h"
#include "foundation/PtrArray.h"
#include "platform/user/MessageLog.h"

using user_test::Expected;
using user_test::kLParam;
using user_test::kWParam;
using user_test::MessageLog;

namespace {

const WCHAR kAppKey[] = u"\\Software\\Tarvo\\KeysTest";
constexpr DWORD kRecord = 1205;
constexpr DWORD kPlay = 1206;
constexpr DWORD kNumber = 13080;

// The log of received messages together with the answer the window gives to a release. An answer
// of 0 means not handled, and the manager then posts the key's command.
struct Target {
  MessageLog log;
  LRESULT releaseAnswer = 0;
};
// The window procedure is a plain function and reaches the running test through this pointer. It
// is valid only between SetUp and TearDown.
Target* s_target = nullptr;

// Logs the manager's messages and WM_KEYDOWN and leaves the rest to the system. WM_HOTKEY is not
// logged, so tests that care about it must look at the message itself.
LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kHwKeyPressed || message == kHwKeyReleased || message == WM_COMMAND || message == WM_KEYDOWN) {
    s_target->log.Add(window, message, wParam, lParam);
    if (message == kHwKeyReleased)
      return s_target->releaseAnswer;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Records the calls of the fake below, which is passed as a plain function pointer and cannot
// carry state of its own. It outlives each test and is cleared in SetUp.
std::vector<std::pair<UINT, UINT>> s_unregistered;
BOOL FakeUnregister(UINT modifiers, UINT key) {
  s_unregistered.emplace_back(modifiers, key);
  return TRUE;
}

// Writes the records as raw bytes in the form the manager reads. Extra zero bytes at the end make
// a value whose size is no longer a multiple of the record size.
void StoreHwKeys(const std::vector<HwKeyRecord>& records, DWORD extraBytes = 0) {
  std::string bytes(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(HwKeyRecord));
  bytes.append(extraBytes, '\0');
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"HwKeys", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The smallest table that loads: one row for each application button in key order, 0xC1 to 0xCF,
// with command 0 for not assigned. Row i therefore belongs to key 0xC1 + i, which is why 0xC3 is
// row 2 in the tests below.
std::vector<HwKeyRecord> AppButtonRecords() {
  std::vector<HwKeyRecord> records;
  for (UINT i = 0; i < kAppButtonCount; ++i)
    records.push_back({kFirstAppButton + i, 0});
  return records;
}

class HwKeyManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_target = &m_target;
    s_unregistered.clear();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = TargetProc;
    windowClass.lpszClassName = u"HwKeyTarget";
    // The result is not checked because the class may still be registered from an earlier test.
    // The check on the window below decides whether setup worked.
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, u"HwKeyTarget", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    m_manager.Init();
    m_manager.SetUnregisterFunction(FakeUnregister);
    // Load returns FALSE and still fills in the button rows, so the manager is usable afterwards.
    // The key name given here is also where Save writes later.
    EXPECT_FALSE(m_manager.Load(kAppKey, nullptr));  // nothing stored: the fifteen buttons
    m_manager.SetTargetWindow(m_window);
  }
  void TearDown() override {
    // The window goes first, since its procedure still receives messages while it is destroyed and
    // may use s_target.
    DestroyWindow(m_window);
    s_target = nullptr;
  }

  // Feeds one key message through the manager as the main loop does, then
  // delivers what it posted.
  BOOL Feed(UINT message, UINT key) {
    // The message is addressed to the target window, as it would be with the focus there. It is
    // not dispatched here even when it passes, so the log shows what the manager produced and not
    // the input.
    MSG msg = {m_window, message, key, 0, 0, {}};
    BOOL passed = m_manager.PreTranslateMessage(&msg);
    Pump();
    return passed;
  }
  void Pump() {
    MSG msg;
    // Runs until the queue is empty, so messages posted while others are being delivered are
    // delivered too.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
  }

  Target m_target;
  HWND m_window = nullptr;
  HwKeyManager m_manager;
};

struct LoadCase {
  const char* name;
  std::vector<HwKeyRecord> records;
  DWORD extraBytes;
  BOOL loaded;
  int rows;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base.
class HwKeyLoadTest : public HwKeyManagerTest, public ::testing::WithParamInterface<LoadCase> {};

// A table is taken whole or not at all. After a refusal the manager holds the fifteen button rows
// with no commands, and no command from the refused table may remain.
TEST_P(HwKeyLoadTest, AcceptsOnlyWholeTablesWithTheAppButtonsFirst) {
  const LoadCase& row = GetParam();
  StoreHwKeys(row.records, row.extraBytes);
  EXPECT_EQ(m_manager.Load(kAppKey, nullptr), row.loaded);
  ASSERT_EQ(m_manager.GetCount(), row.rows);
  for (UINT i = 0; i < kAppButtonCount; ++i)
    EXPECT_EQ(m_manager.GetEntry(i)->vk, kFirstAppButton + i);
  if (!row.loaded) {
    for (int i = 0; i < m_manager.GetCount(); ++i)
      EXPECT_EQ(m_manager.GetEntry(i)->command, 0u) << "row " << i;
  }
}

// Replaces a row inside the table and appends for an index at or past the end. With the fifteen
// button rows, 2 changes the row of 0xC3 and 15 adds a sixteenth row.
std::vector<HwKeyRecord> With(std::vector<HwKeyRecord> records, size_t row, HwKeyRecord value) {
  if (row < records.size())
    records[row] = value;
  else
    records.push_back(value);
  return records;
}

std::vector<HwKeyRecord> FirstRows(std::vector<HwKeyRecord> records, size_t count) {
  records.resize(count);
  return records;
}

// Each refused row breaks one rule. Four extra bytes make 15 * 8 + 4 = 124, which is not a
// multiple of 8. Row 3 must hold 0xC4 but holds 0xC5. Fourteen rows are 112 bytes, a whole number
// of records, but one button is missing.
INSTANTIATE_TEST_SUITE_P(
    Tables, HwKeyLoadTest,
    ::testing::Values(LoadCase{"Valid", With(With(AppButtonRecords(), 2, {0xC3, kRecord}), 15, {'A', kNumber}), 0,
                               TRUE, 16},
                      LoadCase{"AppButtonsOnly", AppButtonRecords(), 0, TRUE, 15},
                      LoadCase{"SizeNotMultipleOfEight", With(AppButtonRecords(), 2, {0xC3, kRecord}), 4, FALSE, 15},
                      LoadCase{"WrongKeyInRowThree", With(With(AppButtonRecords(), 15, {'A', 1}), 3, {0xC5, 0}), 0,
                               FALSE, 15},
                      LoadCase{"TooFewRows", FirstRows(AppButtonRecords(), 14), 0, FALSE, 15}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(HwKeyManagerTest, SavesEightByteRecordsThatLoadBack) {
  m_manager.AssignKey(0xC3, kRecord);
  m_manager.AssignKey('A', kNumber);
  ASSERT_TRUE(m_manager.Save());

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  unsigned char bytes[256];
  DWORD size = sizeof bytes;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"HwKeys", nullptr, &type, bytes, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // 0xC3 already has a row among the fifteen, while 'A' adds one, so sixteen records are stored.
  ASSERT_EQ(size, 16u * 8u);
  // A record is the key and then the command, each as 32 bits with the low byte first: 1205 is
  // 0x04B5, hence B5 04.
  const unsigned char rowThree[8] = {0xC3, 0, 0, 0, 0xB5, 0x04, 0, 0};  // 1205 little-endian
  EXPECT_EQ(std::memcmp(bytes + 2 * 8, rowThree, 8), 0);

  // A second manager has none of the first one's state, so what it finds must have come from the
  // registry.
  HwKeyManager loaded;
  loaded.Init();
  ASSERT_TRUE(loaded.Load(kAppKey, nullptr));
  DWORD command = 0;
  EXPECT_TRUE(loaded.GetCommandForKey('A', &command));
  EXPECT_EQ(command, kNumber);
}

struct ReleaseCase {
  const char* name;
  LRESULT answer;
  bool commandPosted;
};

class HwKeyReleaseTest : public HwKeyManagerTest, public ::testing::WithParamInterface<ReleaseCase> {};

// Reports carry the key in wParam and the command in lParam. The press is reported once however
// long the key is held, and the release ends it, so a second release finds nothing pressed and
// passes. The command follows the release only if the window answered 0, and it travels in the low
// word of WM_COMMAND's wParam.
TEST_P(HwKeyReleaseTest, DigitKeyPressesOnceAndPostsTheCommandOnlyWhenTheReleaseIsNotHandled) {
  m_target.releaseAnswer = GetParam().answer;
  m_manager.AssignKey('1', kNumber);
  EXPECT_FALSE(Feed(WM_KEYDOWN, '1'));
  EXPECT_FALSE(Feed(WM_KEYDOWN, '1'));  // auto-repeat: swallowed
  EXPECT_FALSE(Feed(WM_KEYUP, '1'));
  EXPECT_TRUE(Feed(WM_KEYUP, '1'));  // nothing pressed any more
  std::vector<Expected> expected = {{m_window, kHwKeyPressed, kWParam | kLParam, '1', kNumber},
                                    {m_window, kHwKeyReleased, kWParam | kLParam, '1', kNumber}};
  if (GetParam().commandPosted)
    expected.push_back({m_window, WM_COMMAND, kWParam | kLParam, 0x06660000 | kNumber, 0});
  EXPECT_SEQUENCE(m_target.log, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, HwKeyReleaseTest,
                         ::testing::Values(ReleaseCase{"Unhandled", 0, true}, ReleaseCase{"Handled", 1, false}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST_F(HwKeyManagerTest, GrabbedAppButtonReportsItsPressOnceThroughTheHotKey) {
  m_manager.AssignKey(0xC3, kRecord);
  m_manager.GrabAssigned();
  // Only the row with a command is grabbed; the other fourteen buttons stay with the system.
  // Grabbing means taking the key's hot key registration away through the unregister function.
  ASSERT_EQ(s_unregistered.size(), 1u);
  EXPECT_EQ(s_unregistered[0], std::make_pair(static_cast<UINT>(MOD_WIN), 0xC3u));
  EXPECT_TRUE(m_manager.GetEntry(2)->grabbed);

  // The real key, held with two auto-repeats, then let go: the release
  // reaches the focus.
  ShowWindow(m_window, SW_SHOW);
  // The release arrives as an ordinary key message and goes to the window with the focus, so the
  // target must have it before the keys are injected.
  SetFocus(m_window);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(device::InjectKey(0xC3, true));
  ASSERT_TRUE(device::InjectKey(0xC3, false));
  MSG msg;
  std::vector<UINT> passed;
  // Acts as a main loop: a message is dispatched only if the manager lets it pass.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (m_manager.PreTranslateMessage(&msg)) {
      if (msg.message == WM_HOTKEY || msg.message == WM_KEYUP)
        passed.push_back(msg.message);
      DispatchMessageW(&msg);
    }
  }
  Pump();
  // Three presses were injected. The manager consumes the first and reports it, and the two
  // repeats pass. WM_KEYUP is missing from the list, so the release was consumed as well.
  EXPECT_EQ(passed, (std::vector<UINT>{WM_HOTKEY, WM_HOTKEY}));  // the repeats reach the window unchanged
  // Drops the other logged messages, such as WM_KEYDOWN, before the order is compared.
  m_target.log.KeepOnly({kHwKeyPressed, kHwKeyReleased, WM_COMMAND});
  EXPECT_SEQUENCE(m_target.log, {{m_window, kHwKeyPressed, kWParam | kLParam, 0xC3, kRecord},
                                 {m_window, kHwKeyReleased, kWParam | kLParam, 0xC3, kRecord},
                                 {m_window, WM_COMMAND, kWParam, 0x06660000 | kRecord, 0}});
}

// Key 0x86, the action key, passes even though it has a command, and so do keys that have none.
// The empty log shows that passing also means no report.
TEST_F(HwKeyManagerTest, UnassignedKeysAndTheActionKeyPass) {
  m_manager.AssignKey(0x86, kPlay);
  EXPECT_TRUE(Feed(WM_HOTKEY, 0xC4));
  EXPECT_TRUE(Feed(WM_KEYDOWN, '2'));
  EXPECT_TRUE(Feed(WM_KEYDOWN, 0x86));
  EXPECT_TRUE(Feed(WM_KEYUP, 0x86));
  EXPECT_TRUE(m_target.log.Entries().empty()) << m_target.log.Dump();
}

// While everything is grabbed, a button without a command is reported too, with command 0 in
// lParam and in the low word of WM_COMMAND. ReleaseUnassigned gives such buttons back, after which
// the same message passes and entry 4 (0xC5 - 0xC1) is no longer marked as grabbed.
TEST_F(HwKeyManagerTest, CaptureAllReportsAppButtonsWithoutCommand) {
  m_manager.GrabAll();
  EXPECT_FALSE(Feed(WM_HOTKEY, 0xC5));
  EXPECT_FALSE(Feed(WM_KEYUP, 0xC5));
  m_manager.ReleaseUnassigned();
  EXPECT_TRUE(Feed(WM_HOTKEY, 0xC5));
  EXPECT_FALSE(m_manager.GetEntry(4)->grabbed);
  EXPECT_SEQUENCE(m_target.log, {{m_window, kHwKeyPressed, kWParam | kLParam, 0xC5, 0},
                                 {m_window, kHwKeyReleased, kWParam, 0xC5, 0},
                                 {m_window, WM_COMMAND, kWParam, 0x06660000, 0}});
}

TEST_F(HwKeyManagerTest, PassThroughKeysArePostedToTheTarget) {
  // The list of keys ends with 0.
  static const UINT kPassThrough[] = {VK_UP, 0};
  ASSERT_FALSE(m_manager.Load(kAppKey, kPassThrough));
  // A listed key meant for no window is consumed and posted again to the target. Once it is
  // addressed to the target it passes without a copy, because reposting it would bring the same
  // message back without end. The log therefore holds a single entry.
  MSG msg = {nullptr, WM_KEYDOWN, VK_UP, 1, 0, {}};
  EXPECT_FALSE(m_manager.PreTranslateMessage(&msg));
  msg.hwnd = m_window;
  EXPECT_TRUE(m_manager.PreTranslateMessage(&msg));  // already addressed to the target
  Pump();
  EXPECT_SEQUENCE(m_target.log, {{m_window, WM_KEYDOWN, kWParam | kLParam, VK_UP, 1}});
}

// The second command for 'A' overwrites the first in place, so the count is 15 + 1 = 16. 'B' makes
// it 17, and removing 'A' closes the gap, which moves 'B' down to index 15. Row positions of added
// keys are therefore not stable.
TEST_F(HwKeyManagerTest, AssigningTwiceKeepsOneRowAndUnassigningRemovesIt) {
  m_manager.AssignKey('A', kRecord);
  m_manager.AssignKey('A', kPlay);
  ASSERT_EQ(m_manager.GetCount(), 16);
  EXPECT_EQ(m_manager.GetEntry(15)->command, kPlay);
  m_manager.AssignKey('B', kNumber);
  m_manager.UnassignKey('A');
  ASSERT_EQ(m_manager.GetCount(), 16);
  EXPECT_EQ(m_manager.GetEntry(15)->vk, static_cast<DWORD>('B'));
  m_manager.UnassignKey(0xC1);
  EXPECT_EQ(m_manager.GetCount(), 16);  // application buttons keep their rows
}

// The table is the user's assignments: a key that cannot be added for want
// of memory leaves the others assigned.
TEST_F(HwKeyManagerTest, AKeyThatCannotBeAddedKeepsTheOtherAssignments) {
  // Fills the table up to the growth step, so that the next new key needs a larger block.
  for (UINT key = 'A'; m_manager.GetCount() < kArrayGrowStep; ++key)
    m_manager.AssignKey(key, kNumber);
  SetArrayReallocForTesting([](void*, size_t) -> void* { return nullptr; });
  m_manager.AssignKey('Z', kRecord);
  // The hook is shared by the whole process, so it is lifted before the checks. A failing ASSERT
  // leaves the test at once and would otherwise leave later tests unable to allocate.
  SetArrayReallocForTesting(nullptr);
  ASSERT_EQ(m_manager.GetCount(), kArrayGrowStep);
  DWORD command = 0;
  EXPECT_TRUE(m_manager.GetCommandForKey('A', &command));
  EXPECT_EQ(command, kNumber);
  EXPECT_FALSE(m_manager.GetCommandForKey('Z', &command));
}

// Disabling clears the record of pressed keys. Without that, the release after enabling again
// would be taken as the end of the old press and run its command. The single log entry is the
// first press.
TEST_F(HwKeyManagerTest, DisabledManagerPassesEverythingAndForgetsPresses) {
  m_manager.AssignKey('1', kNumber);
  EXPECT_FALSE(Feed(WM_KEYDOWN, '1'));
  m_manager.Enable(FALSE);
  EXPECT_TRUE(Feed(WM_KEYDOWN, '1'));
  EXPECT_TRUE(Feed(WM_KEYUP, '1'));
  m_manager.Enable(TRUE);
  EXPECT_TRUE(Feed(WM_KEYUP, '1'));  // the press was forgotten
  EXPECT_EQ(m_target.log.Entries().size(), 1u) << m_target.log.Dump();
}

// Without an unregister function, the manager accepts assignments but lets even an assigned digit
// pass.
TEST_F(HwKeyManagerTest, WithoutUnregisterFunctionNothingIsGrabbedOrTranslated) {
  HwKeyManager inert;
  inert.Init();
  inert.SetUnregisterFunction(nullptr);
  inert.Load(kAppKey, nullptr);
  inert.SetTargetWindow(m_window);
  inert.AssignKey('1', kNumber);
  inert.GrabAssigned();
  MSG msg = {m_window, WM_KEYDOWN, '1', 0, 0, {}};
  EXPECT_TRUE(inert.PreTranslateMessage(&msg));
  EXPECT_TRUE(s_unregistered.empty());
}

// 1208 moves from 'X' to its default key, the left arrow. 13018 has 0 as its default, meaning no
// key, so it loses '5' and ends up without one. An empty list of defaults is refused.
TEST_F(HwKeyManagerTest, SetDefaultsMovesCommandsToTheirDefaultKeys) {
  m_manager.AssignKey('X', 1208);
  m_manager.AssignKey('5', 13018);
  const ButtonCommand defaults[] = {{1208, 0, VK_LEFT, 0}, {13018, 0, 0, 0}};
  ASSERT_TRUE(m_manager.SetDefaults(defaults, 2));
  DWORD command = 0;
  EXPECT_FALSE(m_manager.GetCommandForKey('X', &command));
  EXPECT_TRUE(m_manager.GetCommandForKey(VK_LEFT, &command));
  EXPECT_EQ(command, 1208u);
  UINT key = 0;
  EXPECT_FALSE(m_manager.GetKeyForCommand(13018, &key));
  EXPECT_FALSE(m_manager.SetDefaults(nullptr, 0));
}

struct NameCase {
  const char* name;
  UINT vk;
  int size;
  BOOL found;
  const char16_t* text;
};

class KeyNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyNameTest, NamesKeysAsTheButtonsDialogShowsThem) {
  WCHAR text[32] = u"unchanged";
  EXPECT_EQ(GetKeyName(GetParam().vk, text, GetParam().size), GetParam().found);
  // Rows that fail have no expected text, and a string cannot be built from null, so the buffer is
  // compared only on success.
  if (GetParam().found) {
    EXPECT_EQ(std::u16string(text), std::u16string(GetParam().text));
  }
}

// Application buttons need a buffer of 17 characters whatever their number. "App Button 3" takes
// 13 with its terminator, yet a size of 16 is refused. The number counts from 0xC1 as 1, so 0xCF
// is 15. A key without a name, such as the space bar, gives FALSE.
INSTANTIATE_TEST_SUITE_P(Keys, KeyNameTest,
                         ::testing::Values(NameCase{"Digit", '7', 32, TRUE, u"7"},
                                           NameCase{"Letter", 'Q', 32, TRUE, u"Q"},
                                           NameCase{"Star", 0x77, 32, TRUE, u"*"},
                                           NameCase{"Pound", 0x78, 32, TRUE, u"#"},
                                           NameCase{"Up", VK_UP, 32, TRUE, u"Up"},
                                           NameCase{"Action", 0x86, 32, TRUE, u"Action"},
                                           NameCase{"AppButton3", 0xC3, 17, TRUE, u"App Button 3"},
                                           NameCase{"AppButtonShortBuffer", 0xC3, 16, FALSE, nullptr},
                                           NameCase{"AppButton15", 0xCF, 17, TRUE, u"App Button 15"},
                                           NameCase{"Space", VK_SPACE, 32, FALSE, nullptr}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
