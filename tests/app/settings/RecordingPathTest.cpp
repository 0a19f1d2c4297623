// Naming recordings: patterns, unique names, date folders made and removed,
// requests that name their file, free space and the file-name check.

#include "app/settings/RecordingPath.h"

#include <gtest/gtest.h>

#include "audio/recorder/RecordingsInProgress.h"
#include "filemanager/items/ShellItem.h"
#include "foundation/ErrorStack.h"
#include "foundation/RegKey.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "support/DeviceTime.h"
#include "support/TestDevice.h"

#include <sys/wait.h>
#include <unistd.h>
#include <vocel/cards.h>
#include <vocel/device.h>
#include <vocel/filefaults.h>

#include <cstdio>
#include <cstring>
#include <string>

using testing_support::DeviceNames;

namespace {

// An existing file is replaced, which some tests use to turn a claim into a finished recording.
// The length comes from strlen, so content ends at the first zero byte, "" makes an empty file and
// the default makes one of 4 bytes. Call it under ASSERT_TRUE, as a failure is only returned.
bool MakeFile(const char16_t* path, DWORD attributes = FILE_ATTRIBUTE_NORMAL, const char* bytes = "data") {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr);
  CloseHandle(file);
  return ok;
}

// Filled with 'x' so that no zero byte ends the text early: the file is exactly the given number
// of bytes long.
bool WriteCardFile(const char16_t* path, size_t bytes) {
  std::string data(bytes, 'x');
  return MakeFile(path, FILE_ATTRIBUTE_NORMAL, data.c_str());
}

// True for folders as well as files; the tests use it for both.
bool Exists(const char16_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// A request for a new file: no given file and a last field of 0. Extension and caller stand in a
// different order in the struct than in the parameters. The request holds the pointers only, so
// texts built in a test must outlive it.
RecordingPathRequest NewRecording(const WCHAR* folder, const WCHAR* name = u"Recording", const WCHAR* date = nullptr,
                                  const WCHAR* caller = nullptr, const WCHAR* extension = u"mp3") {
  return RecordingPathRequest{nullptr, folder, name, date, extension, caller, 0};
}

// The device clock stands at 5 March 2024, 09:07.
class RecordingPathTest : public testing::Test {
 protected:
  void SetUp() override {
    // The error stack is shared by the whole process, so a code left by an earlier test would be
    // taken for one of this test.
    TheErrorStack->Clear();
    ASSERT_TRUE(testing_support::StopDeviceClockAt(testing_support::MakeTime(2024, 3, 5, 9, 7)));
  }
  RecordingPath m_path;
};

TEST_F(RecordingPathTest, TakenNamesGetTheFirstFreeNumber) {
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Recording.mp3"));
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents")));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\Recording001.mp3");
  EXPECT_EQ(std::u16string(m_path.GetFileName()), u"Recording001.mp3");
  // Number 001 is the claim just made. MakeFile gives it content, so it is no longer an unused
  // claim and stays taken when m_path prepares again.
  for (int n = 1; n <= 999; ++n) {
    WCHAR name[MAX_PATH];
    wsprintfW(name, u"\\My Documents\\Recording%03d.mp3", n);
    ASSERT_TRUE(MakeFile(name));
  }
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents")));
  // Three digits are the least and not the limit: after 999 the number simply grows.
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\Recording1000.mp3");
}

TEST_F(RecordingPathTest, NameIsClaimedSoTwoRecordingsNeverShareIt) {
  RecordingPath other;
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents")));
  // The second naming must see the first one's name as taken although nothing has been recorded
  // yet. The claimed file on the storage is what tells it.
  ASSERT_TRUE(other.Prepare(NewRecording(u"\\My Documents")));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\Recording.mp3");
  EXPECT_EQ(std::u16string(other.GetPath()), u"\\My Documents\\Recording001.mp3");
  EXPECT_EQ(GetFileAttributesW(m_path.GetPath()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN)) << "an empty hidden claim";
  m_path.Reset();
  EXPECT_FALSE(Exists(u"\\My Documents\\Recording.mp3")) << "an unused claim is removed";
  // Replaces the second claim with a file that has content and is not hidden, as a finished
  // recording would be.
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Recording001.mp3", FILE_ATTRIBUTE_NORMAL, "audio"));
  other.Reset();
  EXPECT_TRUE(Exists(u"\\My Documents\\Recording001.mp3")) << "a recording that was made stays";
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Recording.mp3", nullptr));
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents")));
  // Recording.mp3 is now a folder and Recording001.mp3 the recording that stayed, so 002 is the
  // first free number.
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\Recording002.mp3") << "a folder takes a name too";
}

// The claim's name taken meanwhile by another empty hidden file (a user's,
// moved there): that file is no claim of ours and stays.
TEST_F(RecordingPathTest, AClaimReplacedByAnotherFileIsNotRemoved) {
  // Hidden and empty, so it matches a claim in name, size and attributes once moved. Reset must
  // recognise its claim by more than these or it would delete the user's file.
  ASSERT_TRUE(MakeFile(u"\\My Documents\\other.mp3", FILE_ATTRIBUTE_HIDDEN, ""));
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents")));
  ASSERT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\Recording.mp3");
  ASSERT_TRUE(DeleteFileW(m_path.GetPath()));
  ASSERT_TRUE(MoveFileW(u"\\My Documents\\other.mp3", m_path.GetPath()));
  m_path.Reset();
  EXPECT_TRUE(Exists(u"\\My Documents\\Recording.mp3"));
}

// The paths listed as recordings in progress, each followed by ';'.
std::u16string ListedRecordings() {
  std::u16string paths;
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  // A key that does not exist counts as an empty list, so tests can compare with u"" in both
  // cases.
  if (!key.Open(nullptr, FALSE))
    return paths;
  WCHAR name[MAX_PATH];
  // RegEnumValueW replaces this with the length of the name it found. It is set back to MAX_PATH
  // on each step, or a longer name after a short one would not fit. The paths are the names of the
  // values, not their data.
  DWORD chars = MAX_PATH;
  for (DWORD index = 0; RegEnumValueW(key.Handle(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) ==
                        ERROR_SUCCESS;
       ++index, chars = MAX_PATH)
    paths += std::u16string(name) + u";";
  return paths;
}

// Ends the process just before the file call of the given ordinal, as a
// kill at that moment would.
constexpr int kKilledExit = 2;

// The context points at the ordinal to stop at. _exit runs no destructors, so nothing is tidied
// up, as with a real kill. Returning 0 lets the other calls go ahead.
DWORD KillAtCall(unsigned long ordinal, const char*, void* context) {
  if (ordinal == *static_cast<unsigned long*>(context))
    _exit(kKilledExit);
  return 0;
}

// A start killed at any moment of its naming leaves nothing that the next
// start's recovery does not clear: no claim the list does not name, and
// no listing of a claim that never got its name.
TEST_F(RecordingPathTest, ClaimKilledAtAnyMomentLeavesNothingAfterRecovery) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
  // Starts as killed so that the loop is entered. Each round lets the child get one file call
  // further, until a child finishes its naming and exits with another code; 100 only bounds a
  // naming that never ends.
  int exitCode = kKilledExit;
  for (unsigned long killAt = 1; exitCode == kKilledExit && killAt < 100 && !HasFailure(); ++killAt) {
    SCOPED_TRACE("killed before file call " + std::to_string(killAt));
    // The child gets a copy of the process, and the hook is set in that copy alone. The parent can
    // therefore run the recovery undisturbed on the storage the child left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      device::SetFileCallHook(KillAtCall, &killAt);
      RecordingPath naming;
      _exit(naming.Prepare(NewRecording(u"\\Rec")) ? 0 : 1);  // exits with its claim, unused
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed on a signal fails here and is not taken for a killed one.
    ASSERT_TRUE(WIFEXITED(status));
    exitCode = WEXITSTATUS(status);
    // The parent plays the next start. This also clears the claim of the last child, which
    // finished its naming but never recorded.
    SettleListedRecordings(nullptr, nullptr);
    EXPECT_EQ(DeviceNames(u"\\Rec\\*"), u"");
    EXPECT_EQ(ListedRecordings(), u"");
  }
  // 1 would mean that Prepare failed, and 2 that the naming was still being killed when the loop
  // reached its bound.
  EXPECT_EQ(exitCode, 0) << "a naming that ran to its end";
}

// What happens at the naming of a claim: a file that took the name
// meanwhile stays and the next number is claimed; storage that cannot
// hold a file without a name gets its claim under the name at once.
struct NamingEvent {
  const char* name;
  const char* call;  // the file call it happens at
  bool takeName;     // a user's file takes the name just before the call
  DWORD error;       // else the call fails with this
  // The file name that must be claimed inside \Rec in the end.
  const char16_t* claimed;
};

class ClaimNamingCases : public testing::TestWithParam<NamingEvent> {
 protected:
  // Lets the event happen once, at the first call with the given name. The calls after it go
  // through, so a second attempt with the next number can succeed.
  static DWORD AtCall(unsigned long, const char* call, void* context) {
    const NamingEvent& event = *static_cast<const NamingEvent*>(context);
    if (std::strcmp(call, event.call) != 0 || s_happened)
      return 0;
    s_happened = true;
    if (!event.takeName)
      return event.error;
    // The call itself is let through and meets the taken name on its own. Should the user's file
    // not be made, an error is returned so that the case does not pass for the wrong reason.
    return MakeFile(u"\\Rec\\Recording.mp3", FILE_ATTRIBUTE_HIDDEN, "") ? 0 : ERROR_GEN_FAILURE;
  }
  static bool s_happened;
};

bool ClaimNamingCases::s_happened = false;

TEST_P(ClaimNamingCases, ClaimedNameIsTheOneListed) {
  const NamingEvent& event = GetParam();
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
  // The flag is static because the hook is a plain function, so it outlasts a case and must be
  // cleared before the next.
  s_happened = false;
  device::SetFileCallHook(AtCall, const_cast<NamingEvent*>(&event));
  RecordingPath naming;
  BOOL claimed = FALSE;
  WCHAR path[MAX_PATH] = {};
  const BOOL made = naming.MakeUniqueName(u"\\Rec", u"Recording", u"mp3", path, &claimed);
  // Removed before the checks, which use the storage themselves and may leave the test early.
  device::SetFileCallHook(nullptr, nullptr);
  // If the naming never made the expected call, the case would have tested nothing.
  ASSERT_TRUE(s_happened);
  ASSERT_TRUE(made);
  EXPECT_TRUE(claimed);
  const std::u16string expected = std::u16string(u"\\Rec\\") + event.claimed;
  EXPECT_EQ(std::u16string(path), expected);
  EXPECT_EQ(GetFileAttributesW(path), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // The whole list is compared: when Recording.mp3 was taken and 001 claimed instead, the first
  // name must not still be listed.
  EXPECT_EQ(ListedRecordings(), expected + u";") << "only the claim the name holds";
  // The recovery removes the unused claim. In the first case the user's empty hidden file looks
  // just like it and must be left.
  SettleListedRecordings(nullptr, nullptr);
  EXPECT_EQ(DeviceNames(u"\\Rec\\*"), event.takeName ? u"Recording.mp3;" : u"") << "the user's file stays";
}

INSTANTIATE_TEST_SUITE_P(
    RecordingPath, ClaimNamingCases,
    testing::Values(NamingEvent{"NameTaken", "NameUnnamedFile", true, 0, u"Recording001.mp3"},
                    NamingEvent{"NoUnnamedFiles", "CreateUnnamedFileW", false, ERROR_NOT_SUPPORTED, u"Recording.mp3"}),
    [](const testing::TestParamInfo<NamingEvent>& info) { return std::string(info.param.name); });

TEST_F(RecordingPathTest, RootFolderHasNoDoubleBackslash) {
  // The folder already ends in a backslash, so joining it with the name must not add another.
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\", u"Recording", nullptr, nullptr, u"wav")));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\Recording.wav");
}

TEST_F(RecordingPathTest, FolderMustBeADevicePathAndAMissingOneMeansDocuments) {
  EXPECT_FALSE(m_path.Prepare(NewRecording(u"Recordings")));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_CREATE_DIRECTORY));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"");
  TheErrorStack->Clear();
  // The name is null here. The stack was cleared just before, so the 0 below shows that this call
  // added no error.
  EXPECT_FALSE(m_path.Prepare(RecordingPathRequest{nullptr, u"\\x", nullptr, nullptr, u"mp3", nullptr, 0}));
  EXPECT_EQ(TheErrorStack->GetLastCode(), 0u) << "a request without its texts fails quietly";
  // An absolute folder that does not exist is replaced by \My Documents, unlike the relative one
  // above, which is refused with an error.
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\Gone\\Away")));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\Recording.mp3");
  EXPECT_FALSE(Exists(u"\\Gone")) << "the given folder itself is never made";
}

TEST_F(RecordingPathTest, DateFolderIsMadeAndRemovedWhenTheRecordingIsDiscarded) {
  // The clock set in SetUp gives the folder 2024-03-05, below the folder asked for.
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents", u"Recording", u"%Y-%M-%D")));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\2024-03-05\\Recording.mp3");
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\2024-03-05"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  m_path.Reset();
  EXPECT_FALSE(Exists(u"\\My Documents\\2024-03-05"));
  EXPECT_TRUE(Exists(u"\\My Documents")) << "folders that were there stay";

  // The date pattern knows no hour letter, so %h becomes nothing and the blank before it stays. In
  // the next request %F leaves the whole pattern empty, and the file goes straight into the given
  // folder.
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents", u"Recording", u"%Y %h")));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\2024 \\Recording.mp3") << "the hour is empty there";
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents", u"Recording", u"%F")));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\Recording.mp3") << "an empty folder name makes none";
}

// Both folders of \Rec\2024-03-05 new: both go; \Rec there before: it stays.
TEST_F(RecordingPathTest, DiscardedRecordingRemovesOnlyTheFoldersItMade) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\Rec", u"Recording", u"%Y-%M-%D")));
  m_path.Reset();
  EXPECT_FALSE(Exists(u"\\Rec\\2024-03-05"));
  EXPECT_TRUE(Exists(u"\\Rec"));
}

TEST_F(RecordingPathTest, CreatedFoldersGoDeepestFirstAndOnlyWhenEmpty) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
  // The last part of the path is taken as a file name: A and B are made, x.wav is not.
  m_path.CreateFolders(u"\\Rec\\A\\B\\x.wav");
  EXPECT_TRUE(Exists(u"\\Rec\\A\\B"));
  m_path.RemoveCreatedFolders();
  EXPECT_FALSE(Exists(u"\\Rec\\A"));
  EXPECT_TRUE(Exists(u"\\Rec")) << "it was there before";

  m_path.CreateFolders(u"\\Rec\\A\\B\\x.wav");
  ASSERT_TRUE(MakeFile(u"\\Rec\\A\\B\\other.wav"));
  // B holds a file and cannot be removed, so A above it has to stay too.
  m_path.RemoveCreatedFolders();
  EXPECT_TRUE(Exists(u"\\Rec\\A\\B\\other.wav")) << "nothing removed above a folder in use";
  m_path.RemoveCreatedFolders();
  EXPECT_TRUE(Exists(u"\\Rec\\A\\B")) << "the record is cleared";
}

TEST_F(RecordingPathTest, RecordingThatEndedWithAudioKeepsItsFolders) {
  ASSERT_TRUE(m_path.Prepare(NewRecording(u"\\My Documents", u"Recording", u"Day %D")));
  // A copy, as the pointer from GetPath may show other text once SetPath has run.
  std::u16string path = m_path.GetPath();
  // The claim gets content under its own name, so from here on it is a recording and both the file
  // and its folder "Day 05" must survive Reset.
  ASSERT_TRUE(MakeFile(path.c_str(), FILE_ATTRIBUTE_NORMAL, "audio"));
  // The path is passed back from the object's own GetPath, so SetPath has to work when its source
  // is the text it already holds.
  ASSERT_TRUE(m_path.SetPath(m_path.GetPath()));
  EXPECT_EQ(std::u16string(m_path.GetPath()), path);
  EXPECT_TRUE(Exists(path.c_str()));
  m_path.Reset();
  EXPECT_TRUE(Exists(path.c_str()));
  EXPECT_FALSE(m_path.SetPath(nullptr));
  // With the backslash this makes 261 characters, more than MAX_PATH, which is 260 including the
  // terminator. The path must be refused whole.
  std::u16string tooLong(260, u'a');
  EXPECT_FALSE(m_path.SetPath((u"\\" + tooLong).c_str())) << "never cut";
}

struct ExpandCase {
  const char* name;
  const char16_t* namePattern;
  const char16_t* datePattern;
  const char16_t* caller;
  const char16_t* expectedName;
  const char16_t* expectedDate;
};

class ExpandNamesCases : public testing::TestWithParam<ExpandCase> {};

// 5 March 2024, 09:07.
TEST_P(ExpandNamesCases, ReplaceTheLettersAtTheDevicesTime) {
  // These cases do not use the RecordingPathTest fixture, so they stop the clock themselves.
  ASSERT_TRUE(testing_support::StopDeviceClockAt(testing_support::MakeTime(2024, 3, 5, 9, 7)));
  WCHAR name[MAX_PATH];
  WCHAR date[MAX_PATH];
  // ExpandNames writes its result over the pattern, so each pattern is copied into a buffer of
  // full path length first.
  wcscpy(name, GetParam().namePattern);
  wcscpy(date, GetParam().datePattern);
  RecordingPath path;
  ASSERT_TRUE(path.ExpandNames(name, date, GetParam().caller));
  EXPECT_EQ(std::u16string(name), GetParam().expectedName);
  EXPECT_EQ(std::u16string(date), GetParam().expectedDate);
}

// Forbidden characters become blanks only in the caller's text: "A/B" turns into "A B" while the
// bar of the pattern stays. In "%%Y" the first percent sign is followed by no known letter and is
// kept, then %Y gives 2024. "a;b;c;d" has more than three parts, so the last name is "c;d".
INSTANTIATE_TEST_SUITE_P(
    RecordingPath, ExpandNamesCases,
    testing::Values(ExpandCase{"Time", u"Rec %Y%M%D-%h%m", u"%Y-%M-%D", nullptr, u"Rec 20240305-0907", u"2024-03-05"},
                    ExpandCase{"DateKnowsOnlyTheDate", u"x", u"%Y %h%F", u"Anne", u"x", u"2024 "},
                    ExpandCase{"EmptyMiddle", u"%F%I%L", u"", u"Anne;;Smith", u"AnneSmith", u""},
                    ExpandCase{"ForbiddenBecomeBlanks", u"%F|%I", u"", u"A/B;C", u"A B|C", u""},
                    ExpandCase{"ControlCharactersDropped", u"%F %L", u"", u"An\tne;\x1B;Sm\r\nith", u"Anne Smith", u""},
                    ExpandCase{"LastTakesTheRest", u"%L", u"", u"a;b;c;d", u"c;d", u""},
                    ExpandCase{"NoCaller", u"[%F%I%L]", u"", nullptr, u"[]", u""},
                    ExpandCase{"TrailingPercent", u"100%", u"", nullptr, u"100%", u""},
                    ExpandCase{"DoublePercent", u"%%Y", u"", nullptr, u"%2024", u""},
                    ExpandCase{"UnknownLetter", u"%x%", u"%M%", nullptr, u"%x%", u"03%"}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

TEST_F(RecordingPathTest, ExpansionThatDoesNotFitIsRefusedNotCut) {
  // 200 letters and the 100 of the caller make 300 characters, beyond MAX_PATH. The pattern alone
  // would fit, so only the expansion can cause the refusal.
  std::u16string pattern(200, u'n');
  pattern += u"%F";
  std::u16string caller(100, u'c');
  RecordingPathRequest request = NewRecording(u"\\My Documents", pattern.c_str(), nullptr, caller.c_str());
  EXPECT_FALSE(m_path.Prepare(request));
  EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_CREATE_FILE));
  WIN32_FIND_DATAW found;
  EXPECT_EQ(FindFirstFileW(u"\\My Documents\\n*", &found), INVALID_HANDLE_VALUE) << "nothing made";

  // The name fits, the path with it does not.
  std::u16string name(250, u'n');
  EXPECT_FALSE(m_path.Prepare(NewRecording(u"\\My Documents", name.c_str())));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"");
}

TEST_F(RecordingPathTest, GivenFileIsReplacedOnlyWhenItIsAPlainFile) {
  ASSERT_TRUE(MakeFile(u"\\My Documents\\old.wav"));
  // A request that gives its file needs no folder, name, date, extension or caller. The last
  // field, 1 here, asks for an existing file to be replaced.
  RecordingPathRequest replace{u"\\My Documents\\old.wav", nullptr, nullptr, nullptr, nullptr, nullptr, 1};
  ASSERT_TRUE(m_path.Prepare(replace));
  EXPECT_FALSE(Exists(u"\\My Documents\\old.wav"));
  EXPECT_EQ(std::u16string(m_path.GetPath()), u"\\My Documents\\old.wav");
  replace.file = u"\\My Documents\\New\\none.wav";
  ASSERT_TRUE(m_path.Prepare(replace)) << "nothing to delete is fine";
  EXPECT_TRUE(Exists(u"\\My Documents\\New")) << "its folder is made";

  // The attributes apply to the files only; the folder is made without them.
  struct {
    const char16_t* path;
    bool folder;
    DWORD attributes;
  } const refused[] = {
      {u"\\My Documents\\Box", true, 0},
      {u"\\My Documents\\locked.wav", false, FILE_ATTRIBUTE_READONLY},
      {u"\\My Documents\\system.wav", false, FILE_ATTRIBUTE_SYSTEM},
  };
  for (const auto& each : refused) {
    ASSERT_TRUE(each.folder ? CreateDirectoryW(each.path, nullptr) : MakeFile(each.path, each.attributes));
    // Each row must raise the error itself, so what the row before left is cleared.
    TheErrorStack->Clear();
    replace.file = each.path;
    EXPECT_FALSE(m_path.Prepare(replace));
    EXPECT_EQ(TheErrorStack->GetLastCode(), static_cast<DWORD>(IDS_ERR_CREATE_FILE));
    EXPECT_TRUE(Exists(each.path)) << "kept, and nothing recorded beside it";
  }
  replace.file = u"relative.wav";
  EXPECT_FALSE(m_path.Prepare(replace));
}

TEST_F(RecordingPathTest, ItemOfThePath) {
  ASSERT_TRUE(MakeFile(u"\\My Documents\\a.wav"));
  ASSERT_TRUE(m_path.SetPath(u"\\My Documents\\a.wav"));
  ShellItem* item = m_path.GetItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(std::u16string(item->name), u"\\My Documents\\a.wav");
  // MakeFile wrote its default text "data", which is 4 bytes.
  EXPECT_EQ(item->fileSize, 4u);
  // FreeItem also sets the caller's pointer to null, and a second call with that null pointer must
  // do nothing.
  RecordingPath::FreeItem(item);
  EXPECT_EQ(item, nullptr);
  RecordingPath::FreeItem(item);
  WCHAR next[MAX_PATH];
  EXPECT_FALSE(m_path.SelectNextListedFile(next)) << "no file list yet";
}

TEST(RecordingFreeSpace, ComesFromTheCardOrTheMainStore) {
  std::string error;
  // 1610612736 bytes are 1.5 GB, which fits into the 32 bits of the result. The lookup below
  // writes the card's name in lower case, so names are matched whatever their case.
  ASSERT_TRUE(device::InsertCard(u"Half", 1610612736ull, &error)) << error;
  // 6 GB does not fit into 32 bits, so the figure for this card must be clamped and not wrapped
  // round to 2 GB.
  ASSERT_TRUE(device::InsertCard(u"Big", 6ull << 30, &error)) << error;
  BOOL isCard = FALSE;
  EXPECT_EQ(GetFreeSpace(u"\\half\\Rec\\a.mp3", &isCard), 1610612736u);
  EXPECT_TRUE(isCard);
  // A card lives on the host's disk and never offers more than the disk has left.
  ULARGE_INTEGER bigFree;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\Big", &bigFree, nullptr, nullptr));
  // The exact figure is expected only when the card has 5 GB or more, well above the 4 GB where
  // clamping starts. Below that the test checks only that there is some space.
  if (bigFree.QuadPart >= (5ull << 30))
    EXPECT_EQ(GetFreeSpace(u"\\Big\\a.mp3", nullptr), 0xFFFFFFFFu) << "4 GB or more is clamped";
  else
    EXPECT_GT(GetFreeSpace(u"\\Big\\a.mp3", nullptr), 0u) << "the host disk is nearly full";
  STORE_INFORMATION store;
  ASSERT_TRUE(GetStoreInformation(&store));
  EXPECT_EQ(GetFreeSpace(u"\\My Documents\\a.mp3", &isCard) > 0, store.dwFreeSize > 0);
  EXPECT_FALSE(isCard);
  // A path without a leading backslash names no place on the device, so the answer is 0 and not
  // the main store's figure.
  EXPECT_EQ(GetFreeSpace(u"a.mp3", &isCard), 0u) << "no backslash";
  ASSERT_TRUE(WriteCardFile(u"\\Half\\a.mp3", 1000));
  EXPECT_EQ(GetFreeSpace(u"\\Half\\a.mp3", nullptr), 1610612736u - 1000);
}

// The root is on the main store; a store that cannot be asked is no reason
// to refuse a recording or an export, so its figure is the largest one.
TEST(RecordingFreeSpace, RootIsTheMainStoreAndAnUnknownFigureIsTheLargest) {
  STORE_INFORMATION store;
  ASSERT_TRUE(GetStoreInformation(&store));
  struct {
    const char16_t* path;
    DWORD expected;
  } rows[] = {{u"\\", store.dwFreeSize}, {u"\\Recording.wav", store.dwFreeSize}, {u"", 0}, {u"Rec.wav", 0}};
  for (const auto& row : rows)
    EXPECT_EQ(GetFreeSpace(row.path, nullptr), row.expected) << testing::PrintToString(std::u16string(row.path));
  // Moving the storage's folder away makes the store impossible to ask. It is moved back before
  // the results are checked, so a failed check does not leave later tests without storage.
  const std::string root = device::FileSystemRoot();
  ASSERT_EQ(rename(root.c_str(), (root + ".away").c_str()), 0);
  // Starts as TRUE to show that the call really writes FALSE.
  BOOL isCard = TRUE;
  const DWORD unknown = GetFreeSpace(u"\\My Documents\\a.mp3", &isCard);
  ASSERT_EQ(rename((root + ".away").c_str(), root.c_str()), 0);
  EXPECT_EQ(unknown, 0xFFFFFFFFu);
  EXPECT_FALSE(isCard);
}

struct NameCheckCase {
  const char* name;
  const char16_t* text;
  BOOL allowBackslash;
  // Also tells which text is used: the flag that allows a backslash selects the message for paths,
  // the other case the one for file names.
  DWORD message;  // 0: accepted
};

class CheckFileNameCases : public testing::TestWithParam<NameCheckCase> {};

TEST_P(CheckFileNameCases, RefusesTheForbiddenCharacters) {
  // An accepted name must leave the stack at 0, which only means something if it was empty before.
  TheErrorStack->Clear();
  EXPECT_EQ(CheckFileName(GetParam().text, GetParam().allowBackslash), GetParam().message == 0);
  EXPECT_EQ(TheErrorStack->GetLastCode(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    RecordingPath, CheckFileNameCases,
    testing::Values(NameCheckCase{"Plain", u"Recording %Y", FALSE, 0},
                    NameCheckCase{"Backslash", u"a\\b", FALSE, IDS_ERR_FILE_NAME_CHARS},
                    NameCheckCase{"BackslashAllowed", u"\\My Documents\\a", TRUE, 0},
                    NameCheckCase{"Colon", u"a:b", TRUE, IDS_ERR_PATH_NAME_CHARS},
                    NameCheckCase{"Star", u"*", FALSE, IDS_ERR_FILE_NAME_CHARS},
                    NameCheckCase{"Quote", u"a\"b", FALSE, IDS_ERR_FILE_NAME_CHARS},
                    NameCheckCase{"Bar", u"a|b", TRUE, IDS_ERR_PATH_NAME_CHARS}),
    [](const testing::TestParamInfo<NameCheckCase>& info) { return std::string(info.param.name); });

// The two texts differ only in the backslash, which the second leaves out because paths may
// contain it.
TEST(RecordingPathMessages, ListTheForbiddenCharacters) {
  WCHAR text[256];
  EXPECT_EQ(std::u16string(LoadResString(IDS_ERR_FILE_NAME_CHARS, text, 256)),
            u"A file name cannot contain any of the following characters:\r\n\\/:*?\"<>|");
  EXPECT_EQ(std::u16string(LoadResString(IDS_ERR_PATH_NAME_CHARS, text, 256)),
            u"A file name cannot contain any of the following characters:\r\n/:*?\"<>|");
}

}  // namespace

// Fails the file call of the given ordinal and notes what the process went
// on to do with the storage after a failed read or open.
struct ReadFault {
  unsigned long failAt;
  std::string failed;    // the call made to fail, if one was reached
  std::string followed;  // writes, deletes and renames after it, each followed by ';'
};

// Only calls that read or open are made to fail. If the chosen ordinal is some other call it goes
// through, failed stays empty and the run is undisturbed. After a failure each changing call is
// noted but still carried out, so its effect shows in the storage too.
DWORD FailReadAt(unsigned long ordinal, const char* call, void* context) {
  ReadFault& fault = *static_cast<ReadFault*>(context);
  static const char* const kReads[] = {"CreateFileW", "ReadFile", "GetFileInformationByHandle"};
  static const char* const kChanges[] = {"WriteFile",  "SetEndOfFile", "DeleteFileW", "MoveFileW",
                                         "DeleteAndRenameFile", "SetFileAttributesW", "SetFileTime"};
  if (ordinal == fault.failAt) {
    for (const char* read : kReads)
      if (std::strcmp(call, read) == 0) {
        fault.failed = call;
        return ERROR_GEN_FAILURE;
      }
    return 0;
  }
  if (!fault.failed.empty())
    for (const char* change : kChanges)
      if (std::strcmp(call, change) == 0)
        fault.followed += std::string(call) + ";";
  return 0;
}

// The recovery of a listed claim whose read or open fails at any step
// leaves the claim as it is: nothing is written, deleted or renamed.
TEST_F(RecordingPathTest, RecoveryWhoseReadFailsChangesNothing) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
  int readsFailed = 0;
  // Every round fails one call later than the round before. The recovery at the end of the round
  // empties the folder and the list, so each starts alike and claims Recording.mp3 again.
  for (unsigned long failAt = 1; failAt < 40 && !HasFailure(); ++failAt) {
    SCOPED_TRACE("failed file call " + std::to_string(failAt));
    {
      // Going out of scope without Reset leaves the claim and its listing in place, as a process
      // that ended would. That is what the recovery has to deal with.
      RecordingPath naming;
      ASSERT_TRUE(naming.Prepare(NewRecording(u"\\Rec")));
      ASSERT_EQ(ListedRecordings(), u"\\Rec\\Recording.mp3;");
    }
    ReadFault fault{failAt, {}, {}};
    device::SetFileCallHook(FailReadAt, &fault);
    SettleListedRecordings(nullptr, nullptr);
    device::SetFileCallHook(nullptr, nullptr);
    EXPECT_EQ(fault.followed, "") << "after a failed " << fault.failed;
    // Where no read was hit, the recovery ran normally and has already removed the claim, so the
    // file is expected only after a failure.
    if (!fault.failed.empty()) {
      ++readsFailed;
      EXPECT_EQ(DeviceNames(u"\\Rec\\*"), u"Recording.mp3;") << "after a failed " << fault.failed;
    }
    // The hook is gone now: the listing must have survived the failed attempt for this second one
    // to clear the claim.
    SettleListedRecordings(nullptr, nullptr);
    ASSERT_EQ(DeviceNames(u"\\Rec\\*"), u"") << "settled once the storage answers";
    ASSERT_EQ(ListedRecordings(), u"");
  }
  // Without this the test would pass even if no call had ever been made to fail.
  EXPECT_GT(readsFailed, 0) << "the recovery reads before it changes anything";
}

// A naming whose read or open fails at any step writes, deletes and
// renames nothing after it, beside a user's file that holds the first name.
TEST_F(RecordingPathTest, NamingWhoseReadFailsChangesNothing) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
  // With the first name taken, the naming has to go on to the next one. The file looks like a
  // claim, so any wrong clean-up would hit it.
  ASSERT_TRUE(MakeFile(u"\\Rec\\Recording.mp3", FILE_ATTRIBUTE_HIDDEN, ""));
  for (unsigned long failAt = 1; failAt < 20 && !HasFailure(); ++failAt) {
    SCOPED_TRACE("failed file call " + std::to_string(failAt));
    ReadFault fault{failAt, {}, {}};
    RecordingPath naming;
    // Prepare may succeed or fail depending on the call that was hit, so its result is dropped;
    // only what follows the failure counts.
    device::SetFileCallHook(FailReadAt, &fault);
    (void)naming.Prepare(NewRecording(u"\\Rec"));
    device::SetFileCallHook(nullptr, nullptr);
    EXPECT_EQ(fault.followed, "") << "after a failed " << fault.failed;
    // With the hook removed, Reset and the recovery clear whatever the naming had claimed, so one
    // more file beside the user's would be a leftover.
    naming.Reset();
    SettleListedRecordings(nullptr, nullptr);
    EXPECT_EQ(DeviceNames(u"\\Rec\\*"), u"Recording.mp3;") << "the user's file stays, alone";
  }
}

// A listed claim whose name a look-alike took since (hidden like a claim,
// empty or with bytes of its own): the recovery drops the listing and
// leaves that file exactly as it is.
TEST_F(RecordingPathTest, RecoveryLeavesALookAlikeOfAListedClaim) {
  // Lengths are taken with strlen here and in MakeFile, which stops at the first zero byte. The
  // second text therefore makes a file of 5 bytes, "RIFF$".
  static const char* const kLookAlikes[] = {"", "RIFF\x24\x00\x00\x00WAVEfmt "};
  ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
  for (const char* bytes : kLookAlikes) {
    SCOPED_TRACE(std::to_string(strlen(bytes)) + " bytes");
    {
      RecordingPath naming;
      ASSERT_TRUE(naming.Prepare(NewRecording(u"\\Rec")));
    }
    // Deleting and making it anew leaves a different file under the listed name, hidden as the
    // claim was.
    ASSERT_TRUE(DeleteFileW(u"\\Rec\\Recording.mp3"));
    ASSERT_TRUE(MakeFile(u"\\Rec\\Recording.mp3", FILE_ATTRIBUTE_HIDDEN, bytes));
    EXPECT_EQ(SettleListedRecordings(nullptr, nullptr), 0);
    EXPECT_EQ(ListedRecordings(), u"");
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Attributes and size are checked as well as existence, since a recovery that repaired or
    // unhid the file would also be wrong.
    ASSERT_TRUE(GetFileAttributesExW(u"\\Rec\\Recording.mp3", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(data.nFileSizeLow, strlen(bytes));
    // Frees the name, so that the next round claims Recording.mp3 again and not Recording001.mp3.
    ASSERT_TRUE(DeleteFileW(u"\\Rec\\Recording.mp3"));
  }
}
