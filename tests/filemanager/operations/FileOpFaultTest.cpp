// Every file operation, failed at each of its file calls in turn or
// cancelled at each of its progress steps, loses no byte of any file; a
// card pulled at any of them leaves every file whole under its own name.

#include "filemanager/operations/FileOp.h"
#include "filemanager/operations/ActionFailed.h"
#include "filemanager/operations/CopiesInProgress.h"
#include "filemanager/recycle/RecycleOperations.h"
#include "filemanager/items/ShellItem.h"
#include "foundation/FileFinder.h"

#include "filemanager/operations/FileOpTestSupport.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fileop_test;

// Each operation runs on storage that holds files without a name (copies
// are written so) and on storage that cannot (copies are written under a
// temporary name of their own).
enum class Storage { Unnamed, Named };

// Base of the fixtures here: it pairs a case with a kind of storage and switches the device to
// that kind around the test. NameOf is found through the type of the case when the template is
// instantiated, so a new case type needs its own NameOf overload in this namespace.
template <typename Case>
class EveryStorage : public testing::TestWithParam<std::tuple<Case, Storage>> {
 public:
  static std::string Name(const testing::TestParamInfo<std::tuple<Case, Storage>>& info) {
    // Gives CopyToCard and CopyToCardNamed, for example, so the two storages do not produce the
    // same test name.
    return std::string(NameOf(std::get<0>(info.param))) + (std::get<1>(info.param) == Storage::Named ? "Named" : "");
  }

 protected:
  const Case& Param() const { return std::get<0>(this->GetParam()); }
  void SetUp() override { device::RefuseUnnamedFiles(std::get<1>(this->GetParam()) == Storage::Named); }
  void TearDown() override {
    // Both settings belong to the device and would outlast the test, so they are undone here,
    // where a failed assertion cannot skip them.
    device::SetFileCallHook(nullptr, nullptr);
    device::RefuseUnnamedFiles(false);
  }
};

// The files differ in content and size, because the checks recognise a file by its bytes wherever
// it ends up. The read-only file and the subfolder make the operations deal with attributes and
// nesting.
void MakeTree() {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\src", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\src\\sub", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\a.wav", Bytes(u"a", 70000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\b.txt", Bytes(u"b", 100), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\sub\\c.ogg", Bytes(u"c", 40000)));
}

// The card already holds a.wav and b.txt with other bytes, so a copy has to replace them. It has
// no sub folder, so c.ogg arrives there as a new file.
void MakeReplaceTarget() {
  MakeTree();
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\src", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\a.wav", Bytes(u"old a", 50000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\b.txt", Bytes(u"old b", 10), FILE_ATTRIBUTE_READONLY));
}

// Removes everything under the roots; the card stays in.
void EmptyRoots() {
  for (const auto& root : kRoots) {
    // The card's root is the card itself, so it is skipped here and its contents are deleted one
    // by one below.
    if (root != u"\\Card")
      DeleteTree(root.c_str());
  }
  FileFinder finder;
  for (BOOL found = finder.First(u"\\Card\\*"); found; found = finder.Next()) {
    std::u16string path = std::u16string(u"\\Card\\") + finder.findData.cFileName;
    DeleteTree(path.c_str());
  }
}

// Runs command on the items of paths: set-up, the operation per item, end.
int RunCommand(FileOp& op, UINT command, const std::u16string& destination, const std::vector<std::u16string>& paths,
               const std::function<int(const std::u16string&)>& perItem, HWND progress) {
  // The items are owned here; the command state just borrows the array, which is why its pointer
  // is cleared again before the vector goes.
  std::vector<ShellItem*> items;
  for (const auto& path : paths)
    items.push_back(MakeItemFromPath(path.c_str()));
  CommandState& state = op.State();
  state.items = items.data();
  state.count = static_cast<UINT>(items.size());
  state.StartCommand(command);
  WCHAR target[MAX_PATH];
  wcscpy(target, destination.c_str());
  int result = op.Prepare(command, target);
  // The caller's progress window stands in during the items alone. The operation's own is put back
  // before Finish, so that Finish deals with the window Prepare left and not with the caller's.
  HWND own = state.progressWindow;  // the operation's own window, when it made one
  if (progress)
    state.progressWindow = progress;
  // A zero from Prepare or from an item ends the loop, as does a cancel. Finish still runs in each
  // case.
  for (size_t i = 0; result && i < paths.size() && !state.cancelled; ++i)
    result = perItem(paths[i]);
  state.progressWindow = own;
  op.Finish();
  for (ShellItem* item : items)
    FreeShellItem(item);
  state.items = nullptr;
  state.count = 0;
  return result;
}

// One operation with the files it needs. setUp builds them before any fault is armed, and run
// performs the command. The replacements pair a file whose old bytes may go with the file that
// takes its name; any other content missing afterwards counts as lost.
struct Scenario {
  const char* name;
  void (*setUp)();
  int (*run)(FileOp& op, HWND progress);
  std::vector<Replacement> replacements;
};

int CopyToCard(FileOp& op, HWND progress) {
  // The command's destination is the folder \Card, while Walk is given the full target, with the
  // item's own name added.
  return RunCommand(op, kCmdCopy, u"\\Card", {u"\\Work\\src"},
                    [&](const std::u16string& path) { return op.Walk(path.c_str(), u"\\Card\\src", &FileOp::CopyOne); },
                    progress);
}

int MoveToCard(FileOp& op, HWND progress) {
  return RunCommand(op, kCmdMove, u"\\Card", {u"\\Work\\src"},
                    [&](const std::u16string& path) { return op.Walk(path.c_str(), u"\\Card\\src", &FileOp::MoveOne); },
                    progress);
}

int MoveOnDevice(FileOp& op, HWND progress) {
  // MakeTree makes nothing but \Work, so the run makes its own destination before the command is
  // prepared.
  CreateDirectoryW(u"\\Work2", nullptr);
  return RunCommand(op, kCmdMove, u"\\Work2", {u"\\Work\\src"},
                    [&](const std::u16string& path) { return op.Walk(path.c_str(), u"\\Work2\\src", &FileOp::MoveOne); },
                    progress);
}

int DeleteToBin(FileOp& op, HWND progress) {
  return RunCommand(op, kCmdDelete, u"", {u"\\Work\\src"},
                    [&](const std::u16string& path) { return op.DeleteItem(path.c_str(), FALSE); }, progress);
}

// The bin is filled by a real deletion, so the restore works on what the program itself writes
// there. The last check makes sure the files did leave their folder.
void MakeRecycled() {
  MakeTree();
  OwnerWindow owner;
  CommandState state;
  state.owner = owner.Handle();
  FileOp op(state);
  ASSERT_EQ(DeleteToBin(op, nullptr), 1);
  ASSERT_EQ(GetFileAttributesW(u"\\Work\\src\\a.wav"), INVALID_FILE_ATTRIBUTES);
}

int RestoreFromBin(FileOp& op, HWND progress) {
  // The bin is flat: c.ogg came from the sub folder but lies beside the other two, and restoring
  // has to find its way back.
  std::vector<std::u16string> recycled = {u"\\~Recycled\\a.wav", u"\\~Recycled\\c.ogg", u"\\~Recycled\\b.txt"};
  return RunCommand(op, kCmdRestore, u"", recycled,
                    [&](const std::u16string& path) { return RestoreRecycled(op, path.c_str()); }, progress);
}

int RenameToCard(FileOp& op, HWND progress) {
  // A full path as the new name takes the file to another storage. RenameOverFile passes a bare
  // name and stays in the folder, where b.txt is read-only and already taken.
  return RunCommand(op, kCmdRename, u"", {u"\\Work\\src\\a.wav"},
                    [&](const std::u16string& path) { return op.Rename(path.c_str(), u"\\Card\\a.wav"); }, progress);
}

int RenameOverFile(FileOp& op, HWND progress) {
  return RunCommand(op, kCmdRename, u"", {u"\\Work\\src\\a.wav"},
                    [&](const std::u16string& path) { return op.Rename(path.c_str(), u"b.txt"); }, progress);
}

// c.ogg is not listed, as the card holds no older file of that name.
const std::vector<Replacement> kCardReplacements = {{u"\\Card\\src\\a.wav", u"\\Work\\src\\a.wav"},
                                                   {u"\\Card\\src\\b.txt", u"\\Work\\src\\b.txt"}};

// An empty list of replacements means that all bytes present before must still be somewhere
// afterwards.
const Scenario kScenarios[] = {
    {"CopyToCard", MakeTree, CopyToCard, {}},
    {"ReplaceOnCard", MakeReplaceTarget, CopyToCard, kCardReplacements},
    {"MoveToCard", MakeTree, MoveToCard, {}},
    {"MoveReplacingOnCard", MakeReplaceTarget, MoveToCard, kCardReplacements},
    {"MoveOnDevice", MakeTree, MoveOnDevice, {}},
    {"DeleteToBin", MakeTree, DeleteToBin, {}},
    {"RestoreFromBin", MakeRecycled, RestoreFromBin, {}},
    {"RenameToCard", MakeTree, RenameToCard, {}},
    {"RenameOverFile", MakeTree, RenameOverFile, {{u"\\Work\\src\\b.txt", u"\\Work\\src\\a.wav"}}},
};

const char* NameOf(const Scenario& scenario) {
  return scenario.name;
}

// Runs one scenario again and again from a fresh start, with the fault one step later each time.
class FileOpFaults : public EveryStorage<Scenario> {
 protected:
  void SetUp() override {
    EveryStorage::SetUp();
    std::string error;
    ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  }

  void Reset() {
    // The hook goes first, or the previous round's fault could strike while the files are being
    // removed and rebuilt.
    device::SetFileCallHook(nullptr, nullptr);
    EmptyRoots();
    Param().setUp();
  }

  static DWORD FailAt(unsigned long ordinal, const char* call, void* context) {
    // The context points at the test's loop counter. A single call fails per round; those before
    // and after it go through, so the operation's own recovery can work.
    if (ordinal != *static_cast<unsigned long*>(context))
      return 0;
    // A write fails as on a full disk, any other call as if access were denied, so both kinds of
    // error handling are exercised.
    return strcmp(call, "WriteFile") == 0 ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
  }
};

TEST_P(FileOpFaults, AFailureAtAnyFileCallLosesNothing) {
  OwnerWindow owner;
  // A file the bin cannot take is deleted for good only when the user says so.
  owner.refuseDeleteForGood = true;
  // An operation of 40 calls, for instance, is failed at calls 1 to 40. In round 41 the count
  // stays below failAt, so the fault was not reached: that round checks an undisturbed run and
  // ends the loop.
  for (unsigned long failAt = 1;; ++failAt) {
    Reset();
    std::map<std::u16string, std::string> before = RootsCensus();
    // With no files to begin with, nothing could be lost and the test would pass without testing
    // anything.
    ASSERT_FALSE(before.empty());
    CommandState state;
    state.owner = owner.Handle();
    FileOp op(state);
    device::SetFileCallHook(FailAt, &failAt);
    // The result is ignored, since the operation may well fail; what counts is that no bytes are
    // gone.
    Param().run(op, nullptr);
    // Read before the hook is taken off and before the census makes file calls of its own.
    unsigned long calls = device::FileCallCount();
    device::SetFileCallHook(nullptr, nullptr);
    std::vector<std::u16string> lost = LostFromRoots(before, Param().replacements);
    // The message reads lost[0], which is fine because it is built when the check fails, and then
    // the list is not empty.
    ASSERT_TRUE(lost.empty()) << "failing call " << failAt << " lost " << lost.size() << " file(s), first "
                              << std::string(lost[0].begin(), lost[0].end());
    if (calls < failAt)
      break;
    ASSERT_LT(failAt, 5000u) << "the operation does not end";
  }
}

TEST_P(FileOpFaults, ACancelAtAnyProgressStepLosesNothing) {
  OwnerWindow owner;
  for (unsigned cancelAt = 1;; ++cancelAt) {
    Reset();
    std::map<std::u16string, std::string> before = RootsCensus();
    CommandState state;
    state.owner = owner.Handle();
    // Keeps the operation from making a progress window, as the fake one takes that place and
    // cancels at step cancelAt.
    state.flags = kCmdFlagNoProgress;
    FileOp op(state);
    FakeProgressWindow progress(cancelAt);
    Param().run(op, progress.Handle());
    std::vector<std::u16string> lost = LostFromRoots(before, Param().replacements);
    ASSERT_TRUE(lost.empty()) << "cancel at " << cancelAt << " lost " << lost.size() << " file(s)";
    // The operation ended before reaching step cancelAt, so later steps do not exist. The loss
    // check above has already covered this uncancelled run.
    if (!progress.cancelled)
      break;
    ASSERT_LT(cancelAt, 5000u);
  }
}

// Nine scenarios on two kinds of storage give 18 cases for each test of the fixture.
INSTANTIATE_TEST_SUITE_P(Operations, FileOpFaults,
                         testing::Combine(testing::ValuesIn(kScenarios), testing::Values(Storage::Unnamed, Storage::Named)),
                         FileOpFaults::Name);

// --- a card pulled in the middle -------------------------------------------------

void MakeTreeOnCard() {
  // Here the source is on the card, so a pull takes away the files being read and not the copies
  // being written.
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\src", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\src\\sub", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\a.wav", Bytes(u"a", 70000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\b.txt", Bytes(u"b", 100), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\sub\\c.ogg", Bytes(u"c", 90000)));
}

int MoveFromCard(FileOp& op, HWND progress) {
  CreateDirectoryW(u"\\Work2", nullptr);
  return RunCommand(op, kCmdMove, u"\\Work2", {u"\\Card\\src"},
                    [&](const std::u16string& path) { return op.Walk(path.c_str(), u"\\Work2\\src", &FileOp::MoveOne); },
                    progress);
}

// A scenario with what is needed to tell whether it was completed. The two folders must match the
// paths its run function uses, because NotDone maps one onto the other.
struct PullScenario {
  Scenario scenario;
  const char16_t* from;  // the folder the operation copies or moves ...
  const char16_t* to;    // ... into this one
  bool moves;
};

const PullScenario kPullScenarios[] = {
    {{"CopyToCard", MakeTree, CopyToCard, {}}, u"\\Work\\src", u"\\Card\\src", false},
    {{"ReplaceOnCard", MakeReplaceTarget, CopyToCard, kCardReplacements}, u"\\Work\\src", u"\\Card\\src", false},
    {{"MoveToCard", MakeTree, MoveToCard, {}}, u"\\Work\\src", u"\\Card\\src", true},
    {{"MoveReplacingOnCard", MakeReplaceTarget, MoveToCard, kCardReplacements},
     u"\\Work\\src",
     u"\\Card\\src",
     true},
    {{"MoveFromCard", MakeTreeOnCard, MoveFromCard, {}}, u"\\Card\\src", u"\\Work2\\src", true},
};

// The files whose bytes no file held before: a copy cut off under some name.
std::vector<std::u16string> NewContents(const std::map<std::u16string, std::string>& before,
                                        const std::map<std::u16string, std::string>& now) {
  // Files are compared by bytes and not by name, so a moved or renamed file is not new. A copy of
  // the 70000-byte a.wav that stops short matches no earlier content and is reported.
  std::set<std::string> known;
  for (const auto& file : before)
    known.insert(file.second);
  std::vector<std::u16string> made;
  for (const auto& file : now) {
    if (!known.count(file.second))
      made.push_back(file.first);
  }
  return made;
}

std::vector<std::u16string> TemporaryNames(const std::map<std::u16string, std::string>& now) {
  std::vector<std::u16string> names;
  for (const auto& file : now) {
    // Temporary names carry a ".$", as in a.wav.$3A; none of the test's own files has one.
    if (file.first.find(u".$") != std::u16string::npos)
      names.push_back(file.first);
  }
  return names;
}

// The files of before under from that did not arrive whole under to, or
// that a move left under from.
std::vector<std::u16string> NotDone(const PullScenario& pull, const std::map<std::u16string, std::string>& before,
                                    const std::map<std::u16string, std::string>& now) {
  const std::u16string from = pull.from;
  std::vector<std::u16string> left;
  for (const auto& file : before) {
    // The added backslash keeps a neighbour such as \Work\src2 from counting as part of \Work\src.
    if (file.first.compare(0, from.size() + 1, from + u"\\") != 0)
      continue;
    // For \Work\src\sub\c.ogg the first 9 characters are cut, leaving \sub\c.ogg, which is looked
    // up as \Card\src\sub\c.ogg.
    const auto arrived = now.find(pull.to + file.first.substr(from.size()));
    // Missing, different in content or, for a move, still at the source: each of these means the
    // work was not finished.
    if (arrived == now.end() || arrived->second != file.second || (pull.moves && now.count(file.first)))
      left.push_back(file.first);
  }
  return left;
}

std::string Narrow(const std::vector<std::u16string>& paths) {
  std::string text;
  for (const auto& path : paths)
    text += std::string(path.begin(), path.end()) + " ";
  return text;
}

DWORD ListedCopies() {
  HKEY key = nullptr;
  // A key that cannot be opened counts as an empty list: Reset deletes it, and an operation may
  // have had no reason to make it again.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  DWORD values = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return values;
}

const char* NameOf(const PullScenario& pull) {
  return pull.scenario.name;
}

class FileOpCardPulls : public EveryStorage<PullScenario> {
 protected:
  void SetUp() override {
    EveryStorage::SetUp();
    ASSERT_TRUE(device::InsertCard(u"Card", 0, &m_error)) << m_error;
  }
  void TearDown() override {
    // The hook must be off before the card goes back in, so that PullAt cannot act on calls made
    // from here on.
    EveryStorage::TearDown();
    device::InsertCard(u"Card", 0, &m_error);
  }

  void Reset() {
    EmptyRoots();
    // Drops what an earlier round may have listed, so the settling deals with this round's copies
    // alone.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kCopiesInProgressKey);
    Param().scenario.setUp();
  }

  static DWORD PullAt(unsigned long ordinal, const char*, void* context) {
    if (ordinal == *static_cast<unsigned long*>(context)) {
      std::string error;
      device::RemoveCard(u"Card", &error);
    }
    // Unlike FailAt this gives no error of its own: the call goes ahead and meets whatever the
    // absent card makes of it, as do the calls after it.
    return 0;
  }

  std::string m_error;
};

// The card is pulled just before each file call of the operation in turn,
// put back, and what the card holds settled as the program does when a card
// comes in: nothing is lost, no file holds a cut-off copy, no temporary
// name is left or listed, and an operation that reported no failure did
// all of its work.
TEST_P(FileOpCardPulls, APulledCardLeavesEveryFileWholeUnderItsName) {
  const PullScenario& pull = Param();
  OwnerWindow owner;
  for (unsigned long pullAt = 1;; ++pullAt) {
    Reset();
    const std::map<std::u16string, std::string> before = RootsCensus();
    CommandState state;
    state.owner = owner.Handle();
    FileOp op(state);
    // The counter runs on from round to round, so just its change during the run says something.
    const DWORD failuresBefore = ActionFailedCount();
    device::SetFileCallHook(PullAt, &pullAt);
    const int result = pull.scenario.run(op, nullptr);
    const unsigned long calls = device::FileCallCount();
    device::SetFileCallHook(nullptr, nullptr);
    // A failure may be told through the result or through the failure count; either one excuses
    // unfinished work.
    const bool reportedFailure = !result || ActionFailedCount() != failuresBefore;
    // The order matters: the card must be in before its copies can be settled, and settled before
    // the census, which would otherwise find temporary names and files still set aside.
    ASSERT_TRUE(device::InsertCard(u"Card", 0, &m_error)) << m_error;
    SettleInterruptedCopies(u"\\Card");

    SCOPED_TRACE("card pulled before file call " + std::to_string(pullAt));
    const std::map<std::u16string, std::string> now = RootsCensus();
    EXPECT_EQ(Narrow(LostFromRoots(before, pull.scenario.replacements)), "") << "lost";
    EXPECT_EQ(Narrow(NewContents(before, now)), "") << "cut off";
    EXPECT_EQ(Narrow(TemporaryNames(now)), "") << "left behind";
    EXPECT_EQ(ListedCopies(), 0u);
    // After a reported failure files may rightly be missing at the target. A claim of success has
    // to hold for each file of the folder.
    if (!reportedFailure)
      EXPECT_EQ(Narrow(NotDone(pull, before, now)), "") << "said done";
    // The checks above do not stop the test, so a bad round shows all its findings and then ends
    // the loop. Otherwise the loop ends once the run makes fewer calls than pullAt: the card
    // stayed in, and that round has checked an undisturbed run.
    if (HasFailure() || calls < pullAt)
      break;
    ASSERT_LT(pullAt, 5000u) << "the operation does not end";
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, FileOpCardPulls,
                         testing::Combine(testing::ValuesIn(kPullScenarios),
                                          testing::Values(Storage::Unnamed, Storage::Named)),
                         FileOpCardPulls::Name);

}  // namespace
