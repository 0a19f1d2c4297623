// The library's command object: availability, copy names, per-item
// commands and their results, renames and the Recycle Bin as a target.

#include "filemanager/operations/LibraryContextMenu.h"
#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/items/ShellFolder.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"

#include "filemanager/operations/FileOpTestSupport.h"
#include "filemanager/items/ShellTestSupport.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace fileop_test;
using shell_test::ItemPtr;

// The cast is needed because 0x80004005 does not fit a signed 32-bit value. It is kept apart from
// the -1 that state queries give and the -2 of Invoke below.
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005);

// Items are owned by m_items and only borrowed by m_array and by command arguments, so a test can
// build a destination first and the sources later, and both stay alive until the fixture goes.
class LibraryContextMenuTest : public shell_test::ShellLibraryTest {
 protected:
  // The base class has to set up first. The assertion also demands that \Work does not exist yet,
  // and the boxes are cleared because tests compare exact counts of them.
  void SetUp() override {
    ShellLibraryTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
    device::ClearMessageBoxes();
  }

  // The returned pointer stays usable for the rest of the test. It has to survive later additions
  // to m_items, since a destination from Folder() is made before Invoke adds the sources.
  ShellItem* Item(const char16_t* path) {
    m_items.emplace_back(MakeItemFromPath(path));
    return m_items.back().get();
  }

  // The command on the items of paths, through a command object of the handler.
  HRESULT Invoke(UINT command, const std::vector<const char16_t*>& paths, uintptr_t argument, DWORD flags = 0) {
    // Only the borrowed pointers are dropped. Clearing m_items as well would destroy the
    // destination item that argument may point to.
    m_array.clear();
    for (const char16_t* path : paths)
      m_array.push_back(Item(path));
    void* object = nullptr;
    // The first item's folder supplies the command object for all the items, whatever folders the
    // others are in.
    ShellFolder* folder = m_array.empty() ? nullptr : m_array[0]->folder;
    // An empty list ends here with -2, a value no test expects, so a badly built call cannot pass
    // for a refused command.
    if (!folder)
      return -2;
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this method has to
    // return one. What is written to flags ends in the local copy.
    EXPECT_EQ(folder->GetUiObjectOf(owner.Handle(), static_cast<UINT>(m_array.size()), m_array.data(),
                                    MakeUiObjectId(kUiContextMenu), &flags, &object),
              0);
    ContextMenu* menu = static_cast<ContextMenu*>(object);
    HRESULT result = menu->InvokeCommand(command, argument, 0);
    // The result is taken before the reference is given back, and the object is not used after
    // this.
    menu->Release();
    return result;
  }

  // The command argument is an untyped integer whose meaning depends on the command: an item
  // pointer for copy and move, a string pointer for rename, 0 for none.
  uintptr_t Folder(const char16_t* path) { return reinterpret_cast<uintptr_t>(Item(path)); }

  // Declared before the items, so it is destroyed after them. Unless a test changes it, it answers
  // yes to each confirmation.
  OwnerWindow owner;
  std::vector<ItemPtr> m_items;
  std::vector<ShellItem*> m_array;
};

// The first round finds the plain prefix free and makes "Copy of memo.wav"; the next two find it
// taken and count on to (2) and (3).
TEST_F(LibraryContextMenuTest, CopiesIntoTheSameFolderGetCopyNamesWithoutPilingPrefixes) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.wav", "m"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Invoke(kCmdCopy, {u"\\Work\\memo.wav"}, Folder(u"\\Work")), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\Copy of memo.wav"), "m");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\Copy (2) of memo.wav"), "m");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\Copy (3) of memo.wav"), "m");
  // The source is itself a copy. Its prefix is replaced, not added to, and 1 to 3 are taken, so
  // the result is number 4.
  EXPECT_EQ(Invoke(kCmdDuplicate, {u"\\Work\\Copy (2) of memo.wav"}, 0), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\Copy (4) of memo.wav"), "m");
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\Copy of Copy (2) of memo.wav"), INVALID_FILE_ATTRIBUTES);
  ASSERT_FALSE(owner.notices.empty());
  // The last notice names the folder that received the copy, not the new file.
  EXPECT_EQ(owner.notices.back().event, kEventFolderChanged);
  EXPECT_EQ(owner.notices.back().item1, u"\\Work");
}

TEST_F(LibraryContextMenuTest, ACopyNameThatWouldNotFitIsRefused) {
  // The path has 6 + 250 = 256 characters, which fits MAX_PATH (259 and the terminator). "Copy of
  // " would add 8 and make 264, so the source can exist while its copy name cannot.
  std::u16string longName = u"\\Work\\" + std::u16string(250, u'n');
  ASSERT_TRUE(WriteDeviceFile(longName.c_str(), "n"));
  WCHAR copy[MAX_PATH];
  EXPECT_FALSE(MakeCopyName(longName.c_str(), copy));
  // The command meets the same limit as the direct call, and tells the user in exactly one box.
  EXPECT_EQ(Invoke(kCmdDuplicate, {longName.c_str()}, 0), kFailed);
  EXPECT_EQ(device::MessageBoxes().size(), 1u);
}

TEST_F(LibraryContextMenuTest, CopyingAFolderIntoItselfCopiesNothing) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f\\sub", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\a", "a"));
  // The destination is below the source, not equal to it. Copying would make the tree contain its
  // own copy, so the command refuses before it creates anything in sub.
  EXPECT_EQ(Invoke(kCmdCopy, {u"\\Work\\f"}, Folder(u"\\Work\\f\\sub")), kFailed);
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\f\\sub\\f"), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  // rfind with position 0 can match only at the start, so this is a "starts with" check that
  // leaves the rest of the message open.
  EXPECT_EQ(device::MessageBoxes()[0].text.rfind(u"The destination folder is the same as the source folder.", 0), 0u);
}

TEST_F(LibraryContextMenuTest, CopyWithoutDestinationFailsAndChangesNothing) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a", "a"));
  // A missing destination is a silent failure: neither a box nor a notice, unlike the refusals
  // that concern the user's files.
  EXPECT_EQ(Invoke(kCmdCopy, {u"\\Work\\a"}, 0), kFailed);
  EXPECT_TRUE(owner.notices.empty());
  EXPECT_TRUE(device::MessageBoxes().empty());
}

// One failed item fails a command of several items too.
TEST_F(LibraryContextMenuTest, AFailedItemAmongSeveralFailsTheCommand) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a", "a"));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  // The file can move into f, but f cannot move into itself. The command reports the failure and
  // the file that did move stays moved; nothing is rolled back.
  EXPECT_EQ(Invoke(kCmdMove, {u"\\Work\\a", u"\\Work\\f"}, Folder(u"\\Work\\f")), kFailed);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\f\\a"), "a");
}

// A file call hook: the returned error makes the call fail, 0 lets it through. The context is the
// name of the one call to fail, so other file calls of the same command still work.
DWORD FailNamedCall(unsigned long, const char* call, void* name) {
  return strcmp(call, static_cast<const char*>(name)) == 0 ? ERROR_ACCESS_DENIED : 0;
}

// binDisabled decides which way a delete goes, and failingCall has to be the call that way uses,
// or the hook would never strike.
struct FailedItemCase {
  const char* name;
  UINT command;
  BOOL binDisabled;
  const char* failingCall;
};

// A class of its own, so that the parameters apply to its TEST_P only and the plain tests of the
// base fixture stay without them.
class FailedSingleItem : public LibraryContextMenuTest, public testing::WithParamInterface<FailedItemCase> {};

// One item whose move or delete fails stays where it was: the command
// fails and reports nothing as gone, whether the user answers "Action
// Failed" with Yes (go on) or No.
TEST_P(FailedSingleItem, FailsAndIsNotReportedGone) {
  const FailedItemCase& row = GetParam();
  ASSERT_TRUE(WriteRecycleSettings({row.binDisabled, 10}));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  // Each round starts from a fresh file and empty logs, so the counts below belong to one answer
  // alone.
  for (int answer : {IDYES, IDNO}) {
    ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
    owner.notices.clear();
    device::ClearMessageBoxes();
    // The lambda captures nothing, as it is passed with a separate context pointer. It reads the
    // answer through that pointer, so it is taken out again before the loop variable ends.
    device::SetMessageBoxAnswer([](const device::MessageBoxRecord&, void* chosen) { return *static_cast<int*>(chosen); },
                                &answer);
    device::SetFileCallHook(FailNamedCall, const_cast<char*>(row.failingCall));
    const uintptr_t target = row.command == kCmdMove ? Folder(u"\\Work\\f") : 0;
    EXPECT_EQ(Invoke(row.command, {u"\\Work\\a.txt"}, target), kFailed) << answer;
    // Both hooks go before the checks, so they cannot disturb these or the next round's setup.
    device::SetFileCallHook(nullptr, nullptr);
    device::SetMessageBoxAnswer(nullptr, nullptr);
    EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "a");
    EXPECT_EQ(device::MessageBoxes().size(), 1u);
    // Other notices are allowed; only one that says the file is gone would make a view drop an
    // item that still exists.
    for (const OwnerWindow::Notice& notice : owner.notices)
      EXPECT_NE(notice.event, kEventFileGone) << answer;
  }
}

// A delete into the bin is a move into \~Recycled, hence MoveFileW in the last row. The names
// become parts of test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Commands, FailedSingleItem,
    testing::Values(FailedItemCase{"Move", kCmdMove, FALSE, "MoveFileW"},
                    FailedItemCase{"DeleteForGood", kCmdDelete, TRUE, "DeleteFileW"},
                    FailedItemCase{"DeleteIntoTheBin", kCmdDelete, FALSE, "MoveFileW"}),
    [](const testing::TestParamInfo<FailedItemCase>& info) { return info.param.name; });

// The text in box is compared whole, so each row also fixes which of the rules is reported.
struct RenameCase {
  const char* name;
  const char16_t* newName;
  const char16_t* box;
};

class RenameNames : public LibraryContextMenuTest, public testing::WithParamInterface<RenameCase> {};

TEST_P(RenameNames, AreBareNamesWithoutForbiddenCharacters) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  // For a rename the argument is the new name itself, passed as a pointer to its characters.
  EXPECT_EQ(Invoke(kCmdRename, {u"\\Work\\a.txt"}, reinterpret_cast<uintptr_t>(GetParam().newName)), kFailed);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "a");
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  EXPECT_EQ(device::MessageBoxes()[0].text, GetParam().box);
}

// "FullPath" is refused for its backslashes: a rename takes a bare name and so cannot move a file
// to another folder.
INSTANTIATE_TEST_SUITE_P(
    Refused, RenameNames,
    testing::Values(RenameCase{"Empty", u"", u"A filename cannot be empty."},
                    RenameCase{"Dot", u".", u"A filename cannot be made of dots only."},
                    RenameCase{"Dots", u"...", u"A filename cannot be made of dots only."},
                    RenameCase{"Colon", u"a:b.txt",
                               u"A filename cannot contain any of the following characters:\n/\\:*?\"<>|"},
                    RenameCase{"FullPath", u"\\Work\\b.txt",
                               u"A filename cannot contain any of the following characters:\n/\\:*?\"<>|"}),
    [](const testing::TestParamInfo<RenameCase>& info) { return info.param.name; });

TEST_F(LibraryContextMenuTest, RenameReportsTheOldPath) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  EXPECT_EQ(Invoke(kCmdRename, {u"\\Work\\a.txt"}, reinterpret_cast<uintptr_t>(u"b.txt")), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\b.txt"), "a");
  // One notice is expected, and its item1 is the path before the rename. The owner window does not
  // log the new path, so the new name is checked through the file.
  ASSERT_EQ(owner.notices.size(), 1u);
  EXPECT_EQ(owner.notices[0].event, kEventFileRenamed);
  EXPECT_EQ(owner.notices[0].item1, u"\\Work\\a.txt");
}

// Move As asks the Save dialog for the target: one item gets the typed
// name (its extension kept), several go into the chosen folder, Cancel
// changes nothing. The scripts take the active window: the owner keeps the
// foreground after the first dialog.
TEST_F(LibraryContextMenuTest, MoveAsTakesTheTargetFromTheSaveDialog) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\c.txt", "c"));
  std::string shownName;
  // The script is queued before Invoke, which does not return until the dialog is closed. It reads
  // the proposed name before overwriting it, and posts IDOK so that it can finish before the
  // dialog handles the button.
  dialog_test::WhenDialogRuns([&](HWND) {
    HWND dialog = GetActiveWindow();
    shownName = dialog_test::TextOf(GetDlgItem(dialog, IDC_SAVE_NAME));
    SetDlgItemTextW(dialog, IDC_SAVE_NAME, u"b");
    SetDlgItemTextW(dialog, IDC_SAVE_FOLDER, u"\\Work\\f");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(Invoke(kCmdMoveAs, {u"\\Work\\a.txt"}, Folder(u"\\Work")), 0);
  // The dialog proposes the name without its extension. The typed "b" gets ".txt" back from the
  // source, which gives \Work\f\b.txt.
  EXPECT_EQ(shownName, "a");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\f\\b.txt"), "a");
  ASSERT_FALSE(owner.notices.empty());
  // The chosen path is the first notice, ahead of any from the move itself.
  EXPECT_EQ(owner.notices[0].event, kEventSavePathChosen);
  EXPECT_EQ(owner.notices[0].item1, u"\\Work\\f\\b.txt");

  owner.notices.clear();
  // Only the folder is set here. With several items the name field is a placeholder, and each item
  // keeps its own name in the chosen folder.
  dialog_test::WhenDialogRuns([&](HWND) {
    HWND dialog = GetActiveWindow();
    shownName = dialog_test::TextOf(GetDlgItem(dialog, IDC_SAVE_NAME));
    SetDlgItemTextW(dialog, IDC_SAVE_FOLDER, u"\\Work\\g");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  // Still in time, although the script above already names this folder: it runs only inside the
  // Invoke below.
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\g", nullptr));
  EXPECT_EQ(Invoke(kCmdMoveAs, {u"\\Work\\f\\b.txt", u"\\Work\\c.txt"}, 0), 0);
  EXPECT_EQ(shownName, "Multiple Files");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\g\\b.txt"), "a");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\g\\c.txt"), "c");

  owner.notices.clear();
  dialog_test::WhenDialogRuns([](HWND) { PostMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
  // Cancelling counts as success, so the caller gets 0, with no notice and the file in place.
  EXPECT_EQ(Invoke(kCmdMoveAs, {u"\\Work\\g\\c.txt"}, 0), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\g\\c.txt"), "c");
  EXPECT_TRUE(owner.notices.empty());
  // A dialog that failed to open would leave its script queued, so an empty queue shows that all
  // three were used.
  EXPECT_EQ(dialog_test::PendingScripts(), 0u);
}

// Moving onto the Recycle Bin item deletes into the bin, even when the bin
// is switched off.
TEST_F(LibraryContextMenuTest, MovingOntoTheRecycleBinRecycles) {
  // TRUE switches the bin off, the setting under which kCmdDelete removes files for good. The
  // explicit target overrides it.
  ASSERT_TRUE(WriteRecycleSettings({TRUE, 10}));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  m_items.emplace_back(MakeRecycleBinItem(TRUE));
  uintptr_t bin = reinterpret_cast<uintptr_t>(m_items.back().get());
  EXPECT_EQ(Invoke(kCmdMove, {u"\\Work\\a.txt"}, bin), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\a.txt"), "a");
  ASSERT_FALSE(owner.notices.empty());
  // The notice names the bin by its display path, not by the \~Recycled folder that holds the
  // file.
  EXPECT_EQ(owner.notices.back().item1, u"\\Recycle Bin");
}

TEST_F(LibraryContextMenuTest, DeleteAndRestoreGoThroughTheBin) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  EXPECT_EQ(Invoke(kCmdDelete, {u"\\Work\\a.txt"}, 0), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\a.txt"), "a");
  ItemPtr bin(MakeRecycleBinItem(TRUE));
  ItemEnumerator* enumerator = nullptr;
  ASSERT_EQ(bin->folder->EnumObjects(bin.get(), 0, &enumerator, 0, 0), 0);
  std::vector<ItemPtr> recycled;
  // Exactly one entry is expected, under its path in the bin. The vector takes over the items,
  // which have to outlive the command object built on them below.
  EXPECT_EQ(shell_test::Names(enumerator, &recycled), std::vector<std::u16string>{u"\\~Recycled\\a.txt"});
  enumerator->Release();
  m_array = {recycled[0].get()};
  void* object = nullptr;
  // Restore needs a command object from the recycled item's own folder; the same command on a file
  // outside the bin is unavailable, as CommandStates checks.
  ASSERT_EQ(recycled[0]->folder->GetUiObjectOf(owner.Handle(), 1, m_array.data(), MakeUiObjectId(kUiContextMenu),
                                               nullptr, &object),
            0);
  ContextMenu* menu = static_cast<ContextMenu*>(object);
  EXPECT_EQ(menu->QueryCommandState(kCmdRestore, 0, 0), 0);
  EXPECT_EQ(menu->InvokeCommand(kCmdRestore, 0, 0), 0);
  menu->Release();
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\a.txt"), "a");
}

// Fails as many flushes as *context says (from the first on; -1: all).
DWORD FailFlushes(unsigned long, const char* call, void* context) {
  // The count lives in the caller and is used up here. With 1 the first flush fails and later ones
  // pass; -1 is never lowered, so every flush fails.
  int& left = *static_cast<int*>(context);
  if (strcmp(call, "FlushFileBuffers") != 0 || left == 0)
    return 0;
  if (left > 0)
    --left;
  return ERROR_WRITE_FAULT;
}

// A bin's index is flushed once, when the delete ends or goes on to
// another storage's bin: a storage that does not keep it fails the
// command, though the files went into the bins.
TEST_F(LibraryContextMenuTest, ADeleteWhoseBinIndexIsNotKeptFails) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 16 << 20, &error)) << error;
  for (const char16_t* path : {u"\\Work\\a.txt", u"\\Work\\b.txt", u"\\Work\\c.txt", u"\\Card\\d.txt"})
    ASSERT_TRUE(WriteDeviceFile(path, "bytes"));
  // This delete runs without the hook, so the failures below meet a bin that already holds a file.
  ASSERT_EQ(Invoke(kCmdDelete, {u"\\Work\\a.txt"}, 0), 0);
  const std::u16string notKept = u"System cannot write to the specified device.";
  // The first row fails every flush of a single bin. The second fails only the flush made when the
  // delete leaves the device's bin for the card's; the card's own flush works, yet the command
  // must still fail.
  struct {
    std::vector<const char16_t*> items;
    int failingFlushes;
  } rows[] = {{{u"\\Work\\b.txt"}, -1}, {{u"\\Work\\c.txt", u"\\Card\\d.txt"}, 1}};
  // The rows are not const because the hook counts down failingFlushes in place.
  for (auto& row : rows) {
    device::ClearMessageBoxes();
    device::SetFileCallHook(FailFlushes, &row.failingFlushes);
    EXPECT_EQ(Invoke(kCmdDelete, row.items, 0), kFailed);
    device::SetFileCallHook(nullptr, nullptr);
    ASSERT_EQ(device::MessageBoxes().size(), 1u);
    // Skips the 6 characters of "\Work\", so "\Work\c.txt" gives "c.txt". In the second row the
    // box thus names the item of the bin that failed, not the one on the card.
    const std::u16string name = row.items[0] + 6;
    EXPECT_EQ(device::MessageBoxes()[0].text, u"Cannot delete file '" + name + u"'. " + notKept);
  }
  // The files are in the bins in spite of the failure, the card's file in a bin on the card
  // itself.
  for (const char16_t* path : {u"\\~Recycled\\b.txt", u"\\~Recycled\\c.txt", u"\\Card\\~Recycled\\d.txt"})
    EXPECT_EQ(ReadDeviceFile(path), "bytes");
}

// expected is 0 where the command is available and -1 where it is not; encryption without its
// library gives kFailed, a third result.
struct StateCase {
  const char* name;
  UINT command;
  const char16_t* path;
  HRESULT expected;
};

class CommandStates : public LibraryContextMenuTest, public testing::WithParamInterface<StateCase> {};

TEST_P(CommandStates, FollowTheItems) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  m_array = {Item(GetParam().path)};
  ASSERT_NE(m_array[0], nullptr);
  void* object = nullptr;
  // A state query needs no owner window, so none is passed.
  ASSERT_EQ(m_array[0]->folder->GetUiObjectOf(nullptr, 1, m_array.data(), MakeUiObjectId(kUiContextMenu), nullptr,
                                              &object),
            0);
  ContextMenu* menu = static_cast<ContextMenu*>(object);
  EXPECT_EQ(menu->QueryCommandState(GetParam().command, 0, 0), GetParam().expected);
  menu->Release();
}

// The Duplicate rows differ only in the item, a file against a folder, so they show that the state
// depends on the item and not on the command alone.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandStates,
    testing::Values(StateCase{"CopyFile", kCmdCopy, u"\\Work\\a.txt", 0},
                    StateCase{"DuplicateFile", kCmdDuplicate, u"\\Work\\a.txt", 0},
                    StateCase{"DuplicateFolder", kCmdDuplicate, u"\\Work\\f", -1},
                    StateCase{"RenameFile", kCmdRename, u"\\Work\\a.txt", 0},
                    StateCase{"RestoreOutsideTheBin", kCmdRestore, u"\\Work\\a.txt", -1},
                    StateCase{"CopyAsOne", kCmdCopyAs, u"\\Work\\a.txt", 0},
                    StateCase{"EncryptWithoutLibrary", kCmdEncrypt, u"\\Work\\a.txt", kFailed},
                    StateCase{"Never", 30014, u"\\Work\\a.txt", -1},
                    StateCase{"Always", kCmdNewFolder, u"\\Work\\f", 0}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

}  // namespace

namespace {

// The command ids of a menu, 0 for a separator, -1 for a pop-up.
std::vector<int> MenuIds(HMENU menu) {
  std::vector<int> ids;
  // GetMenuItemID gives an unsigned all-ones value for a pop-up, which the cast turns into -1. If
  // the count itself fails it is -1, the loop does not run and the list is empty.
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    ids.push_back(static_cast<int>(GetMenuItemID(menu, i)));
  return ids;
}

TEST_F(LibraryContextMenuTest, MenuEntriesFollowTheItems) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  struct Case {
    const char16_t* path;
    UINT flags;
    std::vector<int> ids;
    HRESULT result;
  };
  // The result does not say whether entries were added: the card gets Format and still returns -1.
  // The ids are compared in menu order, separator included.
  const Case cases[] = {
      {u"\\Work", kMenuOfFolder, {kCmdNewFolder, 0}, 0},
      {u"\\Work\\a.txt", 0, {}, -1},
      {u"\\Card", 0, {kCmdFormat}, -1},
  };
  for (const Case& c : cases) {
    m_array = {Item(c.path)};
    void* object = nullptr;
    ASSERT_EQ(m_array[0]->folder->GetUiObjectOf(nullptr, 1, m_array.data(), MakeUiObjectId(kUiContextMenu), nullptr,
                                                &object),
              0);
    ContextMenu* contextMenu = static_cast<ContextMenu*>(object);
    HMENU menu = CreatePopupMenu();
    EXPECT_EQ(contextMenu->QueryContextMenu(menu, 0, c.flags), c.result);
    // The path is narrowed one character at a time so that a failure prints it as text; this suits
    // the plain ASCII paths above.
    EXPECT_EQ(MenuIds(menu), c.ids) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    // The menu belongs to no window, so nothing else would free it.
    DestroyMenu(menu);
    contextMenu->Release();
  }
}

}  // namespace
