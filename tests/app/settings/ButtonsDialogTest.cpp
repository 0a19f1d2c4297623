// The button assignment dialogs over a manager with the program's command
// table: capturing keys (moved from other commands, reset, cancelled),
// "Reset all" and "Restore defaults", what Done stores and what leaving
// without it puts back, and damaged stored tables.

#include "foundation/ButtonsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/system/Application.h"
#include "foundation/CaptureButtonDialog.h"
#include "foundation/HwKeyManager.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"

namespace {

using dialog_test::AnswerBoxes;
using dialog_test::AskedBoxes;
using dialog_test::Command;
using dialog_test::TextOf;
using dialog_test::Utf8;
using dialog_test::WhenDialogRuns;

const WCHAR kAppKey[] = u"\\Software\\Tarvo\\ButtonsTest";
// Rows follow the order of the command table. KeyOf asks for the same commands by id: 1205 is
// Record and 1206 is Play.
constexpr int kRecordRow = 0;  // Start/Pause recording, no default key
constexpr int kPlayRow = 1;    // default: the Action key
constexpr int kPreviousRow = 3;

// Answers success and releases nothing, so the tests leave the system's key registrations alone.
BOOL FakeUnregister(UINT, UINT) {
  return TRUE;
}

// Reads the button's name as the list shows it. KeyOf asks the manager instead, and the two can
// differ for a key that has no name.
std::string RowKey(HWND dialog, int row) {
  WCHAR text[64] = {};
  LVITEMW item = {};
  item.iSubItem = 1;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(GetDlgItem(dialog, IDC_BUTTONS_LIST), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return Utf8(text);
}

std::vector<std::string> AllRowKeys(HWND dialog) {
  std::vector<std::string> keys;
  // Counts the rows in the list itself, so that a comparison with m_count also catches missing or
  // surplus rows.
  const int count = static_cast<int>(SendMessageW(GetDlgItem(dialog, IDC_BUTTONS_LIST), LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row)
    keys.push_back(RowKey(dialog, row));
  return keys;
}

// Activates the row as a tap does.
void Activate(HWND dialog, int row) {
  // Sends the list's notification straight to the dialog. The send returns only after the handler
  // has, so a capture dialog opened by it has already ended when Activate returns.
  NMITEMACTIVATE activate = {};
  activate.hdr.hwndFrom = GetDlgItem(dialog, IDC_BUTTONS_LIST);
  activate.hdr.idFrom = IDC_BUTTONS_LIST;
  activate.hdr.code = LVN_ITEMACTIVATE;
  activate.iItem = row;
  SendMessageW(dialog, WM_NOTIFY, IDC_BUTTONS_LIST, reinterpret_cast<LPARAM>(&activate));
}

DWORD StoredBytes() {
  HKEY key;
  DWORD size = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, 0, &key) != ERROR_SUCCESS)
    return 0;
  // Without a buffer the query only reports the value's size. A missing key or value counts as 0
  // bytes.
  if (RegQueryValueExW(key, u"HwKeys", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    size = 0;
  RegCloseKey(key);
  return size;
}

class ButtonsDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    Application::GetDefaultCommands(&m_commands, &m_count);
    m_manager.Init();
    m_manager.SetUnregisterFunction(FakeUnregister);
    // The result is not checked, because the key may be missing or hold a table from an earlier
    // test. The defaults set next give each test the same start.
    m_manager.Load(kAppKey, nullptr);
    ASSERT_TRUE(m_manager.SetDefaults(m_commands, m_count));
  }

  // Runs the Buttons dialog with script, which ends it; the result.
  int Run(std::function<void(HWND)> script) {
    void* made = nullptr;
    EXPECT_TRUE(m_manager.CreateAssignDialog(&made, nullptr, m_commands, m_count, 0, 0, nullptr));
    // A cast from void* adjusts nothing, so it must name the very type that was stored.
    // PageModeFillsTheListWhenTold therefore also goes through Dialog* before it casts to
    // ButtonsDialog*.
    Dialog* dialog = static_cast<Dialog*>(made);
    WhenDialogRuns(script);
    const int result = dialog->DoModal();
    // The caller owns the dialog that CreateAssignDialog made.
    delete dialog;
    return result;
  }

  // Tells a command without a key ("none") from one whose key has no name ("unnamed").
  std::string KeyOf(DWORD command) {
    UINT vk = 0;
    WCHAR name[32] = {};
    if (!m_manager.GetKeyForCommand(command, &vk))
      return "none";
    return GetKeyName(vk, name, 32) ? Utf8(name) : "unnamed";
  }

  const ButtonCommand* m_commands = nullptr;
  int m_count = 0;
  HwKeyManager m_manager;
};

// recordKey is compared with the manager's answer and recordShown with the list's text. They
// differ for F1, which the manager cannot name and the list shows as "Assigned".
struct CaptureCase {
  const char* name;
  UINT message;  // posted to the capture dialog: a key, or a soft key's command
  WPARAM wParam;
  std::string recordKey;  // afterwards
  std::string recordShown;
};

class CaptureKeys : public ButtonsDialogTest, public testing::WithParamInterface<CaptureCase> {};

// Record first gets the Action key from Play; then the case's input
// captures again for Record.
TEST_P(CaptureKeys, AssignEachKeyToOneCommand) {
  const CaptureCase& c = GetParam();
  std::string prompt;
  std::vector<std::string> shown;
  HWND targetDuringCapture = nullptr;
  Run([&](HWND dialog) {
    // VK_RETURN is the Action key, Play's default. The callback is set before Activate because the
    // capture dialog runs inside that call.
    WhenDialogRuns([](HWND capture) { PostMessageW(capture, WM_KEYDOWN, VK_RETURN, 0); });
    Activate(dialog, kRecordRow);
    WhenDialogRuns([&](HWND capture) {
      prompt = TextOf(GetDlgItem(capture, IDC_CAPTURE_BUTTON_TEXT));
      targetDuringCapture = capture;
      // Messages posted to one window arrive in order, so the capture sees the case's input before
      // the cancel that follows.
      PostMessageW(capture, c.message, c.wParam, 0);
      PostMessageW(capture, WM_COMMAND, IDCANCEL, 0);  // for an input that does not end the capture
    });
    Activate(dialog, kRecordRow);
    shown = {RowKey(dialog, kRecordRow), RowKey(dialog, kPlayRow)};
    Command(dialog, kDoneCommand);
  });
  EXPECT_EQ(prompt, "Press button for\n\"Start/pause rec.\"");
  EXPECT_NE(targetDuringCapture, nullptr);
  // Play's row is empty in each case: the first capture took its key, and neither resetting nor
  // cancelling the second one gives it back.
  EXPECT_EQ(shown, (std::vector<std::string>{c.recordShown, "<no button>"}));
  EXPECT_EQ(KeyOf(1205), c.recordKey);
  EXPECT_EQ(KeyOf(1206), "none") << "Play's key went to Record";
  // SetTargetWindow answers with the previous target, so null shows that the capture dialog did
  // not leave its own window there.
  EXPECT_EQ(m_manager.SetTargetWindow(nullptr), nullptr) << "the capture gives the target back";
}

// Cancel and the swallowed command expect "Action", the key Record got in the first capture. An
// app button arrives as WM_HOTKEY with its key code in wParam, so 0xC3 reads as App Button 3.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CaptureKeys,
    testing::Values(CaptureCase{"Digit", WM_KEYDOWN, '7', "7", "7"},
                    CaptureCase{"AppButton", WM_HOTKEY, 0xC3, "App Button 3", "App Button 3"},
                    CaptureCase{"FunctionKey", WM_KEYDOWN, VK_F1, "unnamed", "Assigned"},
                    CaptureCase{"Reset", WM_COMMAND, IDC_CAPTURE_BUTTON_RESET, "none", "<no button>"},
                    CaptureCase{"Cancel", WM_COMMAND, IDCANCEL, "Action", "Action"},
                    CaptureCase{"OtherCommandsAreSwallowed", WM_COMMAND, IDC_BUTTONS_RESET_ALL, "Action", "Action"}),
    [](const testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

TEST_F(ButtonsDialogTest, ResetAllAndRestoreDefaults) {
  std::vector<std::string> afterReset;
  std::vector<std::string> afterDefaults;
  std::vector<std::string> afterTextIds;
  Run([&](HWND dialog) {
    Command(dialog, IDC_BUTTONS_RESET_ALL);
    afterReset = AllRowKeys(dialog);
    Command(dialog, IDC_BUTTONS_RESTORE_DEFAULTS);
    afterDefaults = AllRowKeys(dialog);
    // Starts from an empty list, so that a text id mistaken for the restore command would show up
    // as keys in the rows.
    Command(dialog, IDC_BUTTONS_RESET_ALL);
    // The ids of the list's texts are no commands.
    Command(dialog, IDS_NO_BUTTON);
    Command(dialog, IDS_PRESS_BUTTON_FOR);
    afterTextIds = AllRowKeys(dialog);
    Command(dialog, kDoneCommand);
  });
  ASSERT_EQ(afterReset.size(), static_cast<size_t>(m_count));
  EXPECT_EQ(afterReset, std::vector<std::string>(m_count, "<no button>"));
  EXPECT_EQ(afterDefaults[kRecordRow], "<no button>");
  EXPECT_EQ(afterDefaults[kPlayRow], "Action");
  EXPECT_EQ(afterDefaults[kPreviousRow], "Left");
  EXPECT_EQ(afterTextIds, afterReset);
}

// Done stores "HwKeys"; Cancel, Back and closing store nothing and put the
// assignments back as the dialog found them.
TEST_F(ButtonsDialogTest, OnlyDoneKeepsAndStoresTheChanges) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool kept;
  };
  // Back comes as a hot key whose lParam holds the modifiers in the low word and the key in the
  // high word. MOD_KEYUP marks the release of the key.
  const Case cases[] = {
      {"Cancel", WM_COMMAND, IDCANCEL, 0, false},
      {"Back", WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, VK_TBACK), false},
      {"Close", WM_CLOSE, 0, 0, false},
      {"Done", WM_COMMAND, kDoneCommand, 0, true},
  };
  for (const Case& c : cases) {
    // Measured anew for each case, since the registry may still hold a table from an earlier test.
    const DWORD storedBefore = StoredBytes();
    Run([&](HWND dialog) {
      Command(dialog, IDC_BUTTONS_RESET_ALL);
      PostMessageW(dialog, c.message, c.wParam, c.lParam);
    });
    EXPECT_EQ(KeyOf(1206), c.kept ? "none" : "Action") << c.name;
    // A record takes 8 bytes, so a table of fifteen rows makes 120.
    EXPECT_EQ(StoredBytes(), c.kept ? 8u * m_manager.GetCount() : storedBefore) << c.name;
    // Brings Play's key back, so each case starts from the defaults whatever the last one kept.
    ASSERT_TRUE(m_manager.SetDefaults(m_commands, m_count));
  }
}

// A table the registry refuses is reported, and Done then keeps the dialog
// open: leaving it puts the old assignments back instead of keeping ones
// that were never stored.
TEST_F(ButtonsDialogTest, DoneThatCannotStoreSaysSoAndKeepsNothing) {
  // A registry key's name may have at most 255 characters, so one of 300 cannot be created and the
  // store fails.
  const std::u16string unwritable = std::u16string(u"\\Software\\") + std::u16string(300, u'k');
  m_manager.Load(unwritable.c_str(), nullptr);
  ASSERT_TRUE(m_manager.SetDefaults(m_commands, m_count));
  // The answer is queued before the dialog runs, because the error box appears inside the Done
  // command and would otherwise wait for a user.
  AnswerBoxes({IDOK});
  bool stillOpen = false;
  const int result = Run([&](HWND dialog) {
    Command(dialog, IDC_BUTTONS_RESET_ALL);
    Command(dialog, kDoneCommand);
    stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    // The dialog is still open after the failed Done, so it takes this cancel to end Run.
    Command(dialog, IDCANCEL);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_NE(result, IDOK);
  // Stops the test before AskedBoxes()[0] is read from an empty list.
  ASSERT_EQ(AskedBoxes().size(), 1u);
  EXPECT_NE(AskedBoxes()[0].find("System cannot write"), std::string::npos) << AskedBoxes()[0];
  EXPECT_EQ(KeyOf(1206), "Action") << "the unstored reset was kept";
}

TEST_F(ButtonsDialogTest, PageModeFillsTheListWhenTold) {
  void* made = nullptr;
  ASSERT_TRUE(m_manager.CreateAssignDialog(&made, nullptr, m_commands, m_count, 1, 0, nullptr));
  ButtonsDialog* dialog = static_cast<ButtonsDialog*>(static_cast<Dialog*>(made));
  int before = -1;
  int after = -1;
  WhenDialogRuns([&](HWND) {
    HWND window = dialog->Handle();
    HWND list = GetDlgItem(window, IDC_BUTTONS_LIST);
    before = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    NMHDR fill = {window, 0, kFillPageNotification};
    SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&fill));
    // The notification is sent a second time to show that the rows are not added twice.
    SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&fill));
    after = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    Command(window, IDCANCEL);
  });
  dialog->DoModal();
  delete dialog;
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, m_count) << "filled once";
}

TEST_F(ButtonsDialogTest, NoCommandsGiveAnEmptyList) {
  // The count says 5 but there is no table, so the dialog must go by the null pointer and not read
  // any command.
  ButtonsDialog dialog(nullptr, nullptr, 5, &m_manager, 0, 0, nullptr);
  int rows = -1;
  WhenDialogRuns([&](HWND window) {
    rows = static_cast<int>(SendMessageW(GetDlgItem(window, IDC_BUTTONS_LIST), LVM_GETITEMCOUNT, 0, 0));
    Command(window, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(rows, 0);
}

// Damaged stored tables load as the fifteen empty application buttons; the
// dialog shows every command without a key and Done stores a whole table.
struct DamagedCase {
  const char* name;
  DWORD type;
  // Written to the registry as raw bytes, followed by extraBytes zeros. Fifteen records and 3
  // extra bytes make 15 x 8 + 3 = 123, which is no whole number of records.
  std::vector<HwKeyRecord> records;
  DWORD extraBytes;
};

class DamagedTables : public ButtonsDialogTest, public testing::WithParamInterface<DamagedCase> {};

// Builds records that all carry command 1205, so a damaged table accepted by mistake would show a
// key for Record. Rows from the sixteenth on repeat the first button. The default wrongRow lies
// beyond the counts used here, so no row is altered unless a case asks for it; row 3 then gets
// 0xC5 where 0xC4 belongs.
std::vector<HwKeyRecord> AppButtons(size_t count, size_t wrongRow = 99) {
  std::vector<HwKeyRecord> records;
  for (size_t i = 0; i < count; ++i)
    records.push_back({static_cast<DWORD>(i == wrongRow ? 0xC5 : kFirstAppButton + (i < 15 ? i : 0)), 1205});
  return records;
}

TEST_P(DamagedTables, LoadEmptyAndStoreWholeOnDone) {
  const DamagedCase& c = GetParam();
  std::string bytes(reinterpret_cast<const char*>(c.records.data()), c.records.size() * sizeof(HwKeyRecord));
  bytes.append(c.extraBytes, '\0');
  HKEY key;
  // Writes the value directly, past the manager, to get shapes that are not a whole table.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, u"HwKeys", 0, c.type, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  EXPECT_FALSE(m_manager.Load(kAppKey, nullptr));
  std::vector<std::string> shown;
  EXPECT_EQ(Run([&](HWND dialog) {
              shown = AllRowKeys(dialog);
              Command(dialog, kDoneCommand);
            }),
            IDOK);
  EXPECT_EQ(shown, std::vector<std::string>(m_count, "<no button>"));
  // Fifteen buttons of 8 bytes each make 120, whatever size the damaged value had.
  EXPECT_EQ(StoredBytes(), 8u * kAppButtonCount);
  // The same key that failed to load above now loads, so Done has replaced the damaged value.
  EXPECT_TRUE(m_manager.Load(kAppKey, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DamagedTables,
    testing::Values(DamagedCase{"Empty", REG_BINARY, {}, 0}, DamagedCase{"HundredBytes", REG_BINARY, {}, 100},
                    DamagedCase{"NotAMultipleOfEight", REG_BINARY, AppButtons(15), 3},
                    DamagedCase{"FourteenRows", REG_BINARY, AppButtons(14), 0},
                    DamagedCase{"RowThreeOutOfOrder", REG_BINARY, AppButtons(16, 3), 0},
                    DamagedCase{"ADword", REG_DWORD, {}, 4}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

}  // namespace
