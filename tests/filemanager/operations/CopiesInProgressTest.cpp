// Settling what cut-off copies left: only the files listed, and only while
// they still are the files that were listed.

#include "filemanager/operations/CopiesInProgress.h"
#include "filemanager/operations/FileOp.h"
#include "foundation/FileFinder.h"
#include "foundation/RegKey.h"

#include "filemanager/operations/FileOpTestSupport.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <windows.h>

#include <map>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace fileop_test;

constexpr const char16_t* kTarget = u"\\Card\\a.wav";
constexpr const char16_t* kLeftover = u"\\Card\\a.wav.$3A";  // a partial, or the old file set aside
// Where the listed copy and old file wait until a case puts them in place.
constexpr const char16_t* kCopyKept = u"\\Card\\kept.copy";
constexpr const char16_t* kOldKept = u"\\Card\\kept.old";

const std::string kCopy = Bytes(u"copy", 5000);
const std::string kOld = Bytes(u"old", 3000);

struct SettleCase {
  const char* name;
  bool listedAsPartial;    // else listed as the old file set aside
  const char* leftover;    // what the leftover's name holds when settling ("": nothing)
  const char* target;      // what the target's name holds ("": nothing)
  const char* leftoverAfter;
  const char* targetAfter;
};

// "copy" and "old" stand for the listed files; "copylike" and "oldlike" for
// other files with their bytes, size and times; "cut" for part of the copy;
// "user" for a file of the user's that took a listed name meanwhile.
std::string Contents(const char* kind) {
  const std::string text = kind;
  if (text == "copy" || text == "copylike")
    return kCopy;
  if (text == "old" || text == "oldlike")
    return kOld;
  if (text == "cut")
    return kCopy.substr(0, 1000);
  if (text == "user")
    return Bytes(u"user", 9000);
  return "<missing>";
}

const SettleCase kSettleCases[] = {
    {"CutCopyIsRemoved", true, "cut", "", "", ""},
    {"LargerFileUnderThePartialsNameStays", true, "user", "", "user", ""},
    {"OldFileGetsItsNameBack", false, "old", "", "", "old"},
    {"OldFileGoesOnceTheWholeCopyHoldsItsName", false, "old", "copy", "", "copy"},
    {"OldFileStaysBesideAnotherFileOfItsName", false, "old", "user", "old", "user"},
    {"AnotherFileUnderTheOldFilesNameStays", false, "user", "", "user", ""},
    {"ALookAlikeOfTheOldFileStays", false, "oldlike", "", "oldlike", ""},
    {"OldFileStaysBesideALookAlikeOfTheCopy", false, "old", "copylike", "old", "copylike"},
};

class CopiesInProgressSettle : public testing::TestWithParam<SettleCase> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
    DeleteTree(kTarget);
    DeleteTree(kLeftover);
    DeleteTree(kCopyKept);
    DeleteTree(kOldKept);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
  }
};

// The listed identities are those of the copy and the old file as they were
// written; the case then puts whatever it says under each name.
TEST_P(CopiesInProgressSettle, TouchesOnlyTheListedFilesAsTheyWere) {
  const SettleCase& c = GetParam();
  ASSERT_TRUE(WriteDeviceFile(kCopyKept, kCopy));
  CopiedFileState copied;
  ASSERT_TRUE(GetIdentifiedFileState(kCopyKept, &copied));
  ASSERT_TRUE(WriteDeviceFile(kOldKept, kOld));
  CopiedFileState old;
  ASSERT_TRUE(GetIdentifiedFileState(kOldKept, &old));
  ASSERT_TRUE(c.listedAsPartial ? ListCopy(kTarget, kLeftover, nullptr, CopiedFileState(), copied)
                                : ListCopy(kTarget, nullptr, kLeftover, old, copied));

  // The listed files are moved in place, keeping their identities; any
  // other is written anew, a look-alike with the listed file's times.
  const auto put = [&](const char16_t* path, const char* kind, const CopiedFileState& identity) {
    if (!kind[0])
      return;
    const std::string text = kind;
    if (text == "copy" || text == "old") {
      ASSERT_TRUE(MoveFileW(text == "copy" ? kCopyKept : kOldKept, path));
      return;
    }
    ASSERT_TRUE(WriteDeviceFile(path, Contents(kind)));
    if (Contents(kind) == kCopy || Contents(kind) == kOld) {
      HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      SetFileTime(file, &identity.created, nullptr, &identity.written);
      CloseHandle(file);
    }
  };
  ASSERT_NO_FATAL_FAILURE(put(kLeftover, c.leftover, Contents(c.leftover) == kOld ? old : copied));
  // A partial is written hidden; a file of the user's under its name is not.
  if (c.listedAsPartial && std::string(c.leftover) == "cut")
    ASSERT_TRUE(SetFileAttributesW(kLeftover, FILE_ATTRIBUTE_HIDDEN));
  ASSERT_NO_FATAL_FAILURE(put(kTarget, c.target, copied));

  SettleInterruptedCopies(u"\\Card");
  EXPECT_EQ(ReadDeviceFile(kLeftover), Contents(c.leftoverAfter)) << "under the leftover's name";
  EXPECT_EQ(ReadDeviceFile(kTarget), Contents(c.targetAfter)) << "under the target's name";
  EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, kCopiesInProgressKey, kTarget, nullptr, 0)) << "still listed";
}

INSTANTIATE_TEST_SUITE_P(Cases, CopiesInProgressSettle, testing::ValuesIn(kSettleCases),
                         [](const testing::TestParamInfo<SettleCase>& info) { return info.param.name; });

// A copy whose card is out waits, listed, and is settled once it is back.
TEST(CopiesInProgress, ACopyOnACardThatIsOutWaitsForTheCard) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
  DeleteTree(kTarget);
  ASSERT_TRUE(WriteDeviceFile(kLeftover, kOld));
  CopiedFileState old;
  ASSERT_TRUE(GetIdentifiedFileState(kLeftover, &old));
  ASSERT_TRUE(ListCopy(kTarget, nullptr, kLeftover, old, CopiedFileState()));
  ASSERT_TRUE(device::RemoveCard(u"Card", &error)) << error;

  EXPECT_EQ(SettleInterruptedCopies(nullptr), 0);
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  EXPECT_EQ(SettleInterruptedCopies(u"\\Card"), 1);
  EXPECT_EQ(ReadDeviceFile(kTarget), kOld);
  EXPECT_EQ(GetFileAttributesW(kLeftover), INVALID_FILE_ATTRIBUTES);
}

// A value whose name no path of ours can have (planted, or damage) is
// passed over: the copies listed after it are still settled.
TEST(CopiesInProgress, ANameTooLongForAPathDoesNotEndTheList) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
  DeleteTree(kTarget);
  RegKey key(kCopiesInProgressKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  const std::u16string longName = u"\\Card\\" + std::u16string(400, u'z');
  ASSERT_EQ(RegSetValueExW(key.Handle(), longName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4),
            ERROR_SUCCESS);
  key.Close();
  ASSERT_TRUE(WriteDeviceFile(kLeftover, kOld));
  CopiedFileState old;
  ASSERT_TRUE(GetIdentifiedFileState(kLeftover, &old));
  ASSERT_TRUE(ListCopy(kTarget, nullptr, kLeftover, old, CopiedFileState()));

  EXPECT_EQ(SettleInterruptedCopies(u"\\Card"), 1);
  EXPECT_EQ(ReadDeviceFile(kTarget), kOld);
}

// A file set aside by an older version was listed by size and times only:
// nothing tells it from a look-alike, so it stays as it is, also once the
// copy holds the target's name, and the record goes.
TEST(CopiesInProgress, AFileListedWithoutItsIdentityIsLeftAsItIs) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
  for (const bool copyInPlace : {false, true}) {
    SCOPED_TRACE(copyInPlace ? "the copy holds the name" : "the name is free");
    DeleteTree(kTarget);
    ASSERT_TRUE(WriteDeviceFile(kLeftover, kOld));
    CopiedFileState old;
    ASSERT_TRUE(GetCopiedFileState(kLeftover, &old));
    CopiedFileState copied = {};
    if (copyInPlace) {
      ASSERT_TRUE(WriteDeviceFile(kTarget, kCopy));
      ASSERT_TRUE(GetCopiedFileState(kTarget, &copied));
    }
    ASSERT_FALSE(old.identified);
    ASSERT_TRUE(ListCopy(kTarget, nullptr, kLeftover, old, copied));
    WCHAR text[600] = {};
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, kCopiesInProgressKey, kTarget, text, 600));
    EXPECT_EQ(std::u16string(text).find(u'-'), std::u16string::npos) << "written as an older version did";

    EXPECT_EQ(SettleInterruptedCopies(u"\\Card"), 0);
    EXPECT_EQ(ReadDeviceFile(kLeftover), kOld);
    EXPECT_EQ(ReadDeviceFile(kTarget), copyInPlace ? kCopy : "<missing>");
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, kCopiesInProgressKey, kTarget, nullptr, 0)) << "still listed";
  }
}

// The card in, the list of copies empty, neither the target nor the
// leftover's name taken.
void StartWithNothingListed() {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
  DeleteTree(kTarget);
  DeleteTree(kLeftover);
}

// A partial listed with its identity goes only while it is that very file:
// a hidden file that took its name meanwhile, however alike, stays.
TEST(CopiesInProgress, APartialListedWithItsIdentityGoesOnlyWhileItIsThatFile) {
  ASSERT_NO_FATAL_FAILURE(StartWithNothingListed());
  CopiedFileState copied = {};
  copied.size = kCopy.size();
  for (const bool sameFile : {false, true}) {
    SCOPED_TRACE(sameFile ? "the partial itself" : "a file that took its name");
    ASSERT_TRUE(WriteDeviceFile(kLeftover, kCopy.substr(0, 1000)));
    ASSERT_TRUE(SetFileAttributesW(kLeftover, FILE_ATTRIBUTE_HIDDEN));
    FileIdentity made;
    ASSERT_TRUE(ReadFileIdentity(kLeftover, &made));
    if (!sameFile) {
      ASSERT_TRUE(SetFileAttributesW(kLeftover, FILE_ATTRIBUTE_NORMAL));
      ASSERT_TRUE(DeleteFileW(kLeftover));
      ASSERT_TRUE(WriteDeviceFile(u"\\Card\\other", Contents("user").substr(0, 500)));
      ASSERT_TRUE(MoveFileW(u"\\Card\\other", kLeftover));
      ASSERT_TRUE(SetFileAttributesW(kLeftover, FILE_ATTRIBUTE_HIDDEN));
    }
    ASSERT_TRUE(ListCopy(kTarget, kLeftover, nullptr, CopiedFileState(), copied, &made));
    SettleInterruptedCopies(u"\\Card");
    EXPECT_EQ(GetFileAttributesW(kLeftover) != INVALID_FILE_ATTRIBUTES, !sameFile);
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, kCopiesInProgressKey, kTarget, nullptr, 0)) << "still listed";
    SetFileAttributesW(kLeftover, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(kLeftover);
  }
}

}  // namespace

namespace {

bool Listed(const WCHAR* target) {
  return ReadRegString(HKEY_LOCAL_MACHINE, kCopiesInProgressKey, target, nullptr, 0);
}

// A finished copy's value goes with the list's next write, or when the
// operation takes the finished ones off; settled meanwhile, it touches
// nothing: the partial it names is gone.
TEST(CopiesInProgress, AFinishedCopyLeavesTheListWithTheNextWriteAndTouchesNothingMeanwhile) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
  DeleteTree(kTarget);
  const WCHAR* second = u"\\Card\\b.wav";
  CopiedFileState copied = {};
  copied.size = kCopy.size();
  FileIdentity made = {};
  ASSERT_TRUE(ListCopy(kTarget, kLeftover, nullptr, CopiedFileState(), copied, &made));
  ASSERT_TRUE(WriteDeviceFile(kTarget, kCopy, FILE_ATTRIBUTE_READONLY));
  UnlistCopyLater(kTarget, TRUE);
  EXPECT_TRUE(Listed(kTarget)) << "waits for the next write";

  ASSERT_TRUE(ListCopy(second, u"\\Card\\b.wav.$3A", nullptr, CopiedFileState(), copied, &made));
  EXPECT_FALSE(Listed(kTarget));
  EXPECT_TRUE(Listed(second));

  UnlistCopyLater(second, TRUE);
  EXPECT_EQ(SettleInterruptedCopies(u"\\Card"), 0);
  EXPECT_FALSE(Listed(second));
  EXPECT_TRUE(UnlistFinishedCopies()) << "a value settled meanwhile is passed over";
  EXPECT_EQ(ReadDeviceFile(kTarget), kCopy);
  EXPECT_EQ(GetFileAttributesW(kTarget), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

// A whole copy whose entry outlived it (left for a later write, then a
// crash) gets its listed attributes only while it is still hidden as it was
// written; attributes the user set since stay.
TEST(CopiesInProgress, AWholeCopyGetsItsAttributesOnlyWhileStillHiddenAsWritten) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  for (DWORD now : {static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)}) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
    DeleteTree(kTarget);
    ASSERT_TRUE(WriteDeviceFile(kTarget, kCopy, FILE_ATTRIBUTE_NORMAL));
    CopiedFileState copied = {};
    ASSERT_TRUE(GetIdentifiedFileState(kTarget, &copied));
    ASSERT_TRUE(ListCopy(kTarget, kLeftover, nullptr, CopiedFileState(), copied));
    ASSERT_TRUE(SetFileAttributesW(kTarget, now));
    EXPECT_EQ(SettleInterruptedCopies(u"\\Card"), 0);
    EXPECT_FALSE(Listed(kTarget));
    const DWORD expected = now == FILE_ATTRIBUTE_HIDDEN ? copied.attributes : now;
    EXPECT_EQ(GetFileAttributesW(kTarget), expected) << now;
    SetFileAttributesW(kTarget, FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace

namespace {

// A finished copy whose partial was listed without its identity leaves the
// list at once: its entry, left for a later write, would have a settling
// after a crash take a hidden file of the user's under the partial's name
// for a cut copy.
TEST(CopiesInProgress, AFinishedCopyWhosePartialHadNoIdentityLeavesTheListAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWithNothingListed());
  CopiedFileState copied = {};
  copied.size = kCopy.size();
  ASSERT_TRUE(ListCopy(kTarget, kLeftover, nullptr, CopiedFileState(), copied));
  ASSERT_TRUE(WriteDeviceFile(kTarget, kCopy));
  UnlistCopyLater(kTarget, FALSE);
  EXPECT_FALSE(Listed(kTarget));
  const std::string user = Contents("user").substr(0, 500);
  ASSERT_TRUE(WriteDeviceFile(kLeftover, user));
  ASSERT_TRUE(SetFileAttributesW(kLeftover, FILE_ATTRIBUTE_HIDDEN));
  SettleInterruptedCopies(u"\\Card");
  EXPECT_EQ(ReadDeviceFile(kLeftover), user);
  EXPECT_EQ(ReadDeviceFile(kTarget), kCopy);
  UnlistFinishedCopies();
  SetFileAttributesW(kLeftover, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(kLeftover);
}

}  // namespace

namespace {

DWORD DenyCallAt(unsigned long ordinal, const char*, void* context) {
  return ordinal == *static_cast<unsigned long*>(context) ? ERROR_ACCESS_DENIED : 0;
}

// A file call that fails while an old file set aside is settled takes
// nothing and forgets nothing: the next settling gives it its name back.
TEST(CopiesInProgress, AFailedCallWhileSettlingLeavesTheOldFileForTheNextSettling) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  for (unsigned long failAt = 1;; ++failAt) {
    SCOPED_TRACE(failAt);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
    DeleteTree(kTarget);
    DeleteTree(kLeftover);
    ASSERT_TRUE(WriteDeviceFile(kLeftover, kOld, FILE_ATTRIBUTE_HIDDEN));
    CopiedFileState old;
    ASSERT_TRUE(GetIdentifiedFileState(kLeftover, &old));
    old.attributes = FILE_ATTRIBUTE_NORMAL;
    ASSERT_TRUE(ListCopy(kTarget, nullptr, kLeftover, old, CopiedFileState()));
    device::SetFileCallHook(DenyCallAt, &failAt);
    SettleInterruptedCopies(u"\\Card");
    const unsigned long calls = device::FileCallCount();
    device::SetFileCallHook(nullptr, nullptr);
    SettleInterruptedCopies(u"\\Card");
    EXPECT_EQ(ReadDeviceFile(kTarget), kOld);
    EXPECT_FALSE(Listed(kTarget));
    if (calls < failAt)
      break;
    ASSERT_LT(failAt, 500u) << "the settling does not end";
  }
}

// Ends the process just before the file call of the given ordinal, as a
// kill at that moment would.
constexpr int kKilledExit = 7;

DWORD KillAtCall(unsigned long ordinal, const char*, void* context) {
  if (ordinal == *static_cast<unsigned long*>(context))
    _exit(kKilledExit);
  return 0;
}

// A copy over an older file, killed at any of its file calls: once what it
// left is settled, the target's name holds the old file or the whole copy,
// nothing else is left beside it and nothing stays listed.
TEST(CopiesInProgress, ACopyOverAFileKilledAtAnyCallLeavesOneWholeFileOnceSettled) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  const WCHAR source[] = u"\\Card\\source.wav";
  ASSERT_TRUE(WriteDeviceFile(source, kCopy));
  int exitCode = kKilledExit;
  for (unsigned long killAt = 1; exitCode == kKilledExit && !HasFailure(); ++killAt) {
    SCOPED_TRACE("killed before file call " + std::to_string(killAt));
    ASSERT_LT(killAt, 100u) << "the copy does not end";
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
    ASSERT_TRUE(WriteDeviceFile(kTarget, kOld));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OwnerWindow owner;
      CommandState state;
      state.owner = owner.Handle();
      state.flags = kCmdFlagNoConfirm | kCmdFlagNoProgress;
      state.copyBuffer = new BYTE[kCopyBufferBytes];
      state.copyBufferSize = kCopyBufferBytes;
      FileOp op(state);
      device::SetFileCallHook(KillAtCall, &killAt);
      const int copied = op.CopyOne(source, kTarget);
      device::SetFileCallHook(nullptr, nullptr);
      _exit(copied == 1 && UnlistFinishedCopies() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    exitCode = WEXITSTATUS(status);
    SettleInterruptedCopies(nullptr);
    std::map<std::u16string, std::string> files;
    Census(u"\\Card", &files);
    std::string held;  // what each name holds
    for (const auto& [path, bytes] : files) {
      held += std::string(path.begin(), path.end()) + ": ";
      held += bytes == kOld ? "old; " : bytes == kCopy ? "copy; " : std::to_string(bytes.size()) + " bytes; ";
    }
    EXPECT_TRUE(held == "\\Card\\a.wav: old; \\Card\\source.wav: copy; " ||
                held == "\\Card\\a.wav: copy; \\Card\\source.wav: copy; ")
        << held;
    EXPECT_FALSE(Listed(kTarget));
  }
  EXPECT_EQ(exitCode, 0) << "a copy that ran to its end";
  EXPECT_EQ(ReadDeviceFile(kTarget), kCopy);
  EXPECT_EQ(ReadDeviceFile(source), kCopy);
  DeleteFileW(source);
}

}  // namespace
