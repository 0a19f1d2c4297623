// The outside libraries the file commands use when a device has them: the
// encryption library behind Encrypt and Decrypt, and a Bluetooth stack's
// send-to library behind "Bluetooth Recipient". Both are stand-ins that
// only the tests build (tests/filemanager/helpers/standins), copied beside
// the program as an installer would.

#include "filemanager/sending/BtSendToAdapter.h"
#include "filemanager/operations/LibraryContextMenu.h"
#include "filemanager/sending/ObexTransfer.h"
#include "filemanager/items/ShellFolder.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

#include "filemanager/operations/FileOpTestSupport.h"
#include "filemanager/items/ShellTestSupport.h"

#include <gtest/gtest.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace fileop_test;
using shell_test::ItemPtr;

constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005);

std::string Built(const std::string& name) { return std::string(VOCEL_BUILD_DIR) + "/tests/helpers/" + name; }

// The lines a stand-in logged.
std::vector<std::string> LogLines(const std::string& hostPath) {
  // Cuts the text at each newline and leaves the newline out. For "create\ndestroy\n" the first
  // find gives 6, so the line is "create" and start becomes 7; the next gives 14 and "destroy".
  // Text after the last newline is not returned, so a line counts once it is complete.
  std::vector<std::string> lines;
  const std::string text = testing_support::ReadHostFile(hostPath);
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Joins caption and text so that one comparison checks both, along with the number and order of
// the boxes. The icon is not part of it and needs a check of its own.
std::vector<std::u16string> BoxTexts() {
  std::vector<std::u16string> texts;
  for (const device::MessageBoxRecord& box : device::MessageBoxes())
    texts.push_back(box.caption + u": " + box.text);
  return texts;
}

// Keeps the items, the pointer array and the owner window alive for the whole test, so that a menu
// built by a helper can still be used in the test body.
class OutsideLibraryTest : public shell_test::ShellLibraryTest {
 protected:
  // The base class sets up first, since the folder and the log paths below depend on the device it
  // provides. A failed assertion here makes gtest skip the test body, but TearDown still runs.
  void SetUp() override {
    ShellLibraryTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
    device::ClearMessageBoxes();
    m_cryptLog = testing_support::DeviceRoot() + "/tcrypting.log";
    m_sendLog = testing_support::DeviceRoot() + "/btcesendto.log";
    // The environment belongs to the whole process, so both paths are set again for each test and
    // removed in TearDown.
    setenv("TCRYPT_STANDIN_LOG", m_cryptLog.c_str(), 1);
    setenv("BTCESENDTO_STANDIN_LOG", m_sendLog.c_str(), 1);
    // A cancelled password set by an earlier test must not decide the outcome of this one.
    unsetenv("TCRYPT_STANDIN_PASSWORD");
    // Tests install different libraries under the same name, so an answer remembered from an
    // earlier test would be wrong here.
    ForgetBtSendToAvailable();
    ForgetBluetoothSocketsAvailable();
  }
  void TearDown() override {
    unsetenv("TCRYPT_STANDIN_LOG");
    unsetenv("BTCESENDTO_STANDIN_LOG");
    unsetenv("TCRYPT_STANDIN_PASSWORD");
    ForgetBtSendToAvailable();
    ShellLibraryTest::TearDown();
  }

  // The built name and the installed name are separate so that a deliberately incomplete build can
  // pose as the real library, such as TCryptingPartial.dll as TCrypting.dll. The assertion only
  // leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
  // as well.
  void Install(const std::string& built, const char16_t* name) {
    ASSERT_FALSE(testing_support::CopyLibraryToDevice(Built(built), testing_support::kPluginFolder, name).empty())
        << built;
  }

  // The pointer is borrowed: m_items owns the item until the fixture goes away. Growing the vector
  // moves the owners, not the items, so pointers handed out earlier stay valid.
  ShellItem* Item(const char16_t* path) {
    m_items.emplace_back(MakeItemFromPath(path));
    return m_items.back().get();
  }

  // Needs at least one path, because the first item's folder is asked for the menu of the whole
  // selection. The array is a member so that it outlives this call; the next call refills it. The
  // caller must release the menu.
  ContextMenu* Menu(const std::vector<const char16_t*>& paths) {
    m_array.clear();
    for (const char16_t* path : paths)
      m_array.push_back(Item(path));
    void* object = nullptr;
    DWORD flags = 0;
    EXPECT_EQ(m_array[0]->folder->GetUiObjectOf(owner.Handle(), static_cast<UINT>(m_array.size()), m_array.data(),
                                                MakeUiObjectId(kUiContextMenu), &flags, &object),
              0);
    return static_cast<ContextMenu*>(object);
  }

  // Answers 0 when the command applies to the selection. The menu lives just for this question, so
  // a test can change files or install a library between two calls.
  HRESULT State(UINT command, const std::vector<const char16_t*>& paths) {
    ContextMenu* menu = Menu(paths);
    const HRESULT state = menu->QueryCommandState(command, 0, 0);
    menu->Release();
    return state;
  }

  // Builds fresh items and a fresh menu each time. A test that must change the files between
  // building the menu and running the command uses Menu directly.
  HRESULT Invoke(UINT command, const std::vector<const char16_t*>& paths) {
    ContextMenu* menu = Menu(paths);
    const HRESULT result = menu->InvokeCommand(command, 0, 0);
    menu->Release();
    return result;
  }

  OwnerWindow owner;
  std::string m_cryptLog;
  std::string m_sendLog;
  // Owns what m_array points to. Members are destroyed in reverse order, so the array goes before
  // the items.
  std::vector<ItemPtr> m_items;
  std::vector<ShellItem*> m_array;
};

// --- Encryption --------------------------------------------------------------------------

// The bytes the stand-in's encryption makes of text.
std::string Encrypted(const std::string& text) {
  // XOR with a fixed byte keeps the length and undoes itself when applied twice: 'a' is 0x61, 0x61
  // ^ 0x5A is 0x3B, and 0x3B ^ 0x5A is 0x61 again.
  std::string bytes = text;
  for (char& byte : bytes)
    byte = static_cast<char>(byte ^ 0x5A);
  return bytes;
}

TEST_F(OutsideLibraryTest, EncryptAndDecryptApplyByTheItemsOnceTheLibraryIsThere) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\b.TXF", "b"));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  // Asked before the library is installed. The same question succeeds two lines on, so a missing
  // library must not be remembered as missing.
  EXPECT_EQ(State(kCmdEncrypt, {u"\\Work\\a.txt"}), kFailed) << "no library";
  ASSERT_NO_FATAL_FAILURE(Install("TCrypting.dll", u"TCrypting.dll"));
  EXPECT_EQ(State(kCmdEncrypt, {u"\\Work\\a.txt"}), 0);
  EXPECT_EQ(State(kCmdDecrypt, {u"\\Work\\a.txt"}), kFailed);
  // The upper-case extension shows that the check for .txf ignores case.
  EXPECT_EQ(State(kCmdEncrypt, {u"\\Work\\b.TXF"}), kFailed) << "encrypted already";
  EXPECT_EQ(State(kCmdDecrypt, {u"\\Work\\b.TXF"}), 0);
  // A folder may hold both kinds of file, so both commands apply to it, even when it is empty as
  // here.
  EXPECT_EQ(State(kCmdEncrypt, {u"\\Work\\f"}), 0);
  EXPECT_EQ(State(kCmdDecrypt, {u"\\Work\\f"}), 0);
  // One encrypted file in the selection is enough for Decrypt to apply, although a.txt alone was
  // refused above.
  EXPECT_EQ(State(kCmdDecrypt, {u"\\Work\\a.txt", u"\\Work\\b.TXF"}), 0);
}

TEST_F(OutsideLibraryTest, EncryptedFileDecryptsToWhatItWas) {
  ASSERT_NO_FATAL_FAILURE(Install("TCrypting.dll", u"TCrypting.dll"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "hello"));
  EXPECT_EQ(Invoke(kCmdEncrypt, {u"\\Work\\a.txt"}), 0);
  // The extension is added to the full name and does not replace .txt; decrypting can therefore
  // restore the original name by taking .txf off again.
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt.txf"), Encrypted("hello"));
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "<missing>");
  EXPECT_EQ(Invoke(kCmdDecrypt, {u"\\Work\\a.txt.txf"}), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "hello");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt.txf"), "<missing>");
  // Each command creates its own library object, asks for the password before touching the file,
  // and destroys the object at the end. The second "create" shows that nothing is carried over
  // from Encrypt to Decrypt.
  const std::vector<std::string> expected = {"create",  "password encrypt", "encrypt \\Work\\a.txt one-bar",
                                             "destroy", "create",           "password decrypt",
                                             "decrypt \\Work\\a.txt.txf one-bar", "destroy"};
  EXPECT_EQ(LogLines(m_cryptLog), expected);
  EXPECT_TRUE(device::MessageBoxes().empty()) << "nothing skipped, nothing to tell";
}

// An encrypted file in the folder is skipped and counted; the summary tells
// both counts.
TEST_F(OutsideLibraryTest, EncryptingAFolderCountsEncryptedFilesAsSkippedAndTellsTheSummary) {
  ASSERT_NO_FATAL_FAILURE(Install("TCrypting.dll", u"TCrypting.dll"));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\plain.wav", "plain"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\old.wav.txf", Encrypted("old")));
  EXPECT_EQ(Invoke(kCmdEncrypt, {u"\\Work\\f"}), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\f\\plain.wav.txf"), Encrypted("plain"));
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\f\\old.wav.txf"), Encrypted("old"));
  const std::vector<std::u16string> expected = {
      u"Encryption: 1 file(s) were successfully encrypted.\n1 file(s) were encrypted before."};
  EXPECT_EQ(BoxTexts(), expected);
  // Stops the test before the next line indexes an empty list.
  ASSERT_FALSE(device::MessageBoxes().empty());
  // The type also carries other flags such as the buttons, so just the icon bits are compared.
  EXPECT_EQ(device::MessageBoxes()[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
}

// Two .txf files and one plain file give the counts 2 and 1. The plain file must keep both its
// name and its content, and the skipped file does not turn the result into a failure.
TEST_F(OutsideLibraryTest, DecryptingAFolderCountsPlainFilesAsSkipped) {
  ASSERT_NO_FATAL_FAILURE(Install("TCrypting.dll", u"TCrypting.dll"));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\plain.wav", "plain"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\a.wav.txf", Encrypted("a")));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\b.wav.txf", Encrypted("b")));
  EXPECT_EQ(Invoke(kCmdDecrypt, {u"\\Work\\f"}), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\f\\a.wav"), "a");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\f\\plain.wav"), "plain");
  const std::vector<std::u16string> expected = {
      u"Encryption: 2 file(s) were successfully decrypted.\n1 file(s) were skipped (they were not encrypted)."};
  EXPECT_EQ(BoxTexts(), expected);
}

TEST_F(OutsideLibraryTest, CancelledPasswordTouchesNoFile) {
  ASSERT_NO_FATAL_FAILURE(Install("TCrypting.dll", u"TCrypting.dll"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "hello"));
  setenv("TCRYPT_STANDIN_PASSWORD", "cancel", 1);
  EXPECT_EQ(Invoke(kCmdEncrypt, {u"\\Work\\a.txt"}), kFailed);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "hello");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt.txf"), "<missing>");
  // "destroy" must follow even though no file was handled: the cancelled path has to release the
  // library object too. No box appears, since the user already knows of the cancellation.
  const std::vector<std::string> expected = {"create", "password encrypt", "destroy"};
  EXPECT_EQ(LogLines(m_cryptLog), expected);
  EXPECT_TRUE(device::MessageBoxes().empty());
}

struct MissingCase {
  const char* name;
  const char* built;  // null: nothing installed
};

// gtest finds this by argument lookup and shows the row's name in messages; without it the struct
// would be printed as raw bytes.
void PrintTo(const MissingCase& row, std::ostream* out) { *out << row.name; }

class MissingLibrary : public OutsideLibraryTest, public testing::WithParamInterface<MissingCase> {};

// A library that lacks one of the eight functions counts as missing.
TEST_P(MissingLibrary, SaysTheModuleIsMissingAndTouchesNoFile) {
  if (GetParam().built) {
    ASSERT_NO_FATAL_FAILURE(Install(GetParam().built, u"TCrypting.dll"));
  }
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "hello"));
  EXPECT_EQ(Invoke(kCmdEncrypt, {u"\\Work\\a.txt"}), kFailed);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "hello");
  const std::vector<std::u16string> expected = {u"Action Failed: The encryption module is missing."};
  EXPECT_EQ(BoxTexts(), expected);
  // An incomplete library may be loaded and even log something before it is turned down, so the
  // log need not be empty. What matters is that the user is not asked for a password that cannot
  // be used.
  for (const std::string& line : LogLines(m_cryptLog))
    EXPECT_EQ(line.find("password"), std::string::npos) << "no password asked of an incomplete library";
}

INSTANTIATE_TEST_SUITE_P(Encryption, MissingLibrary,
                         testing::Values(MissingCase{"Absent", nullptr},
                                         MissingCase{"WithoutErrorTexts", "TCryptingPartial.dll"}),
                         [](const testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

// One row per outcome. Source and target have separate flags because they do not exclude each
// other: when the source cannot be deleted after encryption, both files exist.
struct ResultCase {
  const char* name;
  const char16_t* file;
  HRESULT result;
  const char16_t* box;  // null: none
  bool sourceKept;
  bool targetMade;
};

void PrintTo(const ResultCase& row, std::ostream* out) { *out << row.name; }

class LibraryResult : public OutsideLibraryTest, public testing::WithParamInterface<ResultCase> {};

// The library's result codes as the program acts on them.
TEST_P(LibraryResult, IsShownAndEndsTheItemAsTheCodeSays) {
  const ResultCase& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(Install("TCrypting.dll", u"TCrypting.dll"));
  // Source and target are kept as named strings because the calls below take raw pointers into
  // them.
  const std::u16string source = std::u16string(u"\\Work\\") + row.file;
  const std::u16string target = source + u".txf";
  ASSERT_TRUE(WriteDeviceFile(source.c_str(), "data"));
  EXPECT_EQ(Invoke(kCmdEncrypt, {source.c_str()}), row.result);
  // Compares two truth values, so a row can demand that the source is gone as well as that it is
  // still there with its content intact.
  EXPECT_EQ(ReadDeviceFile(source.c_str()) == "data", row.sourceKept);
  EXPECT_EQ(ReadDeviceFile(target.c_str()) != "<missing>", row.targetMade);
  std::vector<std::u16string> expected;
  if (row.box)
    expected.push_back(row.box);
  EXPECT_EQ(BoxTexts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Encryption, LibraryResult,
    testing::Values(ResultCase{"Done", u"a.txt", 0, nullptr, false, true},
                    ResultCase{"SourceKept", u"locked.txt", 0, u"Action Failed: Cannot delete file 'locked.txt'.",
                               true, true},
                    ResultCase{"Failed", u"unreadable.txt", kFailed,
                               u"Action Failed: Cannot encrypt file 'unreadable.txt'. Stand-in error 5.", true, false},
                    ResultCase{"Cancelled", u"cancel.txt", kFailed, nullptr, true, false}),
    [](const testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

// The file the library would write exists: the replace question first;
// no keeps both files as they are, yes replaces the old one.
TEST_F(OutsideLibraryTest, EncryptedFileOfTheSameNameIsReplacedOnlyWhenTheUserSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Install("TCrypting.dll", u"TCrypting.dll"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "new"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt.txf", "old"));
  owner.answers = {{0, 0}};
  // Answering no is not a failure: the command still returns 0 and just leaves this item alone.
  EXPECT_EQ(Invoke(kCmdEncrypt, {u"\\Work\\a.txt"}), 0);
  ASSERT_EQ(owner.questions.size(), 1u);
  // The question is a set of flags, so the replace flag is masked out and others may be present.
  EXPECT_EQ(owner.questions[0].what & kAskReplace, kAskReplace);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "new");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt.txf"), "old");

  owner.answers = {{1, 0}};
  EXPECT_EQ(Invoke(kCmdEncrypt, {u"\\Work\\a.txt"}), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt.txf"), Encrypted("new"));
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "<missing>");
  // After the replacement \Work should hold a.txt.txf alone. An old file moved aside and not
  // deleted would make the count 2.
  std::map<std::u16string, std::string> files;
  Census(u"\\Work", &files);
  EXPECT_EQ(files.size(), 1u) << "the old file does not stay behind under a temporary name";
}

// --- Bluetooth send-to ------------------------------------------------------------------

TEST_F(OutsideLibraryTest, SendToLibraryGetsTheExistingItemsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Install("BTCESendTo.dll", u"BTCESendTo.dll"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.wav", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\b.wav", "b"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\gone.wav", "c"));
  EXPECT_EQ(State(kCmdSendBluetooth, {u"\\Work\\a.wav"}), 0) << "a route without the radio's sockets";
  // The menu is built while the three files still exist, and one is deleted before the command
  // runs. The Invoke helper would do both in one step and leave no room for that.
  ContextMenu* menu = Menu({u"\\Work\\a.wav", u"\\Work\\gone.wav", u"\\Work\\b.wav"});
  ASSERT_TRUE(DeleteFileW(u"\\Work\\gone.wav"));
  EXPECT_EQ(menu->InvokeCommand(kCmdSendBluetooth, 0, 0), 0);
  menu->Release();
  // The library object is made once for the whole selection, and the items are added in their
  // order. The missing file is passed over without stopping b.wav, and a single send follows the
  // last add.
  const std::vector<std::string> expected = {"construct", "add \\Work\\a.wav type 0 profile 1",
                                             "add \\Work\\b.wav type 0 profile 1", "send no-device", "destruct"};
  EXPECT_EQ(LogLines(m_sendLog), expected);
}

TEST_F(OutsideLibraryTest, SendToLibraryWithOnlyTheSecondSendUsesIt) {
  ASSERT_NO_FATAL_FAILURE(Install("BTCESendToSecondSend.dll", u"BTCESendTo.dll"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.wav", "a"));
  // Calls the sending function directly, without a menu, so the array is filled by hand.
  m_array = {Item(u"\\Work\\a.wav")};
  EXPECT_EQ(SendWithBtSendTo(nullptr, m_array.data(), 1), 1);
  const std::vector<std::string> expected = {"construct", "add \\Work\\a.wav type 0 profile 1",
                                             "send-function 255 no-device", "destruct"};
  EXPECT_EQ(LogLines(m_sendLog), expected);
}

TEST_F(OutsideLibraryTest, SendToWithNoExistingItemSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Install("BTCESendTo.dll", u"BTCESendTo.dll"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.wav", "a"));
  m_array = {Item(u"\\Work\\a.wav")};
  // The item is made first, because it needs the file, and then outlives it. With nothing to add,
  // the library object is still constructed and destructed, but send must not be called, and the
  // result is 0.
  ASSERT_TRUE(DeleteFileW(u"\\Work\\a.wav"));
  EXPECT_EQ(SendWithBtSendTo(nullptr, m_array.data(), 1), 0);
  const std::vector<std::string> expected = {"construct", "destruct"};
  EXPECT_EQ(LogLines(m_sendLog), expected);
}

// Without a Send member the library is no route; without sockets either,
// the command does not apply.
TEST_F(OutsideLibraryTest, SendToLibraryWithoutSendIsNoRoute) {
  ASSERT_NO_FATAL_FAILURE(Install("BTCESendToNoSend.dll", u"BTCESendTo.dll"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.wav", "a"));
  EXPECT_FALSE(BtSendToAvailable());
  EXPECT_EQ(State(kCmdSendBluetooth, {u"\\Work\\a.wav"}), -1);
  // Availability has to be decided from what the library exports, without constructing its object,
  // so even "construct" must not be logged.
  EXPECT_TRUE(LogLines(m_sendLog).empty()) << "nothing of it was called";
}

}  // namespace
