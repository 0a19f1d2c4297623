// The file operations' behaviour: error texts, destination checks, the
// questions asked, new folders, shortcuts, renames and the Recycle Bin.

#include "filemanager/operations/ActionFailed.h"
#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/operations/FileOp.h"
#include "filemanager/recycle/RecycleBinStore.h"
#include "filemanager/recycle/RecycleOperations.h"
#include "foundation/FileFinder.h"

#include "filemanager/operations/FileOpTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace fileop_test;

// The entries of a device folder as the host holds them (names that
// differ only in case count apart).
size_t FilesIn(const char16_t* folder) {
  // The device path is narrowed character by character for HostPath, so this helper suits ASCII
  // folder names only.
  std::u16string device(folder);
  // Passing an error code picks the iterator's non-throwing form. A folder that cannot be opened
  // gives an empty range and so a count of 0, not an exception.
  std::error_code error;
  size_t count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(testing_support::HostPath(std::string(device.begin(), device.end())), error)) {
    (void)entry;
    ++count;
  }
  return count;
}

// Widening byte by byte works because decimal digits and the minus sign are plain ASCII.
std::u16string Number(int value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// One row of the error text table. The name becomes the last part of the test's name, so it has to
// be unique and made of letters, digits or underscores.
struct ErrorCase {
  const char* name;
  DWORD code;
  const char16_t* text;
};

class ErrorTexts : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTexts, ComeFromTheTableTheSystemOrUnknown) {
  // The result is 0 for every row, the unknown codes included, so only the text tells a known code
  // from an unknown one.
  WCHAR text[kErrorTextChars];
  EXPECT_EQ(GetErrorText(GetParam().code, text, kErrorTextChars), 0);
  EXPECT_EQ(std::u16string(text), GetParam().text);
}

// The rows cover each way a text can come about: a known text, a known code whose text is empty
// (1223), a text from the system (87), and the fallback for both kErrorUnknown and a code nobody
// defines (99999).
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTexts,
    testing::Values(ErrorCase{"FileNotFound", 2, u"System cannot find the specified file."},
                    ErrorCase{"HandleDiskFull", 39, u"There is not enough space on the storage device."},
                    ErrorCase{"SourceInRom", 12007,
                              u"Executable and resource files in ROM cannot be copied, moved nor deleted."},
                    ErrorCase{"TableWithoutDefaultText", 1223, u""},
                    ErrorCase{"FromTheSystem", 87, u"The parameter is incorrect."},
                    ErrorCase{"MinusOne", kErrorUnknown, u"Unknown error."},
                    ErrorCase{"Unknown", 99999, u"Unknown error."}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// A message box hook: its return value stands for the button pressed. Tests install it where the
// answer to "Press 'Yes' to continue" has to be No, and take it out again because the hook
// outlives the test.
int AnswerNo(const device::MessageBoxRecord&, void*) {
  return IDNO;
}

// The return value says whether to go on. With the hook answering No the first call gives 0, and
// the OK-only box gives 0 as well. Once the hook is removed, the question counts as answered Yes
// and the third call gives 1.
TEST(ActionFailed, ShowsNameDetailAndQuestion) {
  device::ClearMessageBoxes();
  device::SetMessageBoxAnswer(AnswerNo, nullptr);
  EXPECT_EQ(ReportActionFailed(4367, u"\\a\\b.txt", ERROR_ACCESS_DENIED, TRUE), 0);
  EXPECT_EQ(ReportActionFailed(4375, nullptr, 0, FALSE), 0);
  device::SetMessageBoxAnswer(nullptr, nullptr);
  EXPECT_EQ(ReportActionFailed(4371, u"plain", ERROR_FILE_NOT_FOUND, TRUE), 1);
  auto boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, u"Action Failed");
  // Only the last part of the path is shown: "\a\b.txt" becomes 'b.txt'. A name without a
  // backslash, as in the third box, is shown whole.
  EXPECT_EQ(boxes[0].text, u"Cannot copy file 'b.txt'. Access denied.\n\nPress 'Yes' to continue.");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST);
  // With no path, error 0 and no question, the text shrinks to the bare message and the box gets
  // an OK button in place of Yes and No.
  EXPECT_EQ(boxes[1].text, u"Cannot create new folder.");
  EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
  EXPECT_EQ(boxes[2].text,
            u"Cannot delete file 'plain'. System cannot find the specified file.\n\nPress 'Yes' to continue.");
}

// A row for CheckDestination. Conflict is the expected return value, and it also decides what the
// output buffer must hold: the source path for 1, nothing for 0.
struct DestinationCase {
  const char* name;
  const char16_t* source;
  const char16_t* target;
  int conflict;
};

class CheckDestination : public testing::TestWithParam<DestinationCase> {};

TEST_P(CheckDestination, FindsTargetsInsideOrHoldingTheSource) {
  // The buffer starts empty so that the rows without a conflict can show that it was left alone.
  WCHAR offending[MAX_PATH] = u"";
  EXPECT_EQ(FileOp::CheckDestination(offending, GetParam().source, GetParam().target), GetParam().conflict);
  EXPECT_EQ(std::u16string(offending), GetParam().conflict ? GetParam().source : u"");
}

// A match counts only at a separator: "\a\bc" starts with "\a\b" but goes on with "c", so it is a
// sibling and gives 0, while "\A\B\c" gives 1 whatever the case. Of the folders above the source
// only the direct one conflicts, since the source already lies there: "\a" gives 1 for "\a\b" but
// 0 for "\a\b\c".
INSTANTIATE_TEST_SUITE_P(
    Paths, CheckDestination,
    testing::Values(DestinationCase{"Itself", u"\\a\\b", u"\\a\\b", 1},
                    DestinationCase{"OwnSubfolder", u"\\a\\b", u"\\A\\B\\c", 1},
                    DestinationCase{"HoldingFolder", u"\\a\\b", u"\\a", 1},
                    DestinationCase{"HoldingFolderWithSlash", u"\\a\\b", u"\\a\\", 1},
                    DestinationCase{"SiblingWithCommonPrefix", u"\\a\\b", u"\\a\\bc", 0},
                    DestinationCase{"Grandparent", u"\\a\\b\\c", u"\\a", 0},
                    DestinationCase{"Elsewhere", u"\\a\\b", u"\\x\\y", 0},
                    // "/" separates as "\" does.
                    DestinationCase{"OwnSubfolderBehindASlash", u"\\a\\b", u"\\a\\b/c", 1},
                    DestinationCase{"SlashedSourceIntoItsSubfolder", u"\\a/b", u"\\a\\B\\c", 1},
                    DestinationCase{"HoldingFolderOfASlashedSource", u"\\a/b", u"\\a", 1},
                    DestinationCase{"SiblingBehindASlash", u"\\a/b", u"\\a/bc", 0}),
    [](const testing::TestParamInfo<DestinationCase>& info) { return info.param.name; });

// Gives each test an internal folder, a 64 MB card and an owner window that records the questions
// and notices. Tests steer an operation by changing state or owner before they call op.
class FileOpTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The size matters to the Recycle Bin tests: 64 << 20 is 67108864 bytes, and their limits are
    // shares of it.
    ASSERT_TRUE(device::InsertCard(u"Card", 64ull << 20, &error)) << error;
    ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
    // Questions and notices go to this window, which is how owner.questions and owner.notices fill
    // up. It has to be set before op is used.
    state.owner = owner.Handle();
    // The record of message boxes is kept outside the fixture, so it is emptied here to let each
    // test count from zero.
    device::ClearMessageBoxes();
  }

  // Questions take their answers from owner.answers first, as pairs of yes or no and extra flags.
  // When those run out, defaultYes decides, and it means yes unless a test changes it.
  OwnerWindow owner;
  CommandState state;
  // Declared after state because members are built in order and op is built from state. It works
  // on that same object, so a flag set in state later in a test takes effect.
  FileOp op{state};
};

// Two internal folders share a volume whatever their names, and card names are compared without
// regard to case. Two different cards, or a card and the internal storage, do not.
TEST_F(FileOpTest, SameVolumeMeansBothOffCardsOrOnTheSameCard) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Other", 0, &error)) << error;
  EXPECT_TRUE(FileOp::IsSameVolume(u"\\Work\\a", u"\\My Documents\\b"));
  EXPECT_TRUE(FileOp::IsSameVolume(u"\\Card\\a", u"\\CARD\\x\\b"));
  EXPECT_FALSE(FileOp::IsSameVolume(u"\\Card\\a", u"\\Other\\b"));
  EXPECT_FALSE(FileOp::IsSameVolume(u"\\Work\\a", u"\\Card\\b"));
}

// The plain name and the suffixes 1 to 18 are taken, so the first call must make "NewFolder 19"
// and send one notice with its full path.
TEST_F(FileOpTest, NewFolderTakesTheFirstFreeSuffixAndGivesUpAfter998) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\NewFolder", nullptr));
  for (int i = 1; i <= 18; ++i)
    ASSERT_TRUE(CreateDirectoryW((u"\\Work\\NewFolder " + Number(i)).c_str(), nullptr));
  EXPECT_EQ(op.NewFolder(u"\\Work"), 1);
  EXPECT_NE(GetFileAttributesW(u"\\Work\\NewFolder 19"), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(owner.notices.size(), 1u);
  EXPECT_EQ(owner.notices[0].event, kEventFolderMade);
  EXPECT_EQ(owner.notices[0].item1, u"\\Work\\NewFolder 19");

  // Number 19 exists from the call above, so adding 20 to 998 leaves no name. The next call then
  // returns 0 and reports the error that the last name was taken.
  for (int i = 20; i <= 998; ++i)
    ASSERT_TRUE(CreateDirectoryW((u"\\Work\\NewFolder " + Number(i)).c_str(), nullptr));
  EXPECT_EQ(op.NewFolder(u"\\Work"), 0);
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  EXPECT_EQ(device::MessageBoxes()[0].text, u"Cannot create new folder. Cannot create a file when that file already exists. ");
}

// The number before the "#" is the length of the path plus 3: 20 characters give 23, and the 12 of
// "\Work\Folder" give 15. The quotes around the path account for two of the three. The extension
// of a file gives way to ".lnk", and a folder's name just gets it added.
TEST_F(FileOpTest, ShortcutCountsTheBytesAfterTheHash) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\target_twen.tt", "x"));  // 20 characters as a path
  ASSERT_EQ(wcslen(u"\\Work\\target_twen.tt"), 20u);
  ASSERT_TRUE(CreateDirectoryW(u"\\Links", nullptr));
  EXPECT_EQ(op.CreateShortcut(u"\\Work\\target_twen.tt", u"\\Links", FALSE), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Links\\target_twen.lnk"), "23#\"\\Work\\target_twen.tt\"");
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\Folder", nullptr));
  EXPECT_EQ(op.CreateShortcut(u"\\Work\\Folder", u"\\Links", FALSE), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Links\\Folder.lnk"), "15#\"\\Work\\Folder\"");
}

// The question carries both bits at once, so replacing a read-only file takes one answer, not two.
TEST_F(FileOpTest, CopyOntoReadOnlyAsksWithTheBitAndKeepsTheOldFileWhenTold) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\new.txt", "new"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\old.txt", "old", FILE_ATTRIBUTE_READONLY));
  owner.answers = {{0, 0}};
  // A No is not a failure: the copy returns 1 and shows no message box, though the old file stays.
  // Callers cannot tell from the result alone whether anything was copied.
  EXPECT_EQ(op.CopyOne(u"\\Work\\new.txt", u"\\Work\\old.txt"), 1);
  ASSERT_EQ(owner.questions.size(), 1u);
  EXPECT_EQ(owner.questions[0].what, kAskReplace | kAskReadOnly);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\old.txt"), "old");
  EXPECT_TRUE(GetFileAttributesW(u"\\Work\\old.txt") & FILE_ATTRIBUTE_READONLY);

  // The queued answer is used up, so this call gets the default yes and replaces the file in spite
  // of its read-only bit.
  EXPECT_EQ(op.CopyOne(u"\\Work\\new.txt", u"\\Work\\old.txt"), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\old.txt"), "new");
  EXPECT_EQ(device::MessageBoxes().size(), 0u);
}

// A copy through the buffer is written without a name and takes the
// target's name at the end: with every temporary name beside the target
// taken, it still copies and touches none of them. Where the storage cannot
// hold a file without a name, it makes its partial under the first name
// beside the target that nothing holds, in any case: files and a folder
// under the other names stay as they are, and with no name left the copy
// fails and touches none of them.
TEST_F(FileOpTest, ACopyLeavesFilesUnderItsTemporaryNamesAlone) {
  state.copyBuffer = new BYTE[kCopyBufferBytes];
  state.copyBufferSize = kCopyBufferBytes;
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "copied"));
  // Builds the temporary name for a byte in hexadecimal without padding, so 5 gives "$5" and 0x5A
  // gives "$5A". Every third name is written in capitals, which makes sure that taken names are
  // recognised in whatever case they are stored.
  auto partialName = [](int byte) {
    char16_t name[32];
    swprintf(name, 32, byte % 3 ? u"\\Work\\b.txt.$%X" : u"\\Work\\B.TXT.$%X", byte);
    return std::u16string(name);
  };
  // Expects all 256 names to be taken, so it can run only after the free one has been filled too.
  // Name 0x21 is the folder, and its attributes must be exactly those of a plain folder.
  auto expectTakenNamesAsTheyWere = [&] {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte == 0x21)
        EXPECT_EQ(GetFileAttributesW(partialName(byte).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
      else
        EXPECT_EQ(ReadDeviceFile(partialName(byte).c_str()), "taken") << byte;
    }
  };
  // The single name left open for the first copy. It lies well past the start, so the search has
  // to step over many files and the folder at 0x21 to reach it.
  constexpr int kFree = 0x5A;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x21)
      ASSERT_TRUE(CreateDirectoryW(partialName(byte).c_str(), nullptr));
    else if (byte != kFree)
      ASSERT_TRUE(WriteDeviceFile(partialName(byte).c_str(), "taken", FILE_ATTRIBUTE_HIDDEN));
  }
  // From here the storage turns down files without a name, which forces the copy to look for a
  // named partial.
  device::RefuseUnnamedFiles(true);
  EXPECT_EQ(op.CopyOne(u"\\Work\\a.txt", u"\\Work\\b.txt"), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\b.txt"), "copied");
  // The partial's name must be free again after the copy, because its content now stands under the
  // target's name.
  EXPECT_EQ(GetFileAttributesW(partialName(kFree).c_str()), INVALID_FILE_ATTRIBUTES);

  // With the target gone, a failed copy shows as a missing file, and no question about replacing
  // gets in the way.
  ASSERT_TRUE(DeleteFileW(u"\\Work\\b.txt"));
  ASSERT_TRUE(WriteDeviceFile(partialName(kFree).c_str(), "taken", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(op.CopyOne(u"\\Work\\a.txt", u"\\Work\\b.txt"), 0);
  device::RefuseUnnamedFiles(false);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\b.txt"), "<missing>");
  expectTakenNamesAsTheyWere();

  // Unnamed files are allowed again, so the same copy now succeeds although all 256 names are
  // still taken.
  EXPECT_EQ(op.CopyOne(u"\\Work\\a.txt", u"\\Work\\b.txt"), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\b.txt"), "copied");
  expectTakenNamesAsTheyWere();
}

// Without confirmations nothing is asked, except about read-only files.
TEST_F(FileOpTest, NoConfirmationsStillAsksAboutReadOnlyFiles) {
  state.flags = kCmdFlagNoConfirm;
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\plain.txt", "p"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\locked.txt", "l", FILE_ATTRIBUTE_READONLY));
  // Each question would now be answered No, so the disappearance of plain.txt proves that none was
  // asked about it.
  owner.defaultYes = 0;
  // With the bin off a delete is final, which is why the question below also carries
  // kAskDeleteForGood.
  state.recycleBinDisabled = 1;
  EXPECT_EQ(op.DeleteItem(u"\\Work\\plain.txt", FALSE), 1);
  // As with a declined copy, a declined delete returns 1, and only the file still being there
  // shows the answer.
  EXPECT_EQ(op.DeleteItem(u"\\Work\\locked.txt", FALSE), 1);
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\plain.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\locked.txt"), "l");
  ASSERT_EQ(owner.questions.size(), 1u);
  EXPECT_EQ(owner.questions[0].what, kAskDelete | kAskDeleteForGood | kAskReadOnly);
}

// The yes for a folder covers its plain files, not its read-only ones, and
// not the items after it.
TEST_F(FileOpTest, DeletingAFolderAsksOnceForItsContentsOnly) {
  // Three questions are expected for four items: one for the folder, which covers "a", one for the
  // read-only "b" and one for "after". All get the default yes, so the folder ends up empty and
  // can be removed.
  state.recycleBinDisabled = 1;
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\f", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\a", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\f\\b", "b", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\after", "c"));
  EXPECT_EQ(op.DeleteItem(u"\\Work\\f", FALSE), 1);
  EXPECT_EQ(op.DeleteItem(u"\\Work\\after", FALSE), 1);
  ASSERT_EQ(owner.questions.size(), 3u);
  EXPECT_EQ(owner.questions[0].what, kAskDelete | kAskDeleteForGood | kAskFolderNotEmpty);
  EXPECT_EQ(owner.questions[1].what, kAskDelete | kAskDeleteForGood | kAskReadOnly);
  EXPECT_EQ(owner.questions[1].path1, u"\\Work\\f\\b");
  EXPECT_EQ(owner.questions[2].path1, u"\\Work\\after");
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\f"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileOpTest, AnswersForAllAndCancelHoldForTheCommand) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a", "a"));
  // The second value of an answer says which kind of question it settles from now on. No together
  // with kAskReplace means no to all replacing, so the second Confirm returns 0 without a new
  // question reaching the owner.
  owner.answers = {{0, kAskReplace}};
  EXPECT_EQ(state.Confirm(kAskReplace, u"\\Work\\a", u"\\x"), 0);
  EXPECT_EQ(state.Confirm(kAskReplace, u"\\Work\\a", u"\\x"), 0);
  EXPECT_EQ(owner.questions.size(), 1u) << "no for all";
  // A cancel comes through the same second value. It makes Confirm return 0 and also sets
  // state.cancelled.
  owner.answers.push_back({0, kAnswerCancel});
  EXPECT_EQ(state.Confirm(kAskDelete, u"\\Work\\a", nullptr), 0);
  EXPECT_EQ(state.cancelled, 1u);
  // Starting a command drops the remembered "no for all" and the cancel, so the same question
  // reaches the owner again and gets the default yes.
  state.StartCommand(kCmdCopy);
  EXPECT_EQ(state.Confirm(kAskReplace, u"\\Work\\a", u"\\x"), 1) << "a new command asks again";
}

// An existing folder is no file to replace: the rename is refused and the
// folder keeps what it holds.
TEST_F(FileOpTest, RenameOntoAFolderNameIsRefused) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\file", "file"));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\folder", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\folder\\inside", "inside"));
  EXPECT_EQ(op.Rename(u"\\Work\\file", u"folder"), 0);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\file"), "file");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\folder\\inside"), "inside");
  EXPECT_TRUE(owner.questions.empty());
  // The refusal is one message box and no question, since a yes could not be carried out anyway.
  EXPECT_EQ(device::MessageBoxes().size(), 1u);
}

// The replaced file's old content is gone and the source name no longer exists, so a rename onto a
// file leaves one file where there were two.
TEST_F(FileOpTest, RenameReplacesAFileAfterAsking) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\b", "b"));
  EXPECT_EQ(op.Rename(u"\\Work\\a", u"b"), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\b"), "a");
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\a"), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(owner.questions.size(), 1u);
  EXPECT_EQ(owner.questions[0].what, kAskReplace);
}

// Two files whose names differ only in case (a card written elsewhere):
// renaming one to the other's name asks first, and keeps the other on No.
TEST_F(FileOpTest, RenameToAnotherFilesNameInOtherCaseAsksBeforeReplacing) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "lower"));
  // Written straight to the host because device paths ignore case: through the device layer this
  // name could land on a.txt. The checks below read through the host for the same reason.
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Work\\A.txt"), "upper"));
  owner.answers = {{0, 0}};
  // A declined rename returns 0, unlike a declined copy or delete, because the item still has its
  // old name.
  EXPECT_EQ(op.Rename(u"\\Work\\a.txt", u"A.txt"), 0);
  ASSERT_EQ(owner.questions.size(), 1u);
  EXPECT_EQ(owner.questions[0].what, kAskReplace);
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Work\\a.txt")), "lower");
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Work\\A.txt")), "upper");

  EXPECT_EQ(op.Rename(u"\\Work\\a.txt", u"A.txt"), 1) << "yes replaces";
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Work\\A.txt")), "lower");
  EXPECT_FALSE(std::filesystem::exists(testing_support::HostPath("\\Work\\a.txt")));
  // The count is taken on the host, where a leftover under any spelling would show.
  EXPECT_EQ(FilesIn(u"\\Work"), 1u) << "no temporary file stays";
}

// A new spelling of a file's own name renames it in place, without a question.
TEST_F(FileOpTest, CaseOnlyRenameOfOneFileRenamesItInPlace) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.txt", "memo"));
  EXPECT_EQ(op.Rename(u"\\Work\\memo.txt", u"Memo.TXT"), 1);
  EXPECT_TRUE(owner.questions.empty());
  // Only the host path can prove the new spelling, as a device path would find the file under the
  // old one too.
  EXPECT_EQ(testing_support::ReadHostFile(testing_support::HostPath("\\Work\\Memo.TXT")), "memo");
  EXPECT_EQ(FilesIn(u"\\Work"), 1u);
}

// A file call hook: a nonzero result makes the call fail with that error, and 0 lets it run. Just
// MoveFileW fails here, so making folders and deleting still work.
DWORD FailMoves(unsigned long, const char* call, void*) {
  return strcmp(call, "MoveFileW") == 0 ? ERROR_SHARING_VIOLATION : 0;
}

// A folder that cannot be renamed in place gets its new name made, but its
// contents stay under the old one: the rename is reported as not done, so
// that the list keeps showing the folder that holds the files.
TEST_F(FileOpTest, FolderWhoseContentsStayBehindIsNotReportedRenamed) {
  // With moves failing, the rename falls back to making "crate" and moving the contents over. That
  // fails too, so "box" cannot be removed, and the one message is about that last step.
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\box", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\box\\inside", "inside"));
  device::SetFileCallHook(FailMoves, nullptr);
  EXPECT_EQ(op.Rename(u"\\Work\\box", u"crate"), 0);
  device::SetFileCallHook(nullptr, nullptr);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\box\\inside"), "inside");
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  EXPECT_EQ(device::MessageBoxes()[0].text, u"Cannot delete file 'box'. The directory is not empty.");
}

// A move to a card whose source cannot be deleted once copied (it is open
// without delete sharing) leaves the source as it was, read-only and hidden
// bits among it, and says so.
TEST_F(FileOpTest, AMoveWhoseSourceCannotBeDeletedLeavesItsAttributes) {
  constexpr DWORD kAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\held.txt", "held", kAttributes));
  // The handle shares reading but not deleting. The copy can therefore read the source, while
  // deleting it fails for as long as the handle is open.
  HANDLE held = CreateFileW(u"\\Work\\held.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  op.MoveOne(u"\\Work\\held.txt", u"\\Card\\held.txt");
  CloseHandle(held);
  EXPECT_EQ(ReadDeviceFile(u"\\Card\\held.txt"), "held");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\held.txt"), "held");
  // FILE_ATTRIBUTE_NORMAL is in the mask to catch bits that were cleared for the delete and not
  // put back. The two expected bits are 1 and 2, so the result must be 3. Other bits are ignored.
  EXPECT_EQ(GetFileAttributesW(u"\\Work\\held.txt") & (kAttributes | FILE_ATTRIBUTE_NORMAL), kAttributes);
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  // Searching backwards from position 0 is a test for a prefix. The reason that follows comes from
  // the system's error and is left open.
  EXPECT_EQ(device::MessageBoxes()[0].text.rfind(u"Cannot delete file 'held.txt'.", 0), 0u)
      << std::string(device::MessageBoxes()[0].text.begin(), device::MessageBoxes()[0].text.end());
}

// --- the Recycle Bin ---------------------------------------------------------------

class RecycleTest : public FileOpTest {
 protected:
  // The base runs first because it inserts the card that the Music folder is made on.
  void SetUp() override {
    FileOpTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"\\Card\\Music", nullptr));
  }

  // Fractions are cut to whole bytes: 0.3 gives 314572. The path serves as the seed for the
  // content.
  static std::string Megabytes(const std::u16string& seed, double count) {
    return Bytes(seed, static_cast<size_t>(count * 1048576));
  }
};

// Files from internal storage go to "\~Recycled". The two names differ only in case and still
// collide, so the second gets " (2)" before its extension and keeps its own capitals. Its index
// entry holds the original path, which is how the restore finds the name without the suffix.
TEST_F(RecycleTest, SameNameTwiceKeepsBothAndRestoresEach) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\x", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\memo.wav", "first"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\x\\Memo.wav", "second"));
  EXPECT_EQ(RecycleFile(state, u"\\Work\\memo.wav"), RecycleResult::Recycled);
  EXPECT_EQ(RecycleFile(state, u"\\Work\\x\\Memo.wav"), RecycleResult::Recycled);
  EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\memo.wav"), "first");
  EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\Memo (2).wav"), "second");
  WCHAR origin[MAX_PATH];
  ASSERT_EQ(LookUpRecycledOrigin(u"\\~Recycled\\Memo (2).wav", origin, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(origin), u"\\Work\\x\\Memo.wav");

  EXPECT_EQ(RestoreRecycled(op, u"\\~Recycled\\memo.wav"), 1);
  EXPECT_EQ(RestoreRecycled(op, u"\\~Recycled\\Memo (2).wav"), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\memo.wav"), "first");
  EXPECT_EQ(ReadDeviceFile(u"\\Work\\x\\Memo.wav"), "second");
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(u"\\~Recycled", RecycleBinStore::OpenMode::ReadOnly));
  // A restore takes its entry out of the index, so nothing may be left after both.
  EXPECT_EQ(store.Count(), 0);
}

TEST_F(RecycleTest, RestoreMakesTheMissingFoldersAndReportsThem) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\Music\\Old", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\Music\\Old\\song.ogg", "song"));
  ASSERT_EQ(RecycleFile(state, u"\\Card\\Music\\Old\\song.ogg"), RecycleResult::Recycled);
  // Inner folder first, since RemoveDirectoryW takes only empty folders.
  ASSERT_TRUE(RemoveDirectoryW(u"\\Card\\Music\\Old"));
  ASSERT_TRUE(RemoveDirectoryW(u"\\Card\\Music"));
  EXPECT_EQ(RestoreRecycled(op, u"\\Card\\~Recycled\\song.ogg"), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\Card\\Music\\Old\\song.ogg"), "song");
  // Each folder made gets its own notice, the outer one before the inner, so a list can add the
  // parent before its child.
  ASSERT_EQ(owner.notices.size(), 2u);
  EXPECT_EQ(owner.notices[0].event, kEventFolderMade);
  EXPECT_EQ(owner.notices[0].item1, u"\\Card\\Music");
  EXPECT_EQ(owner.notices[1].item1, u"\\Card\\Music\\Old");
}

// The origin is the path written into the index as the place to restore to. The name only labels
// the test.
struct OriginCase {
  const char* name;
  const char16_t* origin;
};

// RecycleTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second testing::Test base.
class RestoreOrigins : public RecycleTest, public testing::WithParamInterface<OriginCase> {};

// An index on a card may name anything: only plain paths on the card
// itself, outside its bin, are restored to.
TEST_P(RestoreOrigins, RefusesOriginsOutsideTheBinsStorage) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\~Recycled", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\~Recycled\\evil.txt", "evil"));
  {
    // The inner block closes the store before RestoreRecycled opens the same index.
    RecycleBinStore store;
    ASSERT_TRUE(store.Open(u"\\Card\\~Recycled", RecycleBinStore::OpenMode::Create));
    std::u16string origin = GetParam().origin;
    // The size, 4, matches the bytes of "evil", so the origin is the one thing about this entry
    // that a restore can object to.
    ASSERT_TRUE(store.Add(4, origin.c_str(), u"evil.txt"));
  }
  // The refusal is shown as a question, and No makes the restore return 0.
  device::SetMessageBoxAnswer(AnswerNo, nullptr);
  EXPECT_EQ(RestoreRecycled(op, u"\\Card\\~Recycled\\evil.txt"), 0);
  device::SetMessageBoxAnswer(nullptr, nullptr);
  EXPECT_EQ(ReadDeviceFile(u"\\Card\\~Recycled\\evil.txt"), "evil");
  // Folders must not be made before the origin has been checked. A restore that started making
  // them would leave a notice or one of the two Evil folders looked for below.
  EXPECT_TRUE(owner.notices.empty()) << "no folder was made";
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Evil"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"\\Card\\Evil"), INVALID_FILE_ATTRIBUTES);
}

// Each row breaks one rule. "DotDot" starts with the card's name and leads off it all the same, so
// comparing the beginning of the path would not be enough.
INSTANTIATE_TEST_SUITE_P(Crafted, RestoreOrigins,
                         testing::Values(OriginCase{"OtherStorage", u"\\Windows\\Evil\\evil.txt"},
                                         OriginCase{"DotDot", u"\\Card\\..\\Windows\\Evil\\evil.txt"},
                                         OriginCase{"Dot", u"\\Card\\.\\Evil\\evil.txt"},
                                         OriginCase{"EmptyPart", u"\\Card\\\\Evil\\evil.txt"},
                                         OriginCase{"Relative", u"Card\\Evil\\evil.txt"},
                                         OriginCase{"IntoTheBin", u"\\Card\\~Recycled\\Evil\\evil.txt"},
                                         OriginCase{"Wildcard", u"\\Card\\Ev*l\\evil.txt"}),
                         [](const testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

// 10 % of a 64 MB card: the bin holds at most 6.4 MB.
TEST_F(RecycleTest, TheBinKeepsItsLimitByPurgingTheOldest) {
  // Six files of 1 MB are 6291456 bytes, under the limit of 6710886, so none is purged yet. The
  // seventh would bring the total to 7340032, and dropping old0 is enough to get below again.
  for (int i = 0; i < 6; ++i) {
    std::u16string path = u"\\Card\\Music\\old" + std::u16string(1, u'0' + i);
    ASSERT_TRUE(WriteDeviceFile(path.c_str(), Megabytes(path, 1)));
    ASSERT_EQ(RecycleFile(state, path.c_str()), RecycleResult::Recycled) << i;
  }
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\Music\\new", Megabytes(u"new", 1)));
  EXPECT_EQ(RecycleFile(state, u"\\Card\\Music\\new"), RecycleResult::Recycled);
  EXPECT_EQ(GetFileAttributesW(u"\\Card\\~Recycled\\old0"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"\\Card\\~Recycled\\old1"), INVALID_FILE_ATTRIBUTES);
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(u"\\Card\\~Recycled", RecycleBinStore::OpenMode::ReadOnly));
  EXPECT_EQ(store.Count(), 6);
  EXPECT_LE(store.Total(), 64ull * 1048576 / 10);
  WCHAR origin[MAX_PATH];
  // Entries are kept from oldest to newest. With old0 gone, entry 0 is old1.
  store.GetEntry(0, origin, MAX_PATH);
  EXPECT_EQ(std::u16string(origin), u"\\Card\\Music\\old1");
}

// A file the bin cannot take is deleted for good only when the user says so.
TEST_F(RecycleTest, AFileOverTheLimitIsKeptUnlessTheUserDeletesItForGood) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\Music\\big", Megabytes(u"big", 7)));
  // The 7 MB are more than the whole limit, so purging could not make room. RecycleFile only
  // reports this and leaves the file, and the decision to delete it for good is up to DeleteItem.
  EXPECT_EQ(RecycleFile(state, u"\\Card\\Music\\big"), RecycleResult::NoRoom);
  // Yes to the delete, then No to deleting for good. The second DeleteItem below finds no queued
  // answers and gets yes to both.
  owner.answers = {{1, 0}, {0, 0}};
  EXPECT_EQ(op.DeleteItem(u"\\Card\\Music\\big", FALSE), 1);
  ASSERT_EQ(owner.questions.size(), 2u);
  EXPECT_EQ(owner.questions[1].what, kAskDelete | kAskDeleteForGood);
  EXPECT_NE(GetFileAttributesW(u"\\Card\\Music\\big"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(op.DeleteItem(u"\\Card\\Music\\big", FALSE), 1);
  EXPECT_EQ(GetFileAttributesW(u"\\Card\\Music\\big"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(RecycleTest, DeletingAFileInTheBinDropsItAndItsEntry) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\b.txt", "b"));
  ASSERT_EQ(RecycleFile(state, u"\\Work\\a.txt"), RecycleResult::Recycled);
  ASSERT_EQ(RecycleFile(state, u"\\Work\\b.txt"), RecycleResult::Recycled);
  EXPECT_EQ(op.DeleteItem(u"\\~Recycled\\a.txt", TRUE), 1);
  EXPECT_EQ(GetFileAttributesW(u"\\~Recycled\\a.txt"), INVALID_FILE_ATTRIBUTES);
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(u"\\~Recycled", RecycleBinStore::OpenMode::ReadOnly));
  EXPECT_EQ(store.Count(), 1);
  EXPECT_EQ(store.Find(u"b.txt", nullptr, 0), 0);
}

// The three files take 943716 bytes. At 1 percent the 64 MB card allows 671088, which holds two of
// them (629144), so s0 goes and s2 stays.
TEST_F(RecycleTest, LimitsFromTheSettingsTrimEveryBinOrEmptyThem) {
  for (int i = 0; i < 3; ++i) {
    std::u16string path = u"\\Card\\Music\\s" + Number(i);
    ASSERT_TRUE(WriteDeviceFile(path.c_str(), Megabytes(path, 0.3)));
    ASSERT_EQ(RecycleFile(state, path.c_str()), RecycleResult::Recycled);
  }
  ASSERT_TRUE(WriteRecycleSettings({FALSE, 1}));
  ApplyRecycleLimits();
  EXPECT_EQ(GetFileAttributesW(u"\\Card\\~Recycled\\s0"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"\\Card\\~Recycled\\s2"), INVALID_FILE_ATTRIBUTES);
  // With TRUE as the first setting there is nothing to trim to: the bin goes altogether, its
  // folder included.
  ASSERT_TRUE(WriteRecycleSettings({TRUE, 1}));
  ApplyRecycleLimits();
  EXPECT_EQ(GetFileAttributesW(u"\\Card\\~Recycled"), INVALID_FILE_ATTRIBUTES);
}

// Fails exactly one file call, the one whose number failAt points to. The pointer leads to the
// loop's own counter, so it must stay valid while the hook is set. The error depends on the call:
// a read fault, a full disk, or access denied for the rest.
DWORD FailCallAt(unsigned long ordinal, const char* call, void* failAt) {
  if (ordinal != *static_cast<unsigned long*>(failAt))
    return 0;
  if (strcmp(call, "ReadFile") == 0)
    return ERROR_READ_FAULT;
  return strcmp(call, "WriteFile") == 0 ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
}

// A failed read proves nothing about the index: whatever file call of a
// recycle fails, every file recycled before stays restorable, and an index
// set aside earlier is never lost.
TEST_F(RecycleTest, AFailureAtAnyFileCallKeepsEveryEarlierFileRestorable) {
  const std::u16string earlier[] = {u"\\Work\\one.txt", u"\\Work\\two.txt", u"\\Work\\three.txt"};
  // Otherwise the default yes could delete new.txt for good when the bin cannot take it, and the
  // check that its content survives would fail.
  owner.refuseDeleteForGood = true;
  // Each round breaks one call later than the last. If a clean delete took 40 calls, rounds 1 to
  // 40 would each fail one, and round 41 would run undisturbed and end the loop because 40 < 41.
  for (unsigned long failAt = 1;; ++failAt) {
    // Each round starts from a new bin, so damage from one failure cannot carry over into the
    // next.
    DeleteTree(u"\\~Recycled");
    for (const std::u16string& path : earlier) {
      ASSERT_TRUE(WriteDeviceFile(path.c_str(), std::string(path.begin(), path.end())));
      ASSERT_EQ(RecycleFile(state, path.c_str()), RecycleResult::Recycled);
    }
    ASSERT_TRUE(WriteDeviceFile(u"\\~Recycled\\~Recycle.bad", "set aside earlier"));
    ASSERT_TRUE(WriteDeviceFile(u"\\Work\\new.txt", "new"));
    device::SetFileCallHook(FailCallAt, &failAt);
    const DWORD failuresBefore = ActionFailedCount();
    op.DeleteItem(u"\\Work\\new.txt", FALSE);
    // Finish runs while the hook is set, so that file calls made at the end of the command can
    // fail as well.
    op.Finish();
    // Taken before the checks below make file calls of their own, so the number covers just the
    // delete and Finish.
    const unsigned long calls = device::FileCallCount();
    device::SetFileCallHook(nullptr, nullptr);
    for (const std::u16string& path : earlier) {
      WCHAR origin[MAX_PATH];
      // The part from the last backslash on is kept: "\Work\one.txt" becomes "\~Recycled\one.txt".
      std::u16string recycled = u"\\~Recycled" + path.substr(path.rfind(u'\\'));
      EXPECT_EQ(LookUpRecycledOrigin(recycled.c_str(), origin, MAX_PATH), 1) << "call " << failAt;
      EXPECT_EQ(std::u16string(origin), path) << "call " << failAt;
    }
    EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\~Recycle.bad"), "set aside earlier") << "call " << failAt;
    WCHAR origin[MAX_PATH];
    // Wherever the failure struck, new.txt must be whole in one of two places: in the bin with an
    // entry, or still in its folder.
    const BOOL inBin = LookUpRecycledOrigin(u"\\~Recycled\\new.txt", origin, MAX_PATH);
    EXPECT_EQ(inBin ? ReadDeviceFile(u"\\~Recycled\\new.txt") : ReadDeviceFile(u"\\Work\\new.txt"), "new")
        << "call " << failAt;
    const bool askedForGood = !owner.questions.empty() && (owner.questions.back().what & kAskDeleteForGood);
    if (!inBin) {
      EXPECT_TRUE(ActionFailedCount() != failuresBefore || askedForGood)
          << "a delete that did not happen says so, call " << failAt;
    }
    // The next round looks at the last question, which must not be one left over from this round.
    owner.questions.clear();
    // The result is not checked, because the file is absent whenever the recycle worked.
    DeleteFileW(u"\\Work\\new.txt");
    if (calls < failAt)
      break;
    // Stops the test if the number of calls keeps growing and the loop would not end.
    ASSERT_LT(failAt, 500u);
  }
}

// An index may claim any size for an entry (a card written elsewhere, a
// damaged entry): the bin's limit is kept by what its files hold.
TEST_F(RecycleTest, AnEntryClaimingMoreThanItsFileHoldsPurgesNothing) {
  // The files really hold 4 MB, and 5 MB with the new one, which is under the limit of about 6.4
  // MB. Going by the claimed size it would be 3 + 7 + 1 = 11 MB, and old files would be purged for
  // nothing.
  for (int i = 0; i < 4; ++i) {
    std::u16string path = u"\\Card\\Music\\s" + Number(i);
    ASSERT_TRUE(WriteDeviceFile(path.c_str(), Megabytes(path, 1)));
    ASSERT_EQ(RecycleFile(state, path.c_str()), RecycleResult::Recycled);
  }
  // The newest entry claims 7 MB.
  HANDLE index = CreateFileW(u"\\Card\\~Recycled\\~Recycle.trb", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(index, INVALID_HANDLE_VALUE);
  const DWORD claimed = 7 * 1048576;
  DWORD written = 0;
  // Skips the header and three entries to reach the fourth and newest, then 4 bytes more to its
  // size field.
  SetFilePointer(index, kRecycleHeaderBytes + 3 * kRecycleEntryBytes + 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteFile(index, &claimed, sizeof claimed, &written, nullptr));
  // The handle shares nothing, so it has to be closed before RecycleFile can open the index.
  CloseHandle(index);
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\Music\\new", Megabytes(u"new", 1)));
  EXPECT_EQ(RecycleFile(state, u"\\Card\\Music\\new"), RecycleResult::Recycled);
  for (const char16_t* name : {u"s0", u"s1", u"s2", u"s3", u"new"}) {
    std::u16string path = std::u16string(u"\\Card\\~Recycled\\") + name;
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << std::string(path.begin(), path.end());
  }
}

// The number of entries decides whether the bin is measured whole or by sample.
struct UnderClaimCase {
  const char* name;
  int entries;
};

class UnderClaimingIndex : public RecycleTest, public testing::WithParamInterface<UnderClaimCase> {};

// An index may claim too little too (every entry 0 bytes here, while the
// files fill the bin): the next recycle still trims the bin to its limit,
// in a bin small enough to be measured whole and in one checked by sample.
TEST_P(UnderClaimingIndex, StillKeepsTheBinWithinItsLimit) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Small", 1 << 20, &error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\Small\\~Recycled", nullptr));
  const ULONGLONG limit = RecycleLimit(u"\\Small\\~Recycled", state.recycleLimit);
  // A limit of 0 would make the sizes below meaningless, so the test stops here in that case.
  ASSERT_GT(limit, 0u);
  const int entries = GetParam().entries;
  {
    RecycleBinStore store;
    ASSERT_TRUE(store.Open(u"\\Small\\~Recycled", RecycleBinStore::OpenMode::Create));
    for (int i = 0; i < entries; ++i)
      ASSERT_TRUE(store.Add(0, (u"\\Small\\f" + Number(i)).c_str()));
  }
  // Written past the device layer, which walks the whole card at every write.
  for (int i = 0; i < entries; ++i) {
    const std::string name = "f" + std::to_string(i);
    // The files together always exceed the limit, because the division rounds down and each then
    // gets one byte more. With a limit of 104857 and 6 entries, each holds 17477 bytes and all of
    // them 104862.
    ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Small\\~Recycled\\" + name),
                                               Bytes(Number(i), limit / entries + 1)));
  }
  ASSERT_TRUE(WriteDeviceFile(u"\\Small\\new", Bytes(u"new", 1000)));
  EXPECT_EQ(RecycleFile(state, u"\\Small\\new"), RecycleResult::Recycled);
  std::map<std::u16string, std::string> files;
  Census(u"\\Small\\~Recycled", &files);
  // Adds up the real sizes of what lies in the bin, since the index is the very thing that is
  // wrong here.
  ULONGLONG held = 0;
  for (const auto& file : files)
    held += file.second.size();
  EXPECT_LE(held, limit);
  // The trimming must make room among the older files and leave the one just recycled complete.
  EXPECT_EQ(ReadDeviceFile(u"\\Small\\~Recycled\\new"), Bytes(u"new", 1000));
}

// "Large" lies 76 entries above kAlwaysMeasuredEntries, so it stays past that threshold if the
// constant changes.
INSTANTIATE_TEST_SUITE_P(Bins, UnderClaimingIndex,
                         testing::Values(UnderClaimCase{"Small", 6},
                                         UnderClaimCase{"Large", static_cast<int>(kAlwaysMeasuredEntries) + 76}),
                         [](const testing::TestParamInfo<UnderClaimCase>& info) { return info.param.name; });

// On a full card the bin's index cannot take another entry: the file is
// then deleted for good when the user agrees, and the card has room again.
TEST_F(RecycleTest, DeletingFromAFullCardFreesItsSpace) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Full", 1 << 20, &error)) << error;
  // Recycled while there is room, so that the bin and its index exist before the card fills up.
  // Its entry must still be there at the end.
  ASSERT_TRUE(WriteDeviceFile(u"\\Full\\first.wav", Bytes(u"first", 4096)));
  ASSERT_EQ(RecycleFile(state, u"\\Full\\first.wav"), RecycleResult::Recycled);
  ASSERT_TRUE(WriteDeviceFile(u"\\Full\\memo.wav", Bytes(u"memo", 65536)));
  HANDLE filler = CreateFileW(u"\\Full\\filler", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(filler, INVALID_HANDLE_VALUE);
  const std::string block(512, 'f');
  DWORD written = 0;
  // Blocks of 512 fill the card quickly, then single bytes take what is left. With 700 bytes free,
  // for instance, one block fits and the remaining 188 could not take another. Both loops end on a
  // failed or short write.
  while (WriteFile(filler, block.data(), 512, &written, nullptr) && written == 512) {
  }
  while (WriteFile(filler, block.data(), 1, &written, nullptr) && written == 1) {
  }
  CloseHandle(filler);
  ULARGE_INTEGER available = {};
  ULARGE_INTEGER total = {};
  ULARGE_INTEGER free = {};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\Full", &available, &total, &free));
  ASSERT_EQ(available.QuadPart, 0u) << "the card is full";

  EXPECT_EQ(op.DeleteItem(u"\\Full\\memo.wav", FALSE), 1);
  op.Finish();
  EXPECT_EQ(GetFileAttributesW(u"\\Full\\memo.wav"), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\Full", &available, &total, &free));
  // The space must be back by at least the size of memo.wav, which moving it into a bin on the
  // same card would not achieve.
  EXPECT_GE(available.QuadPart, 65536u);
  ASSERT_FALSE(owner.questions.empty());
  EXPECT_EQ(owner.questions.back().what, kAskDelete | kAskDeleteForGood);
  EXPECT_TRUE(device::MessageBoxes().empty()) << "no \"Action Failed\"";
  WCHAR origin[MAX_PATH];
  EXPECT_EQ(LookUpRecycledOrigin(u"\\Full\\~Recycled\\first.wav", origin, MAX_PATH), 1);
}

// Each index proven damaged is kept beside the new one; none set aside
// earlier is replaced.
TEST_F(RecycleTest, EveryBrokenIndexIsKeptAndANewOneMadeOnTheNextRecycle) {
  ASSERT_TRUE(CreateDirectoryW(u"\\~Recycled", nullptr));
  const char* broken[] = {"not an index at all", "not an index either"};
  const char16_t* recycled[] = {u"a.txt", u"b.txt"};
  // The second round overwrites the index made in the first, so there are two broken ones to set
  // aside. The second gets " (2)", as recycled files with the same name do.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WriteDeviceFile(u"\\~Recycled\\~Recycle.trb", broken[i]));
    const std::u16string path = std::u16string(u"\\Work\\") + recycled[i];
    ASSERT_TRUE(WriteDeviceFile(path.c_str(), "bytes"));
    EXPECT_EQ(RecycleFile(state, path.c_str()), RecycleResult::Recycled);
    WCHAR origin[MAX_PATH];
    EXPECT_EQ(LookUpRecycledOrigin((u"\\~Recycled\\" + std::u16string(recycled[i])).c_str(), origin, MAX_PATH), 1);
  }
  EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\~Recycle.bad"), broken[0]);
  EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\~Recycle (2).bad"), broken[1]);
  EXPECT_TRUE(IsRecycleIndexFile(u"~Recycle (2).bad")) << "never taken for a recycled file";
}

// Fails each read and nothing else, so the index can still be opened but not read.
DWORD FailReads(unsigned long, const char* call, void*) {
  return strcmp(call, "ReadFile") == 0 ? ERROR_READ_FAULT : 0;
}

// An index that cannot be read says so: the file may well have an entry.
TEST_F(RecycleTest, RestoreFromAnUnreadableIndexGivesTheReadError) {
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\a.txt", "a"));
  ASSERT_EQ(RecycleFile(state, u"\\Work\\a.txt"), RecycleResult::Recycled);
  // The failure is shown as a question, and No ends the restore with 0.
  device::SetMessageBoxAnswer(AnswerNo, nullptr);
  device::SetFileCallHook(FailReads, nullptr);
  EXPECT_EQ(RestoreRecycled(op, u"\\~Recycled\\a.txt"), 0);
  device::SetFileCallHook(nullptr, nullptr);
  device::SetMessageBoxAnswer(nullptr, nullptr);
  ASSERT_EQ(device::MessageBoxes().size(), 1u);
  EXPECT_EQ(device::MessageBoxes()[0].text,
            u"Cannot move file 'a.txt'. System cannot read from the specified device.\n\nPress 'Yes' to continue.");
  WCHAR origin[MAX_PATH];
  // Read again without the hook, the index still has its entry and the bin its file, so the
  // restore can be tried again later.
  EXPECT_EQ(LookUpRecycledOrigin(u"\\~Recycled\\a.txt", origin, MAX_PATH), 1);
  EXPECT_EQ(ReadDeviceFile(u"\\~Recycled\\a.txt"), "a");
}

}  // namespace
