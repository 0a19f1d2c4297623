// Every file operation, failed at each of its file calls in turn or
// cancelled at each of its progress steps, loses no byte of any file.

#include "filemanager/operations/FileOp.h"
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

void MakeTree() {
  ASSERT_TRUE(CreateDirectoryW(u"\\Work", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\src", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\Work\\src\\sub", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\a.wav", Bytes(u"a", 70000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\b.txt", Bytes(u"b", 100), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteDeviceFile(u"\\Work\\src\\sub\\c.ogg", Bytes(u"c", 40000)));
}

void MakeReplaceTarget() {
  MakeTree();
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\src", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\a.wav", Bytes(u"old a", 50000)));
  ASSERT_TRUE(WriteDeviceFile(u"\\Card\\src\\b.txt", Bytes(u"old b", 10), FILE_ATTRIBUTE_READONLY));
}

// Runs command on the items of paths: set-up, the operation per item, end.
int RunCommand(FileOp& op, UINT command, const std::u16string& destination, const std::vector<std::u16string>& paths,
               const std::function<int(const std::u16string&)>& perItem, HWND progress) {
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
  HWND own = state.progressWindow;  // the operation's own window, when it made one
  if (progress)
    state.progressWindow = progress;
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

struct Scenario {
  const char* name;
  void (*setUp)();
  int (*run)(FileOp& op, HWND progress);
  std::vector<Replacement> replacements;
};

int CopyToCard(FileOp& op, HWND progress) {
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
  CreateDirectoryW(u"\\Work2", nullptr);
  return RunCommand(op, kCmdMove, u"\\Work2", {u"\\Work\\src"},
                    [&](const std::u16string& path) { return op.Walk(path.c_str(), u"\\Work2\\src", &FileOp::MoveOne); },
                    progress);
}

int DeleteToBin(FileOp& op, HWND progress) {
  return RunCommand(op, kCmdDelete, u"", {u"\\Work\\src"},
                    [&](const std::u16string& path) { return op.DeleteItem(path.c_str(), FALSE); }, progress);
}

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
  std::vector<std::u16string> recycled = {u"\\~Recycled\\a.wav", u"\\~Recycled\\c.ogg", u"\\~Recycled\\b.txt"};
  return RunCommand(op, kCmdRestore, u"", recycled,
                    [&](const std::u16string& path) { return RestoreRecycled(op, path.c_str()); }, progress);
}

int RenameToCard(FileOp& op, HWND progress) {
  return RunCommand(op, kCmdRename, u"", {u"\\Work\\src\\a.wav"},
                    [&](const std::u16string& path) { return op.Rename(path.c_str(), u"\\Card\\a.wav"); }, progress);
}

int RenameOverFile(FileOp& op, HWND progress) {
  return RunCommand(op, kCmdRename, u"", {u"\\Work\\src\\a.wav"},
                    [&](const std::u16string& path) { return op.Rename(path.c_str(), u"b.txt"); }, progress);
}

const std::vector<Replacement> kCardReplacements = {{u"\\Card\\src\\a.wav", u"\\Work\\src\\a.wav"},
                                                   {u"\\Card\\src\\b.txt", u"\\Work\\src\\b.txt"}};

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

class FileOpFaults : public testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  }
  void TearDown() override { device::SetFileCallHook(nullptr, nullptr); }

  void Reset() {
    device::SetFileCallHook(nullptr, nullptr);
    for (const auto& root : kRoots) {
      if (root != u"\\Card")
        DeleteTree(root.c_str());
    }
    FileFinder finder;
    for (BOOL found = finder.First(u"\\Card\\*"); found; found = finder.Next()) {
      std::u16string path = std::u16string(u"\\Card\\") + finder.findData.cFileName;
      DeleteTree(path.c_str());
    }
    GetParam().setUp();
  }

  static DWORD FailAt(unsigned long ordinal, const char* call, void* context) {
    if (ordinal != *static_cast<unsigned long*>(context))
      return 0;
    return strcmp(call, "WriteFile") == 0 ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
  }
};

TEST_P(FileOpFaults, AFailureAtAnyFileCallLosesNothing) {
  OwnerWindow owner;
  // A file the bin cannot take is deleted for good only when the user says so.
  owner.refuseDeleteForGood = true;
  for (unsigned long failAt = 1;; ++failAt) {
    Reset();
    std::map<std::u16string, std::string> before = RootsCensus();
    ASSERT_FALSE(before.empty());
    CommandState state;
    state.owner = owner.Handle();
    FileOp op(state);
    device::SetFileCallHook(FailAt, &failAt);
    GetParam().run(op, nullptr);
    unsigned long calls = device::FileCallCount();
    device::SetFileCallHook(nullptr, nullptr);
    std::vector<std::u16string> lost = LostFromRoots(before, GetParam().replacements);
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
    state.flags = kCmdFlagNoProgress;
    FileOp op(state);
    FakeProgressWindow progress(cancelAt);
    GetParam().run(op, progress.Handle());
    std::vector<std::u16string> lost = LostFromRoots(before, GetParam().replacements);
    ASSERT_TRUE(lost.empty()) << "cancel at " << cancelAt << " lost " << lost.size() << " file(s)";
    if (!progress.cancelled)
      break;
    ASSERT_LT(cancelAt, 5000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, FileOpFaults, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
