// Recycling killed at any moment: a process that deletes a folder into the
// Recycle Bin is killed (SIGKILL) once a random number of its files have
// moved; every file must then be in its place, or in the bin with the entry
// that leads it home. The bin holds earlier files too, so the index grows
// during the operation, and the next store that may change the index
// leaves no rewrite of it behind. VOCEL_KILL_RUNS sets the number of runs
// (50).

#include "filemanager/recycle/RecycleBinStore.h"
#include "filemanager/recycle/RecycleOperations.h"
#include "support/ChildProgram.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kEarlierFiles = 240;  // with the new ones past the index's first 256 slots
constexpr int kNewFiles = 60;

std::string Content(const std::string& name) {
  return "bytes of " + name;
}

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

size_t FilesIn(const fs::path& folder) {
  std::error_code error;
  size_t count = 0;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    ++count;
  return count;
}

// "\src" with the new files (half in a subfolder), and a bin that holds the
// earlier ones with their entries.
void MakeStart(const fs::path& device) {
  fs::remove_all(device / "src");
  fs::remove_all(device / "~Recycled");
  fs::create_directories(device / "old");
  for (int i = 0; i < kEarlierFiles; ++i) {
    const std::string name = "old" + std::to_string(i) + ".wav";
    ASSERT_TRUE(testing_support::WriteHostFile((device / "old" / name).string(), Content(name)));
  }
  fs::rename(device / "old", device / "src");
  testing_support::ChildProgram recycler(testing_support::HelperProgram("recycler"), {}, testing_support::DeviceRoot());
  int status = 0;
  ASSERT_EQ(waitpid(recycler.Process(), &status, 0), recycler.Process());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::create_directories(device / "src" / "sub");
  for (int i = 0; i < kNewFiles; ++i) {
    const std::string name = "new" + std::to_string(i) + ".wav";
    const fs::path folder = i % 2 ? device / "src" / "sub" : device / "src";
    ASSERT_TRUE(testing_support::WriteHostFile((folder / name).string(), Content(name)));
  }
}

// Where each file is now: its origin path for a file in place, or the
// origin that its entry in the bin names.
void CheckEveryFileIsHomeOrRestorable(const fs::path& device, int run) {
  std::map<std::u16string, std::string> found;  // origin -> bytes
  std::error_code error;
  for (fs::recursive_directory_iterator entry(device / "src", error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file())
      found[u"\\" + Wide(fs::relative(entry->path(), device).generic_string())] =
          testing_support::ReadHostFile(entry->path().string());
  }
  RecycleBinStore store;
  ASSERT_TRUE(store.Open(u"\\~Recycled", RecycleBinStore::OpenMode::ReadOnly)) << "run " << run;
  for (fs::directory_iterator entry(device / "~Recycled", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::u16string name = Wide(entry->path().filename().string());
    if (IsRecycleIndexFile(name.c_str()))
      continue;
    WCHAR origin[MAX_PATH];
    if (store.Find(name.c_str(), origin, MAX_PATH) < 0) {
      ADD_FAILURE() << "run " << run << ": no entry for " << entry->path().filename();
      continue;
    }
    for (WCHAR* c = origin; *c; ++c)
      *c = *c == u'\\' ? u'/' : *c;
    found[u"\\" + std::u16string(origin + 1)] = testing_support::ReadHostFile(entry->path().string());
  }
  for (int i = 0; i < kEarlierFiles; ++i) {
    const std::string name = "old" + std::to_string(i) + ".wav";
    EXPECT_EQ(found[Wide("\\src/" + name)], Content(name)) << "run " << run;
  }
  for (int i = 0; i < kNewFiles; ++i) {
    const std::string name = "new" + std::to_string(i) + ".wav";
    const std::string origin = i % 2 ? "\\src/sub/" + name : "\\src/" + name;
    EXPECT_EQ(found[Wide(origin)], Content(name)) << "run " << run << " " << origin;
  }
}

TEST(RecycleKill, AKillAtAnyMomentLeavesEveryFileInPlaceOrRestorable) {
  const char* runsText = std::getenv("VOCEL_KILL_RUNS");
  const int runs = runsText ? std::atoi(runsText) : 50;
  const fs::path device = fs::path(testing_support::DeviceRoot()) / "fs";
  std::mt19937 random(std::random_device{}());
  for (int run = 0; run < runs; ++run) {
    ASSERT_NO_FATAL_FAILURE(MakeStart(device));
    const size_t inBin = FilesIn(device / "~Recycled");
    const size_t killAfter = inBin + std::uniform_int_distribution<size_t>(0, kNewFiles)(random);
    {
      testing_support::ChildProgram recycler(testing_support::HelperProgram("recycler"), {},
                                             testing_support::DeviceRoot());
      // The moment: once that many files are in the bin, or the run ended
      // (the process is left to Kill, which reaps it).
      siginfo_t ended = {};
      while (FilesIn(device / "~Recycled") < killAfter &&
             waitid(P_PID, recycler.Process(), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0) {
      }
      recycler.Kill();
    }
    ASSERT_NO_FATAL_FAILURE(CheckEveryFileIsHomeOrRestorable(device, run));
    // The next operation's store settles a rewrite of the index that the
    // kill cut short.
    {
      RecycleBinStore next;
      ASSERT_TRUE(next.Open(u"\\~Recycled", RecycleBinStore::OpenMode::ReadWrite)) << "run " << run;
    }
    EXPECT_FALSE(fs::exists(device / "~Recycled" / "~Recycle.trb2")) << "run " << run;
  }
}

}  // namespace
