// The settings dialog, its pages and the button assignment dialogs on the
// screen: each is full screen above its soft keys at every default screen
// size with its widest control inside the margins and its texts whole, and
// looks as it did at 240x320 and 176x220 (golden hash).

#include <gtest/gtest.h>
#include <vocel/cards.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/transport/FakeEncoders.h"
#include "app/system/Application.h"
#include "app/settings/FilesSettingsPage.h"
#include "app/settings/InputSettingsPage.h"
#include "app/settings/PhoneSettingsPage.h"
#include "app/settings/QualityPreset.h"
#include "app/settings/RecordingSettingsPage.h"
#include "app/settings/SettingsDialog.h"
#include "app/window/TransportButtons.h"
#include "audio/codecs/CodecRegistry.h"
#include "foundation/ButtonsDialog.h"
#include "foundation/CaptureButtonDialog.h"
#include "foundation/HwKeyManager.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"
#include "support/ScreenSupport.h"

namespace {

const WCHAR kStoreKey[] = u"\\Software\\Tarvo\\SettingsScreens";

// Reports success without touching any real key registration. LoadButtons installs it before the
// manager loads its table.
BOOL FakeUnregister(UINT, UINT) {
  return TRUE;
}

// Runs check once the next dialog is up, then cancels that dialog.
void CheckThenCancel(const std::function<void(HWND)>& check) {
  // The callback has to be registered before the modal call, which does not return until the
  // dialog ends. Holding check by reference is enough because each caller runs its dialog before
  // its own check goes out of scope.
  dialog_test::WhenDialogRuns([&check](HWND window) {
    check(window);
    // Posted, not sent, so the callback returns first and the dialog's own message loop then
    // handles the cancel.
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
}

// The program's buttons with their default keys, Record on App Button 1.
void LoadButtons(HwKeyManager* buttons) {
  const ButtonCommand* commands = nullptr;
  int count = 0;
  Application::GetDefaultCommands(&commands, &count);
  buttons->Init();
  buttons->SetUnregisterFunction(FakeUnregister);
  buttons->Load(kStoreKey, nullptr);
  buttons->SetDefaults(commands, count);
  // 1205 is the Record command. The default table gives it no key, so the assignment is made here,
  // once the defaults are in.
  buttons->AssignKey(kFirstAppButton, 1205);
}

// Runs one page whose constructor takes the parent, the store and then extra. ASSERT_TRUE returns
// from the function on failure, so the helper must be void, and the callback is registered only
// after the store has loaded: a failed load leaves none waiting for a later dialog.
template <typename Page, typename... Extra>
void RunPage(const std::function<void(HWND)>& check, Extra... extra) {
  SettingsStore store;
  ASSERT_TRUE(store.Load(kStoreKey));
  Page page(nullptr, &store, extra...);
  CheckThenCancel(check);
  EXPECT_EQ(page.DoModal(), IDCANCEL);
}

// Kept apart from RunPage because this dialog takes its arguments in another form and is started
// with Run, not DoModal.
void RunSettings(const std::function<void(HWND)>& check) {
  SettingsStore store;
  ASSERT_TRUE(store.Load(kStoreKey));
  SettingsDialog dialog(nullptr, &store, nullptr, kCmdRecord);
  CheckThenCancel(check);
  EXPECT_EQ(dialog.Run(), IDCANCEL);
}

void RunInput(const std::function<void(HWND)>& check) {
  std::string error;
  // A card of a fixed size keeps anything the page derives from the recording folder the same on
  // each run, as the golden hashes need.
  ASSERT_TRUE(device::InsertCard(u"Storage Card", 8000000, &error)) << error;
  SettingsStore store;
  ASSERT_TRUE(store.Load(kStoreKey));
  store.SetString(kSettingRecDir, u"\\Storage Card");
  store.SetDword(kSettingRecID, 1);
  QualityPreset preset = {};
  // sizeof a wide literal counts bytes and includes the terminating zero: 12 characters and the
  // zero make 26 bytes.
  std::memcpy(preset.encoderName, u"Mono encoder", sizeof u"Mono encoder");
  preset.format.format = {WAVE_FORMAT_PCM, 1, 22050, 0, 0, 16, kFormatBlockCbSize};
  store.SetBinary(kSettingSpeechMid, &preset, sizeof preset);
  CodecRegistry* registry = format_test::CreateFakeEncoderRegistry();
  ASSERT_NE(registry, nullptr);
  InputSettingsPage page(nullptr, &store, registry);
  // Gives up the test's own reference before the page runs, so the page has to hold one itself for
  // as long as it uses the registry.
  registry->Release();
  CheckThenCancel(check);
  EXPECT_EQ(page.DoModal(), IDCANCEL);
}

// The manager and the mapping are handed over by address. RunPage returns only after the page has
// ended, so both locals outlive it.
void RunRecording(const std::function<void(HWND)>& check) {
  HwKeyManager buttons;
  LoadButtons(&buttons);
  RecordKeyMapping mapping;
  RunPage<RecordingSettingsPage>(check, static_cast<HwKeyManagerBase*>(&buttons), kCmdRecord, &mapping);
}

void RunFiles(const std::function<void(HWND)>& check) {
  RunPage<FilesSettingsPage>(check);
}

void RunPhone(const std::function<void(HWND)>& check) {
  RunPage<PhoneSettingsPage>(check);
}

void RunButtons(const std::function<void(HWND)>& check) {
  HwKeyManager buttons;
  LoadButtons(&buttons);
  const ButtonCommand* commands = nullptr;
  int count = 0;
  Application::GetDefaultCommands(&commands, &count);
  ButtonsDialog dialog(nullptr, commands, count, &buttons, 0, 0, nullptr);
  CheckThenCancel(check);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A cancelled capture answers 0 here, not IDCANCEL as the other dialogs do.
void RunCapture(const std::function<void(HWND)>& check) {
  HwKeyManager buttons;
  LoadButtons(&buttons);
  CheckThenCancel(check);
  EXPECT_EQ(RunCaptureButtonDialog(nullptr, &buttons, IDS_CMD_START_PAUSE_REC), 0);
}

// One row for each dialog. The name also becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct DialogKind {
  const char* name;
  void (*run)(const std::function<void(HWND)>& check);
  int mainControl;  // fills the dialog's width (0: the choice list)
  testing_support::Goldens golden;  // at 240x320, 480x640 and 176x220
};

// The hashes stand in the order the golden field gives. A wanted change in a dialog's look needs
// new hashes for each size it affects.
const DialogKind kDialogs[] = {
    {"Settings", RunSettings, 0, {0x20bbeb201e17c46full, 0xf5e7c812fbba360bull, 0xc1373f3d5bf6cea4ull}},
    {"InputSettings", RunInput, IDC_SETTINGS_LABEL1, {0xb530cf1e5848ac14ull, 0x6a3ff44f027c57ebull, 0x7f9a2d54f17a8c6cull}},
    {"RecordingSettings", RunRecording, IDC_SETTINGS_RECORD_KEY, {0xed5dea85eeb5f95bull, 0xda9b8d58ae5a96a7ull, 0xfb83b45b451771e3ull}},
    {"FilesSettings", RunFiles, IDC_SETTINGS_EDIT1, {0x52541f8f2afef413ull, 0x26c4d0baad631b43ull, 0x65821d72f38ab14bull}},
    {"PhoneSettings", RunPhone, IDC_SETTINGS_EDIT2, {0xa976bbb7c0fd1fe3ull, 0x2c98e4b0d8cd0b54ull, 0x5d908d98a29704dfull}},
    {"Buttons", RunButtons, IDC_BUTTONS_LIST, {0x2daa07b40d160a39ull, 0x59debddc99fe91b9ull, 0x3dc752d71157efb1ull}},
    {"CaptureButton", RunCapture, IDC_CAPTURE_BUTTON_TEXT, {0x22084618dd65d629ull, 0x9f41c23650ff7132ull, 0x2ffc1d0223190af9ull}},
};

// Points into kDialogs, whose static storage keeps the row valid when the tests run, long after
// AllScreens has returned.
struct ScreenCase {
  const DialogKind* dialog;
  int width;
  int height;
};

class SettingsScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(SettingsScreen, FillsTheScreenAboveTheSoftKeys) {
  const ScreenCase& c = GetParam();
  // A false answer ends the test body before any dialog is opened.
  if (!testing_support::RunsOnScreen(c.width, c.height))
    return;
  c.dialog->run([&c](HWND window) {
    // With mainControl 0 the dialog's first child window is measured instead, which spares the
    // settings list a control id here.
    HWND main = c.dialog->mainControl ? GetDlgItem(window, c.dialog->mainControl) : GetWindow(window, GW_CHILD);
    testing_support::ExpectFullScreenDialog(window, c.width, c.height, main, false, c.dialog->name, c.dialog->golden);
    testing_support::ExpectNoTextCut(window, c.dialog->name);
  });
}

class ButtonsColumns : public testing::TestWithParam<std::pair<int, int>> {};

// The button each action is on reads whole beside the actions, within the
// list's width, at every size.
TEST_P(ButtonsColumns, ShowEveryButtonWhole) {
  const auto size = GetParam();
  if (!testing_support::RunsOnScreen(size.first, size.second))
    return;
  RunButtons([](HWND window) {
    HWND list = GetDlgItem(window, IDC_BUTTONS_LIST);
    RECT inside;
    GetClientRect(list, &inside);
    const int first = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
    // The text may use the second column less four edges. With edges 2 pixels wide, a column of
    // 100 leaves 100 - 8 = 92.
    const int second = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
    // A client rectangle starts at 0, so right is the width. Wider columns would push part of the
    // button names out of view.
    EXPECT_LE(first + second, inside.right);
    // The list keeps two edges' room on each side of a cell's text.
    const int room = second - 4 * GetSystemMetrics(SM_CXEDGE);
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // Without rows the loop would measure the title alone and the test would pass with no button
    // checked.
    ASSERT_GT(rows, 0);
    for (int row = -1; row < rows; ++row) {  // -1: the column's title
      WCHAR text[64] = {};
      if (row < 0) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
      } else {
        // The row travels in wParam, while the structure carries the column and the buffer. Column
        // 1 holds the button's name.
        LVITEMW cell = {};
        cell.iSubItem = 1;
        cell.pszText = text;
        cell.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
      }
      // The list itself measures the text, so the width fits the font it draws with.
      const int wanted = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
      EXPECT_LE(wanted, room) << "row " << row;
    }
  });
}

// Names the instances after their size, such as At240x320, because test names may hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Sizes, ButtonsColumns, testing::ValuesIn(testing_support::DialogScreenSizes()),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return "At" + std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

std::vector<ScreenCase> AllScreens() {
  std::vector<ScreenCase> cases;
  // Must be a reference: the cases keep the row's address, and the address of a loop copy would
  // dangle.
  for (const DialogKind& dialog : kDialogs) {
    for (const auto& size : testing_support::DialogScreenSizes())
      cases.push_back({&dialog, size.first, size.second});
  }
  return cases;
}

// Joins dialog and size, as in SettingsAt240x320, so a failure names both.
INSTANTIATE_TEST_SUITE_P(Sizes, SettingsScreen, testing::ValuesIn(AllScreens()),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.dialog->name) + "At" + std::to_string(info.param.width) +
                                  "x" + std::to_string(info.param.height);
                         });

}  // namespace
