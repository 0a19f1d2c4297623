// The folders a look-up walked are held for the next look-ups; whatever
// changes on the way afterwards (by any process), the next call lands where
// a fresh walk would, or fails as it would: never in a folder that has left
// its place.

#include "platform/file/FileTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/device.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using file_test::HostExists;
using file_test::OutsideFolder;
using testing_support::HostPath;

namespace {

struct WayChange {
  const char* name;
  const char16_t* folder;  // the device folder written into before and after the change
  void (*change)();
  const char* landsIn;     // the host folder (device-style path) the second file lands in; null: refused
};

void PrintTo(const WayChange& change, std::ostream* out) {
  *out << change.name;
}

void Rename(const std::string& from, const std::string& to) {
  ASSERT_EQ(std::rename(HostPath(from).c_str(), HostPath(to).c_str()), 0) << from;
}

void MakeHostFolder(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

void RenameFolderOnTheWay() {
  Rename("\\a", "\\x");
}

void RemoveAndMakeAgain() {
  ASSERT_EQ(std::system(("rm -rf '" + HostPath("\\a\\b") + "'").c_str()), 0);
  MakeHostFolder(HostPath("\\a\\b"));
}

void MoveAwayAndAnotherIn() {
  Rename("\\a\\b", "\\a\\b.old");
  MakeHostFolder(HostPath("\\c"));
  Rename("\\c", "\\a\\b");
}

void SwapForLinkOutside() {
  Rename("\\a", "\\a.old");
  MakeHostFolder(OutsideFolder());
  MakeHostFolder(OutsideFolder() + "/b");
  ASSERT_EQ(symlink(OutsideFolder().c_str(), HostPath("\\a").c_str()), 0);
}

// "\A" found "a" in another case; an "A" made since is the exact spelling.
void MakeExactSpelling() {
  MakeHostFolder(HostPath("\\A"));
  MakeHostFolder(HostPath("\\A\\b"));
}

const WayChange kWayChanges[] = {
    {"FolderOnTheWayRenamed", u"\\a\\b", RenameFolderOnTheWay, nullptr},
    {"FolderRemovedAndMadeAgain", u"\\a\\b", RemoveAndMakeAgain, "\\a\\b"},
    {"FolderMovedAwayAndAnotherMovedIn", u"\\a\\b", MoveAwayAndAnotherIn, "\\a\\b"},
    {"FolderOnTheWaySwappedForALinkOutside", u"\\a\\b", SwapForLinkOutside, nullptr},
    {"ExactSpellingMadeBeside", u"\\A\\b", MakeExactSpelling, "\\A\\b"},
};

class HeldFolders : public testing::TestWithParam<WayChange> {};

TEST_P(HeldFolders, TheNextCallAfterAChangeOnTheWayLandsWhereAWalkWould) {
  const WayChange& change = GetParam();
  MakeHostFolder(HostPath("\\a"));
  MakeHostFolder(HostPath("\\a\\b"));
  const std::u16string folder = change.folder;
  ASSERT_TRUE(file_test::WriteDeviceFile((folder + u"\\first.txt").c_str(), "1"));
  ASSERT_TRUE(HostExists(HostPath("\\a\\b\\first.txt")));
  change.change();

  SetLastError(0);
  const bool written = file_test::WriteDeviceFile((folder + u"\\second.txt").c_str(), "2");
  if (!change.landsIn) {
    EXPECT_FALSE(written);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  } else {
    EXPECT_TRUE(written);
    EXPECT_TRUE(HostExists(HostPath(std::string(change.landsIn) + "\\second.txt")));
  }
  // Nowhere else: not in a folder that left its place, not outside.
  for (const char* elsewhere : {"\\x\\b", "\\a\\b.old", "\\a.old\\b"})
    EXPECT_FALSE(HostExists(HostPath(std::string(elsewhere) + "\\second.txt"))) << elsewhere;
  EXPECT_FALSE(HostExists(OutsideFolder() + "/b/second.txt"));
  if (change.landsIn && std::string(change.landsIn) != "\\a\\b")
    EXPECT_FALSE(HostExists(HostPath("\\a\\b\\second.txt")));
}

INSTANTIATE_TEST_SUITE_P(Changes, HeldFolders, testing::ValuesIn(kWayChanges),
                         [](const testing::TestParamInfo<WayChange>& info) { return info.param.name; });

// A card pulled while its folders are held: nothing reaches the pulled
// card; once it is back, its folders are found again.
TEST(HeldFoldersOnCards, APulledCardTakesNoWriteAndIsFoundAgainOnceBack) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\Card\\sub", nullptr));
  ASSERT_TRUE(file_test::WriteDeviceFile(u"\\Card\\sub\\first.txt", "1"));

  ASSERT_TRUE(device::RemoveCard(u"Card", &error)) << error;
  SetLastError(0);
  EXPECT_FALSE(file_test::WriteDeviceFile(u"\\Card\\sub\\second.txt", "2"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"\\Card\\sub\\first.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(HostExists(device::Root() + "/cards/Card/sub/second.txt"));

  ASSERT_TRUE(device::InsertCard(u"Card", 0, &error)) << error;
  EXPECT_TRUE(file_test::WriteDeviceFile(u"\\Card\\sub\\second.txt", "2"));
  EXPECT_TRUE(HostExists(HostPath("\\Card\\sub\\second.txt")));
}

}  // namespace
