// Sending files by OBEX end to end: the command object, the Send dialog
// driven as a user would, the device's Bluetooth with its simulated peers,
// and what each peer stored. Also the reply reader on its own.

#include "filemanager/operations/LibraryContextMenu.h"
#include "filemanager/sending/ObexConnection.h"
#include "filemanager/sending/ObexReplyReader.h"
#include "filemanager/sending/ObexTransfer.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/operations/FileOpTestSupport.h"
#include "filemanager/items/ShellTestSupport.h"
#include "resources/resource.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <bthutil.h>
#include <gtest/gtest.h>
#include <vocel/bluetooth.h>
#include <vocel/device.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

using namespace fileop_test;
using shell_test::ItemPtr;

constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005);
constexpr uint64_t kPhone = 0x0010C6A1B2C3;
constexpr uint64_t kOther = 0x00224455AA01;
constexpr DWORD kDialogLimitMs = 10000;

// The texts of the dialog's device list, in order.
std::vector<std::u16string> ListEntries(HWND list) {
  std::vector<std::u16string> entries;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[128] = u"";
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  return entries;
}

// Drives the Send dialog as its user: waits (by a timer of the UI thread)
// until the wanted device is listed, then picks it and presses Send; without
// a wanted device, presses Send on "Searching..." first, then Cancel.
class DialogDriver {
 public:
  explicit DialogDriver(std::u16string device) : m_device(std::move(device)) {
    current = this;
    m_start = GetTickCount();
    m_timer = SetTimer(nullptr, 0, 10, &DialogDriver::Tick);
  }
  ~DialogDriver() {
    KillTimer(nullptr, m_timer);
    current = nullptr;
  }

  std::vector<std::u16string> firstSeen;  // the list when the dialog was first seen
  int dialogs = 0;
  bool pressedSendOnSearching = false;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current)
      current->Look();
  }

  void Look() {
    HWND dialog = FindWindowW(nullptr, u"Send File(s)");
    if (!dialog || !IsWindowVisible(dialog)) {
      m_seen = nullptr;
      return;
    }
    HWND list = GetDlgItem(dialog, IDC_SEND_DEVICE_LIST);
    const std::vector<std::u16string> entries = ListEntries(list);
    const int count = static_cast<int>(entries.size());
    if (dialog != m_seen) {
      m_seen = dialog;
      ++dialogs;
      firstSeen = entries;
    }
    if (m_device.empty()) {
      if (!pressedSendOnSearching) {
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        pressedSendOnSearching = true;
      } else {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (entries[i].compare(0, m_device.size(), m_device) == 0) {
        SendMessageW(list, LB_SETCURSEL, i, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return;
      }
    }
    if (GetTickCount() - m_start > kDialogLimitMs)
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }

  static DialogDriver* current;
  std::u16string m_device;
  DWORD m_start;
  UINT_PTR m_timer;
  HWND m_seen = nullptr;
};

DialogDriver* DialogDriver::current = nullptr;

class ObexSend : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    ASSERT_TRUE(device::SetBluetoothStack(true));
    ForgetBluetoothSocketsAvailable();
    ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
    device::ClearMessageBoxes();
  }
  void TearDown() override {
    ObexConnection::SetReplyTimeout(kObexReplyTimeoutMs);
    ShellLibraryTest::TearDown();
  }

  void AddPeer(const char* name, uint64_t address, device::PeerBehaviour behaviour) {
    device::BluetoothPeer peer;
    peer.name = name;
    peer.address = address;
    peer.behaviour = behaviour;
    std::string reason;
    ASSERT_TRUE(device::AddBluetoothPeer(peer, &reason)) << reason;
  }

  HRESULT Invoke(UINT command, const std::vector<const char16_t*>& paths) {
    m_array.clear();
    for (const char16_t* path : paths) {
      m_items.emplace_back(MakeItemFromPath(path));
      m_array.push_back(m_items.back().get());
    }
    void* object = nullptr;
    DWORD flags = 0;
    EXPECT_EQ(m_array[0]->folder->GetUiObjectOf(owner.Handle(), static_cast<UINT>(m_array.size()), m_array.data(),
                                                MakeUiObjectId(kUiContextMenu), &flags, &object),
              0);
    ContextMenu* menu = static_cast<ContextMenu*>(object);
    HRESULT result = menu->InvokeCommand(command, 0, 0);
    menu->Release();
    return result;
  }

  HRESULT Send(const char16_t* path, const char16_t* device) {
    DialogDriver driver(device);
    return Invoke(kCmdSendBluetooth, {path});
  }

  static std::string Received(uint64_t address, const char* name) {
    return testing_support::ReadHostFile(device::BluetoothReceivedFolder(address) + "/" + name);
  }
  // Every file of the peer's folder, hidden ones too (a partial object).
  static int FilesReceived(uint64_t address) {
    int files = 0;
    if (DIR* folder = opendir(device::BluetoothReceivedFolder(address).c_str())) {
      while (dirent* entry = readdir(folder))
        files += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
      closedir(folder);
    }
    return files;
  }
  static bool RadioOn() {
    DWORD mode = 0;
    return BthGetMode(&mode) == 0 && mode != BTH_POWER_OFF;
  }
  std::vector<std::u16string> BoxTexts() const {
    std::vector<std::u16string> texts;
    for (const device::MessageBoxRecord& box : device::MessageBoxes())
      texts.push_back(box.text);
    return texts;
  }

  OwnerWindow owner;
  std::vector<ItemPtr> m_items;
  std::vector<ShellItem*> m_array;
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

struct Delivery {
  const char* label;
  device::PeerBehaviour behaviour;
  size_t size;
};

class ObexDelivery : public ObexSend, public testing::WithParamInterface<Delivery> {};

TEST_P(ObexDelivery, ArrivesByteIdenticalAndTheRadioGoesBackOff) {
  AddPeer("Phone", kPhone, GetParam().behaviour);
  const std::string bytes = Pattern(GetParam().size);
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", bytes));
  EXPECT_EQ(Send(u"\\Work\\memo.ogg", u"Phone"), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>());
  EXPECT_EQ(Received(kPhone, "memo.ogg"), bytes);
  EXPECT_EQ(FilesReceived(kPhone), 1) << "no partial object is left";
  EXPECT_FALSE(RadioOn()) << "the radio was off before";
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndPeers, ObexDelivery,
    testing::Values(Delivery{"EmptyFile", device::PeerBehaviour::Accept, 0},
                    Delivery{"OneByte", device::PeerBehaviour::Accept, 1},
                    Delivery{"OnePacket", device::PeerBehaviour::Accept, 1024},
                    Delivery{"ThreePackets", device::PeerBehaviour::Accept, 2500},
                    Delivery{"AnswersInPieces", device::PeerBehaviour::Split, 2500},
                    Delivery{"EmptyFileAnswersInPieces", device::PeerBehaviour::Split, 0},
                    Delivery{"ConnectAnswerLargerThanABlock", device::PeerBehaviour::Long, 2500},
                    Delivery{"PeerTakesSmallPackets", device::PeerBehaviour::Small, 2500}),
    [](const testing::TestParamInfo<Delivery>& info) { return std::string(info.param.label); });

struct Refusal {
  const char* label;
  device::PeerBehaviour behaviour;
  UINT message;
  // Short only where the peer never answers, so that waiting for it stays
  // quick; answers from a peer on a loaded machine get the full time.
  DWORD replyTimeoutMs = kObexReplyTimeoutMs;
};

class ObexRefusal : public ObexSend, public testing::WithParamInterface<Refusal> {};

TEST_P(ObexRefusal, EndsWithTheErrorKeepsNothingAndPutsTheRadioBack) {
  ObexConnection::SetReplyTimeout(GetParam().replyTimeoutMs);
  AddPeer("Phone", kPhone, GetParam().behaviour);
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", Pattern(2500)));
  EXPECT_EQ(Send(u"\\Work\\memo.ogg", u"Phone"), kFailed);
  const std::vector<std::u16string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  WCHAR expected[512];
  LoadStringW(nullptr, GetParam().message, expected, 512);
  std::u16string text = expected;
  text = text.substr(0, text.find(u'"'));
  EXPECT_EQ(texts[0].compare(0, text.size(), text), 0) << std::string(texts[0].begin(), texts[0].end());
  EXPECT_EQ(FilesReceived(kPhone), 0);
  EXPECT_FALSE(RadioOn());
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\memo.ogg"), Pattern(2500)) << "the source stays";
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ObexRefusal,
    testing::Values(Refusal{"RefusesTheConnect", device::PeerBehaviour::Refuse, IDS_OBEX_CANNOT_CONNECT},
                    Refusal{"RefusesThePut", device::PeerBehaviour::RefusePut, IDS_OBEX_CANNOT_CONNECT},
                    Refusal{"NeverAnswers", device::PeerBehaviour::Silent, IDS_OBEX_CANNOT_CONNECT, 1000},
                    Refusal{"AnswersGarbage", device::PeerBehaviour::Garbage, IDS_OBEX_CANNOT_CONNECT},
                    // Its connect answer would take 0xFFFF bytes at 100 ms each: the whole
                    // answer has one time-out.
                    Refusal{"DripsItsAnswers", device::PeerBehaviour::Drip, IDS_OBEX_CANNOT_CONNECT, 1000},
                    Refusal{"HangsUpMidBody", device::PeerBehaviour::HangUp, IDS_OBEX_SEND_FAILED}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

TEST_F(ObexSend, AFolderGoesFileByFileOverOneConnection) {
  AddPeer("Phone", kPhone, device::PeerBehaviour::Accept);
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\Notes", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\Notes\\a.wav", "alpha"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\Notes\\b.wav", Pattern(3000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\c.txt", ""));
  {
    DialogDriver driver(u"Phone");
    EXPECT_EQ(Invoke(kCmdSendBluetooth, {u"\\Work\\Notes", u"\\Work\\c.txt"}), 0);
    EXPECT_EQ(driver.dialogs, 1) << "one device choice for the whole command";
  }
  EXPECT_EQ(Received(kPhone, "a.wav"), "alpha");
  EXPECT_EQ(Received(kPhone, "b.wav"), Pattern(3000));
  EXPECT_EQ(Received(kPhone, "c.txt"), "");
  EXPECT_EQ(FilesReceived(kPhone), 3);
  EXPECT_EQ(testing_support::RunDeviceTool({"bt", "received", "Phone"}).output, "a.wav\t5\nb.wav\t3000\nc.txt\t0\n");
}

TEST_F(ObexSend, ARadioThatWillNotStartCanDisableBluetooth) {
  // No Bluetooth process can start: its socket folder is taken by a file.
  ASSERT_TRUE(testing_support::WriteHostFile(device::RunFolder() + "/bluetooth", "x"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", "m"));
  device::SetMessageBoxAnswer([](const device::MessageBoxRecord&, void*) { return IDYES; }, nullptr);
  EXPECT_EQ(Invoke(kCmdSendBluetooth, {u"\\Work\\memo.ogg"}), kFailed);
  device::SetMessageBoxAnswer(nullptr, nullptr);
  const std::vector<std::u16string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].compare(0, 32, u"Bluetooth device activation fail"), 0);
  EXPECT_FALSE(BluetoothSocketsAvailable()) << "disabled for the rest of the process";
}

TEST_F(ObexSend, TheLastDeviceIsListedAtOnceAndOnlyOnce) {
  AddPeer("Phone", kPhone, device::PeerBehaviour::Accept);
  AddPeer("Laptop", kOther, device::PeerBehaviour::Accept);
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", "m"));
  ASSERT_EQ(Send(u"\\Work\\memo.ogg", u"Phone"), 0);

  DialogDriver driver(u"Laptop");
  ASSERT_EQ(Invoke(kCmdSendBluetooth, {u"\\Work\\memo.ogg"}), 0);
  ASSERT_GE(driver.firstSeen.size(), 2u);
  EXPECT_EQ(driver.firstSeen[0], u"Searching...");
  EXPECT_EQ(driver.firstSeen[1], u"Phone (recently used)");
  EXPECT_EQ(Received(kOther, "memo.ogg"), "m");
  EXPECT_EQ(TheLastBluetoothDevice().address, kOther);
  EXPECT_EQ(std::u16string(TheLastBluetoothDevice().name), u"Laptop");
}

TEST_F(ObexSend, ADeviceFoundAgainIsNotListedTwice) {
  AddPeer("Phone", kPhone, device::PeerBehaviour::Accept);
  TheLastBluetoothDevice() = {u"Phone", kPhone};
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", "m"));
  // Picks the entry of the discovery if it were added: it must not be.
  DialogDriver driver(u"Phone (recently used)");
  ASSERT_EQ(Invoke(kCmdSendBluetooth, {u"\\Work\\memo.ogg"}), 0);
  HWND none = FindWindowW(nullptr, u"Send File(s)");
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Received(kPhone, "memo.ogg"), "m");
}

TEST_F(ObexSend, SendOnSearchingStaysAndCancelSendsNothing) {
  // No peer answers the search, so the list shows only "Searching..." when
  // Send is pressed, however slowly the dialog comes up.
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", "m"));
  const unsigned beeps = device::BeepCount();
  DialogDriver driver(u"");
  EXPECT_EQ(Invoke(kCmdSendBluetooth, {u"\\Work\\memo.ogg"}), kFailed);
  EXPECT_TRUE(driver.pressedSendOnSearching);
  EXPECT_EQ(device::BeepCount(), beeps + 1) << "Send without a device beeps";
  EXPECT_EQ(driver.dialogs, 1);
  EXPECT_FALSE(RadioOn());
}

// Presses Cancel on the progress window a while after it shows, when the
// send waits for an answer: a thread timer, so it runs only while the UI
// thread serves its messages.
class CancelWhileWaiting {
 public:
  CancelWhileWaiting() {
    current = this;
    m_timer = SetTimer(nullptr, 0, 20, &CancelWhileWaiting::Tick);
  }
  ~CancelWhileWaiting() {
    KillTimer(nullptr, m_timer);
    current = nullptr;
  }
  bool pressed = false;

 private:
  static constexpr DWORD kWaitingMs = 500;

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current)
      current->Look();
  }
  void Look() {
    HWND progress = FindWindowW(nullptr, u"Progress");
    if (!progress || pressed)
      return;
    if (!m_seenAt)
      m_seenAt = GetTickCount();
    if (GetTickCount() - m_seenAt < kWaitingMs)
      return;
    PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
    pressed = true;
  }

  static CancelWhileWaiting* current;
  UINT_PTR m_timer;
  DWORD m_seenAt = 0;
};

CancelWhileWaiting* CancelWhileWaiting::current = nullptr;

// A peer that takes the connect and then never answers: the user's Cancel
// ends the send at once, long before the answer's time-out, and is no
// failure to report.
TEST_F(ObexSend, CancelEndsASendWaitingForAnAnswer) {
  ObexConnection::SetReplyTimeout(60000);
  AddPeer("Phone", kPhone, device::PeerBehaviour::Stall);
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", Pattern(2500)));
  CancelWhileWaiting canceller;
  const DWORD start = GetTickCount();
  EXPECT_EQ(Send(u"\\Work\\memo.ogg", u"Phone"), kFailed);
  EXPECT_LT(GetTickCount() - start, 30000u) << "the send waited for the answer's time-out";
  EXPECT_TRUE(canceller.pressed);
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>());
  EXPECT_EQ(FilesReceived(kPhone), 0);
  EXPECT_FALSE(RadioOn());
}

// A peer's storage size, set by the device tool, caps what it keeps: an
// object that does not fit is refused and nothing of it stays.
TEST_F(ObexSend, APeerStoresNoMoreThanItsStorageSize) {
  ASSERT_EQ(testing_support::RunDeviceTool({"bt", "peer", "add", "Phone", "0010C6A1B2C3", "4K"}).exitCode, 0);
  EXPECT_EQ(testing_support::RunDeviceTool({"bt", "peers"}).output, "0010C6A1B2C3\taccept\t4096\tPhone\n");
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.ogg", Pattern(3000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\b.ogg", Pattern(3000)));
  EXPECT_EQ(Send(u"\\Work\\a.ogg", u"Phone"), 0);
  EXPECT_EQ(Send(u"\\Work\\b.ogg", u"Phone"), kFailed);
  const std::vector<std::u16string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].compare(0, 30, u"An error occurred sending file"), 0);
  EXPECT_EQ(testing_support::RunDeviceTool({"bt", "received", "Phone"}).output, "a.ogg\t3000\n");
  EXPECT_EQ(FilesReceived(kPhone), 1) << "no partial object is left";
}

// A file of 4 GB and more goes whole (no length is sent), not cut to the
// low 32 bits of its size: the peer, which stores 64 KB, refuses it, and
// the send is a failure, not a short file counted as sent.
TEST_F(ObexSend, AFileOf4GBOrMoreIsNotCutToTheLow32BitsOfItsSize) {
  ASSERT_EQ(testing_support::RunDeviceTool({"bt", "peer", "add", "Phone", "0010C6A1B2C3", "64K"}).exitCode, 0);
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\big.wav", ""));
  // Sparse: it takes no disk.
  ASSERT_EQ(truncate(testing_support::HostPath("\\Work\\big.wav").c_str(), (4ll << 30) + 1000), 0);
  EXPECT_EQ(Send(u"\\Work\\big.wav", u"Phone"), kFailed);
  const std::vector<std::u16string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].compare(0, 30, u"An error occurred sending file"), 0);
  EXPECT_EQ(FilesReceived(kPhone), 0);
}

// Watches the Send dialog's list as its user would, until the search row
// stops saying "Searching..." (or a limit far beyond any search); then
// cancels.
class SearchWatcher {
 public:
  SearchWatcher() {
    current = this;
    m_start = GetTickCount();
    m_timer = SetTimer(nullptr, 0, 10, &SearchWatcher::Tick);
  }
  ~SearchWatcher() {
    KillTimer(nullptr, m_timer);
    current = nullptr;
  }

  std::vector<std::u16string> lastSeen;

 private:
  static constexpr DWORD kLimitMs = 30000;

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current)
      current->Look();
  }
  void Look() {
    HWND dialog = FindWindowW(nullptr, u"Send File(s)");
    if (!dialog || !IsWindowVisible(dialog))
      return;
    lastSeen = ListEntries(GetDlgItem(dialog, IDC_SEND_DEVICE_LIST));
    const bool searching = std::find(lastSeen.begin(), lastSeen.end(), u"Searching...") != lastSeen.end();
    if (!searching || GetTickCount() - m_start > kLimitMs)
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }

  static SearchWatcher* current;
  DWORD m_start;
  UINT_PTR m_timer;
};

SearchWatcher* SearchWatcher::current = nullptr;

struct SearchEnd {
  const char* label;
  bool peerInRange;
  bool lastDevice;
  std::vector<std::u16string> list;  // once the search has ended
};

class ObexSearch : public ObexSend, public testing::WithParamInterface<SearchEnd> {};

// A search ends: the "Searching..." row goes once there is a device to
// pick, and says that nothing was found when there is none.
TEST_P(ObexSearch, EndsAndSaysWhatItFound) {
  const SearchEnd& c = GetParam();
  if (c.peerInRange)
    AddPeer("Laptop", kOther, device::PeerBehaviour::Accept);
  if (c.lastDevice)
    TheLastBluetoothDevice() = {u"Phone", kPhone};
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", "m"));
  SearchWatcher watcher;
  EXPECT_EQ(Invoke(kCmdSendBluetooth, {u"\\Work\\memo.ogg"}), kFailed);
  EXPECT_EQ(watcher.lastSeen, c.list);
  EXPECT_FALSE(RadioOn());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObexSearch,
    testing::Values(SearchEnd{"NoPeer", false, false, {u"No devices found."}},
                    SearchEnd{"PeerInRange", true, false, {u"Laptop"}},
                    SearchEnd{"OnlyTheRecentDevice", false, true, {u"Phone (recently used)"}},
                    SearchEnd{"RecentAndFound", true, true, {u"Phone (recently used)", u"Laptop"}}),
    [](const testing::TestParamInfo<SearchEnd>& info) { return std::string(info.param.label); });

// This host has no infrared transport: instead of searching for ever, the
// dialog says so and the send ends.
TEST_F(ObexSend, InfraredSaysThereIsNoPortAndEnds) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", "m"));
  EXPECT_EQ(Invoke(kCmdSendInfrared, {u"\\Work\\memo.ogg"}), kFailed);
  const std::vector<std::u16string> texts = BoxTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], u"Cannot search for infrared devices.\nThis device has no infrared port.");
  EXPECT_EQ(FindWindowW(nullptr, u"Send File(s)"), nullptr);
}

TEST_F(ObexSend, WithoutTheStackBluetoothDoesNotApply) {
  ASSERT_TRUE(device::SetBluetoothStack(false));
  ForgetBluetoothSocketsAvailable();
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.ogg", "m"));
  m_items.emplace_back(MakeItemFromPath(u"\\Work\\memo.ogg"));
  m_array = {m_items.back().get()};
  void* object = nullptr;
  DWORD flags = 0;
  ASSERT_EQ(m_array[0]->folder->GetUiObjectOf(owner.Handle(), 1, m_array.data(), MakeUiObjectId(kUiContextMenu), &flags,
                                              &object),
            0);
  ContextMenu* menu = static_cast<ContextMenu*>(object);
  EXPECT_EQ(menu->QueryCommandState(kCmdSendBluetooth, 0, 0), -1);
  EXPECT_EQ(menu->QueryCommandState(kCmdSendInfrared, 0, 0), 0);
  menu->Release();
}

// ---- the reply reader ----

struct ReplyCase {
  const char* label;
  BOOL connect;
  std::vector<BYTE> bytes;
  DWORD piece;       // bytes per read (at most what the reader wants)
  bool complete;     // a whole reply came
  BYTE code;
  WORD peerMax;
  size_t left;       // bytes the reader did not want
};

class ObexReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(ObexReply, ReadsExactlyOnePacket) {
  const ReplyCase& c = GetParam();
  ObexReplyReader reader(c.connect);
  size_t used = 0;
  while (DWORD wanted = reader.Wanted()) {
    if (used == c.bytes.size())
      break;
    DWORD piece = std::min<DWORD>({wanted, c.piece, static_cast<DWORD>(c.bytes.size() - used)});
    reader.Take(c.bytes.data() + used, piece);
    used += piece;
  }
  EXPECT_EQ(reader.Complete(), c.complete);
  EXPECT_EQ(reader.Broken(), !c.complete);
  EXPECT_EQ(c.bytes.size() - used, c.left);
  if (c.complete) {
    EXPECT_EQ(reader.Code(), c.code);
    EXPECT_EQ(reader.PeerMaxPacket(), c.peerMax);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ObexReply,
    testing::Values(
        ReplyCase{"Continue", FALSE, {0x90, 0x00, 0x03}, 64, true, 0x90, 0, 0},
        ReplyCase{"ByteByByte", TRUE, {0xA0, 0x00, 0x07, 0x10, 0x00, 0x00, 0xFF}, 1, true, 0xA0, 255, 0},
        ReplyCase{"MergedWithTheNext", FALSE, {0x90, 0x00, 0x03, 0xA0, 0x00, 0x03}, 64, true, 0x90, 0, 3},
        ReplyCase{"HeadersSkipped", FALSE, {0xA0, 0x00, 0x08, 0xCB, 1, 2, 3, 4}, 2, true, 0xA0, 0, 0},
        ReplyCase{"RefusedConnect", TRUE, {0xC3, 0x00, 0x03}, 64, true, 0xC3, 0, 0},
        ReplyCase{"LengthBelowHeader", FALSE, {0xA0, 0x00, 0x02, 0x00}, 64, false, 0, 0, 1},
        ReplyCase{"ConnectWithoutFields", TRUE, {0xA0, 0x00, 0x03}, 64, false, 0, 0, 0},
        ReplyCase{"PeerPacketTooSmall", TRUE, {0xA0, 0x00, 0x07, 0x10, 0x00, 0x00, 0x06}, 64, false, 0, 0, 0},
        ReplyCase{"PeerPacketBelowTheObexMinimum", TRUE, {0xA0, 0x00, 0x07, 0x10, 0x00, 0x00, 0xFE}, 64, false, 0, 0, 0},
        ReplyCase{"PeerPacketAtTheObexMinimum", TRUE, {0xA0, 0x00, 0x07, 0x10, 0x00, 0x00, 0xFF}, 64, true, 0xA0, 255,
                  0}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.label); });

}  // namespace
