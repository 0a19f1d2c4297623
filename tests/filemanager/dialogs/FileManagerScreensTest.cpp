// The file manager's dialogs on the screen: the Send dialog, the two
// confirmation questions, the properties of a file, a folder, several items
// and a card, the Recycle Bin's settings and Format Flash Card, each full screen above its soft keys at every default
// screen size with its controls shown or reached by scrolling and its texts
// whole, and as it looks at 240x320, 480x640 and 176x220 (golden hash).

#include "filemanager/dialogs/OperationConfirm.h"
#include "filemanager/properties/FormatCardDialog.h"
#include "filemanager/properties/PropertiesDialog.h"
#include "filemanager/operations/ContextMenu.h"
#include "filemanager/sending/ObexTransfer.h"
#include "filemanager/properties/ShowProperties.h"
#include "filemanager/operations/FileOpTestSupport.h"
#include "filemanager/items/ShellTestSupport.h"
#include "resources/resource.h"
#include "support/ScreenSupport.h"

#include <gtest/gtest.h>
#include <vocel/bluetooth.h>
#include <vocel/cards.h>
#include <vocel/device.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using shell_test::ItemPtr;
using shell_test::MakeFile;

using Check = std::function<void(HWND)>;
// True once the dialog shows what it will show.
using Ready = std::function<bool(HWND)>;

constexpr DWORD kReadyLimitMs = 10000;

struct Pending {
  Ready ready;
  Check check;
  DWORD start;
  bool checked;
  bool done;
  int downPresses;
};
Pending* s_pending = nullptr;

constexpr int kDownPresses = 30;

// True when the dialog's vertical bar is at its end.
bool ScrolledToTheEnd(HWND dialog) {
  SCROLLINFO info = {sizeof info, SIF_ALL};
  return GetScrollInfo(dialog, SB_VERT, &info) &&
         info.nPos >= info.nMax - static_cast<int>(info.nPage) + 1;
}

// The name of the running test, fit for a file name.
std::string TestFileName() {
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name) {
    if (c == '/')
      c = '-';
  }
  return name;
}

// From inside the dialog's modal loop: once it is ready (or time is up),
// checks it; a dialog that scrolls then gets Down pressed, one key a tick
// and every step painted, until its end must show. Scrolled there,
// it must look as it does drawn again from nothing. Then it is cancelled.
void CALLBACK LookAtDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = GetActiveWindow();
  if (!s_pending || s_pending->done || !dialog || !IsWindowVisible(dialog))
    return;
  if (!s_pending->checked) {
    if (!s_pending->ready(dialog) && GetTickCount() - s_pending->start < kReadyLimitMs)
      return;
    s_pending->checked = true;
    testing_support::PumpUntilIdle();
    s_pending->check(dialog);
  }
  if ((GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL) && !ScrolledToTheEnd(dialog) &&
      s_pending->downPresses < kDownPresses) {
    ++s_pending->downPresses;
    keybd_event(VK_DOWN, 0, 0, 0);
    keybd_event(VK_DOWN, 0, KEYEVENTF_KEYUP, 0);
    return;  // the loop takes the key and paints before the next tick
  }
  s_pending->done = true;  // before pumping below, which runs this again
  if (s_pending->downPresses > 0) {
    EXPECT_TRUE(ScrolledToTheEnd(dialog)) << "Down reaches the end of the dialog";
    testing_support::ExpectSameWhenDrawnAgain(dialog, TestFileName() + "-scrolled");
  }
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// Runs show (which runs a modal dialog) with check run on that dialog once
// it is ready.
void ShowAndCheck(const std::function<void()>& show, const Ready& ready, const Check& check) {
  Pending pending{ready, check, GetTickCount(), false, false, 0};
  s_pending = &pending;
  UINT_PTR timer = SetTimer(nullptr, 0, 5, LookAtDialog);
  show();
  KillTimer(nullptr, timer);
  s_pending = nullptr;
  EXPECT_TRUE(pending.done) << "the dialog never showed";
}

bool Always(HWND) {
  return true;
}

// A file with the same times every run, so that its rows do not change.
void MakeDatedFile(const char16_t* path, size_t bytes) {
  ASSERT_TRUE(MakeFile(path, bytes));
  SYSTEMTIME time = {2026, 3, 0, 5, 9, 30, 0, 0};
  FILETIME fileTime;
  ASSERT_TRUE(SystemTimeToFileTime(&time, &fileTime));
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(SetFileTime(file, &fileTime, &fileTime, &fileTime));
  CloseHandle(file);
}

// A card of a fixed size, so that the storage rows do not change.
void InsertCard() {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card30", 31457280, &error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\Card30\\Interviews", nullptr));
  MakeDatedFile(u"\\Card30\\Interviews\\Memo 1.wav", 48000);
  MakeDatedFile(u"\\Card30\\Interviews\\Memo 2.wav", 96000);
}

void RunSend(const Check& check) {
  ASSERT_TRUE(device::SetBluetoothStack(true));
  ForgetBluetoothSocketsAvailable();
  device::BluetoothPeer peer;
  peer.name = "Phone";
  peer.address = 0x0010C6A1B2C3;
  std::string reason;
  ASSERT_TRUE(device::AddBluetoothPeer(peer, &reason)) << reason;
  ASSERT_NO_FATAL_FAILURE(MakeDatedFile(u"\\My Documents\\Memo 1.wav", 48000));
  InitShellLibrary(nullptr, nullptr, nullptr);
  ItemPtr item(MakeItemFromPath(u"\\My Documents\\Memo 1.wav"));
  ASSERT_NE(item, nullptr);
  ShellItem* items[] = {item.get()};
  fileop_test::OwnerWindow owner;
  void* object = nullptr;
  DWORD flags = 0;
  ASSERT_EQ(item->folder->GetUiObjectOf(owner.Handle(), 1, items, MakeUiObjectId(kUiContextMenu), &flags, &object), 0);
  auto* menu = static_cast<ContextMenu*>(object);
  // Ready once the search found the phone.
  auto found = [](HWND dialog) { return SendDlgItemMessageW(dialog, IDC_SEND_DEVICE_LIST, LB_GETCOUNT, 0, 0) == 2; };
  ShowAndCheck([menu] { menu->InvokeCommand(kCmdSendBluetooth, 0, 0); }, found, check);
  menu->Release();
  item.reset();
  ExitShellLibrary(FALSE);
}

void Confirm(ConfirmRequest* request, const Check& check) {
  static const DWORD kAskEverything[kConfirmOptionCount] = {1, 1, 1, 1, 0};
  ShowAndCheck([request] { EXPECT_EQ(GetOperationConfirm()->Confirm(request, kAskEverything), 0); }, Always, check);
}

void RunConfirmDelete(const Check& check) {
  ConfirmRequest request = {kConfirmRequestSize, kAskDelete | kAskUseRecycleBin, 0,
                            u"\\My Documents\\Recordings\\Interview with the mayor.wav", nullptr,
                            kConfirmRequestTail};
  Confirm(&request, check);
}

void RunConfirmReplace(const Check& check) {
  ASSERT_NO_FATAL_FAILURE(InsertCard());
  ConfirmRequest request = {kConfirmRequestSize, kAskReplace, 0, u"\\Card30\\Interviews\\Memo 1.wav",
                            u"\\Card30\\Interviews\\Memo 2.wav", kConfirmRequestTail};
  Confirm(&request, check);
}

// The properties of the items, ready once counted.
void ShowPropertiesOf(const std::vector<const char16_t*>& paths, const Check& check) {
  InitShellLibrary(nullptr, nullptr, nullptr);
  std::vector<ItemPtr> items;
  std::vector<ShellItem*> array;
  for (const char16_t* path : paths) {
    items.emplace_back(MakeItemFromPath(path));
    ASSERT_NE(items.back(), nullptr) << static_cast<const void*>(path);
    array.push_back(items.back().get());
  }
  auto counted = [](HWND dialog) {
    auto* object = reinterpret_cast<Window*>(GetWindowLongW(dialog, GWL_USERDATA));
    return object && !static_cast<PropertiesDialog*>(object)->IsCounting();
  };
  fileop_test::OwnerWindow owner;
  ShowAndCheck([&] { ShowProperties(owner.Handle(), static_cast<UINT>(array.size()), array.data()); }, counted,
               check);
  items.clear();
  ExitShellLibrary(FALSE);
}

void RunFileProperties(const Check& check) {
  ASSERT_NO_FATAL_FAILURE(InsertCard());
  ShowPropertiesOf({u"\\Card30\\Interviews\\Memo 1.wav"}, check);
}

// A file deep in folders with a long name: its place is shortened in its
// middle where it does not fit.
void RunDeepFileProperties(const Check& check) {
  ASSERT_NO_FATAL_FAILURE(InsertCard());
  ASSERT_TRUE(CreateDirectoryW(u"\\Card30\\Interviews\\Town council", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Card30\\Interviews\\Town council\\Library plans", nullptr));
  const char16_t path[] = u"\\Card30\\Interviews\\Town council\\Library plans\\Talk with the mayor.wav";
  ASSERT_NO_FATAL_FAILURE(MakeDatedFile(path, 5000000));
  ShowPropertiesOf({path}, check);
}

void RunFolderProperties(const Check& check) {
  ASSERT_NO_FATAL_FAILURE(InsertCard());
  ShowPropertiesOf({u"\\Card30\\Interviews"}, check);
}

void RunSeveralProperties(const Check& check) {
  ASSERT_NO_FATAL_FAILURE(InsertCard());
  ShowPropertiesOf({u"\\Card30\\Interviews\\Memo 1.wav", u"\\Card30\\Interviews\\Memo 2.wav"}, check);
}

void RunCardProperties(const Check& check) {
  ASSERT_NO_FATAL_FAILURE(InsertCard());
  ShowPropertiesOf({u"\\Card30"}, check);
}

// The Recycle Bin's settings, as the bin's Properties show them.
void RunRecycleBin(const Check& check) {
  InitShellLibrary(nullptr, nullptr, nullptr);
  ShellItem* bin = nullptr;
  ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &bin), 0);
  ItemPtr item(bin);
  fileop_test::OwnerWindow owner;
  ShowAndCheck([&] { ShowProperties(owner.Handle(), 1, &bin); }, Always, check);
  item.reset();
  ExitShellLibrary(FALSE);
}

void RunFormatCard(const Check& check) {
  ASSERT_NO_FATAL_FAILURE(InsertCard());
  InitShellLibrary(nullptr, nullptr, nullptr);
  fileop_test::OwnerWindow owner;
  CommandState state;
  state.owner = owner.Handle();
  ShowAndCheck([&] { EXPECT_EQ(ShowFormatCard(owner.Handle(), &state, u"\\Card30"), 0); }, Always, check);
  ExitShellLibrary(FALSE);
}

struct DialogKind {
  const char* name;
  void (*run)(const Check& check);
  int mainControl;  // fills the dialog's width (0: none does)
  bool fillsHeight;  // and more than half its height
  bool textsWhole;  // every label and check box holds its whole text
  testing_support::Goldens golden;  // at 240x320, 480x640 and 176x220
};

const DialogKind kDialogs[] = {
    {"Send", RunSend, IDC_SEND_DEVICE_LIST, true, true,
     {0xd783cfc53a9ea28eull, 0x857a4c092427b87bull, 0x7c1e3f1bc397ed16ull}},
    {"ConfirmDelete", RunConfirmDelete, IDC_CONFIRM_NO_BIN, false, true,
     {0xc6055f4c9882708dull, 0x2f125ace108e397eull, 0x08a95e8809844a12ull}},
    {"ConfirmReplace", RunConfirmReplace, IDC_CONFIRM_OVERWRITE, false, true,
     {0xdf7d8041dfcf71edull, 0x8f81c3ef9fb86d6bull, 0xb3a04f54e36f7cb5ull}},
    {"FileProperties", RunFileProperties, 0, false, true,
     {0x3faa4f2b67d37730ull, 0xca0ed1d5d006b168ull, 0xc9880c8a68de4441ull}},
    {"DeepFileProperties", RunDeepFileProperties, 0, false, true,
     {0x0bdd5d7989b0c0e6ull, 0x33e4e1befa4ca943ull, 0x4bd4940ea5690bacull}},
    // A folder shows the time it was made: no golden.
    {"FolderProperties", RunFolderProperties, 0, false, true, {0, 0}},
    {"SeveralProperties", RunSeveralProperties, 0, false, true,
     {0x903708e7b0beaa3bull, 0x254b2c08cee38feaull, 0x55cb3f2b63712563ull}},
    {"CardProperties", RunCardProperties, IDC_PROP_USAGE_BAR, false, true,
     {0xa4ceee51f30dbd6cull, 0x7d2ebad6b5f96891ull, 0x83fa7605c112b810ull}},
    {"RecycleBin", RunRecycleBin, 0, false, true,
     {0x7b55851276ebcef3ull, 0xeb23d26c06c2b7e5ull, 0x95009efb503ceb7full}},
    {"FormatCard", RunFormatCard, IDC_FORMAT_CARDS, true, true,
     {0x7f773ba54826ea36ull, 0x48c50f2ae50eca08ull, 0x127f3c2c498b579aull}},
};

struct ScreenCase {
  const DialogKind* dialog;
  int width;
  int height;
};

class FileManagerScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(FileManagerScreen, FillsTheScreenAboveTheSoftKeys) {
  const ScreenCase& c = GetParam();
  if (!testing_support::RunsOnScreen(c.width, c.height))
    return;
  c.dialog->run([&c](HWND window) {
    testing_support::ExpectFullScreenDialog(window, c.width, c.height, c.dialog->mainControl ? GetDlgItem(window, c.dialog->mainControl) : nullptr,
                                            c.dialog->fillsHeight, c.dialog->name, c.dialog->golden);
    if (c.dialog->textsWhole)
      testing_support::ExpectNoTextCut(window, c.dialog->name);
  });
}

std::vector<ScreenCase> AllScreens() {
  std::vector<ScreenCase> cases;
  for (const DialogKind& dialog : kDialogs) {
    for (const auto& size : testing_support::DialogScreenSizes())
      cases.push_back({&dialog, size.first, size.second});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileManagerScreen, testing::ValuesIn(AllScreens()),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.dialog->name) + "At" + std::to_string(info.param.width) +
                                  "x" + std::to_string(info.param.height);
                         });

}  // namespace
