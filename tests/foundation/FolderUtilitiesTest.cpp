// The find filter, folder listing and tree deletion on the test's device.
#include <gtest/gtest.h>

#include "foundation/FileFinder.h"
#include "foundation/FolderUtilities.h"
#include "support/TestDevice.h"

#include <string>

#include <unistd.h>

namespace {

// The attributes are set last, when the data is written and the handle closed, so read-only cannot
// get in the way of the write. A failed assertion here ends only the helper; the calling test goes
// on.
void MakeFile(const WCHAR* path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "data", 4, &written, nullptr);
  CloseHandle(file);
  if (attributes != FILE_ATTRIBUTE_NORMAL) {
    ASSERT_TRUE(SetFileAttributesW(path, attributes));
  }
}

bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

struct FilterCase {
  const char* name;
  const char16_t* fileName;
  DWORD attributes;
  BOOL skipRom;
  BOOL skipSystem;
  BOOL wanted;
};

void PrintTo(const FilterCase& row, std::ostream* out) { *out << row.name; }

class FileFinderFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(FileFinderFilter, AppliesTheStandardFilter) {
  const FilterCase& c = GetParam();
  // The finder never opens a folder; its findData is filled from the row, so the filter alone is
  // tested.
  FileFinder finder;
  wcscpy(finder.findData.cFileName, c.fileName);
  finder.findData.dwFileAttributes = c.attributes;
  EXPECT_EQ(finder.IsWanted(c.skipRom, c.skipSystem), c.wanted);
}

// The first two rows show that dot entries are refused whatever the flags say. With skipSystem on,
// a name must end in the dot and the extension to be refused: "x.DLL" and ".dll" are, "dll" and
// "x.dlls" are not. The last row is a hidden .dll that passes because only skipRom is set and the
// file has no ROM attribute.
INSTANTIATE_TEST_SUITE_P(
    FolderUtilities, FileFinderFilter,
    testing::Values(FilterCase{"Dot", u".", FILE_ATTRIBUTE_DIRECTORY, FALSE, FALSE, FALSE},
                    FilterCase{"DotDot", u"..", FILE_ATTRIBUTE_DIRECTORY, FALSE, FALSE, FALSE},
                    FilterCase{"DotName", u".a", FILE_ATTRIBUTE_NORMAL, TRUE, TRUE, TRUE},
                    FilterCase{"InRom", u"a.wav", FILE_ATTRIBUTE_INROM, TRUE, FALSE, FALSE},
                    FilterCase{"RomModule", u"a.wav", FILE_ATTRIBUTE_ROMMODULE, TRUE, FALSE, FALSE},
                    FilterCase{"RomKeptWithoutSkip", u"a.wav", FILE_ATTRIBUTE_INROM, FALSE, TRUE, TRUE},
                    FilterCase{"Hidden", u"a.wav", FILE_ATTRIBUTE_HIDDEN, FALSE, TRUE, FALSE},
                    FilterCase{"DllAnyCase", u"x.DLL", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, FALSE},
                    FilterCase{"Cpl", u"x.cpl", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, FALSE},
                    FilterCase{"Drv", u"x.drv", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, FALSE},
                    FilterCase{"BareExtension", u".dll", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, FALSE},
                    FilterCase{"ThreeCharacters", u"dll", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, TRUE},
                    FilterCase{"LongerExtension", u"x.dlls", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, TRUE},
                    FilterCase{"DllKeptWithoutSkip", u"x.dll", FILE_ATTRIBUTE_HIDDEN, TRUE, FALSE, TRUE}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(FolderUtilities, EmptinessAndListingSeeEveryEntryButDots) {
  // A missing folder is reported as empty, just like the existing but unused one below.
  EXPECT_TRUE(IsFolderEmpty(u"\\Missing"));
  ASSERT_TRUE(CreateDirectoryW(u"\\T", nullptr));
  EXPECT_TRUE(IsFolderEmpty(u"\\T"));
  MakeFile(u"\\T\\h.txt", FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(IsFolderEmpty(u"\\T")) << "a hidden file counts";
  MakeFile(u"\\T\\plain.txt");
  ASSERT_TRUE(CreateDirectoryW(u"\\T\\Sub", nullptr));

  FindDataArray all;
  ListFolder(&all, u"\\T", u"*", 0xFFFFFFFF);
  EXPECT_EQ(all.count, 3) << "a plain file has an attribute bit and is listed";
  FindDataArray folders;
  ListFolder(&folders, u"\\T", u"*", FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_EQ(folders.count, 1);
  EXPECT_EQ(std::u16string(folders.items[0].cFileName), u"Sub");
  // The mask and the pattern both apply. Of the two text files only h.txt is hidden, and it joins
  // Sub, which the previous call left in the list: 1 + 1 = 2.
  ListFolder(&folders, u"\\T\\", u"*.txt", FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(folders.count, 2) << "appended";
}

TEST(FolderUtilities, DeleteTreeRemovesNestedFoldersAndReadOnlyFilesInside) {
  ASSERT_TRUE(CreateDirectoryW(u"\\T", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\T\\A", nullptr));
  // A folder can be removed only when it is empty, so B has to go before A and A before T. The
  // read-only file in A would stop that chain if its attribute were not lifted.
  ASSERT_TRUE(CreateDirectoryW(u"\\T\\A\\B", nullptr));
  MakeFile(u"\\T\\A\\B\\deep.wav");
  MakeFile(u"\\T\\A\\ro.wav", FILE_ATTRIBUTE_READONLY);
  MakeFile(u"\\T\\top.wav", FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(DeleteTree(u"\\T"));
  EXPECT_FALSE(Exists(u"\\T"));
  EXPECT_FALSE(DeleteTree(u"\\T")) << "a missing path";
}

TEST(FolderUtilities, DeleteTreeOfAReadOnlyFileItselfFails) {
  MakeFile(u"\\ro.wav", FILE_ATTRIBUTE_READONLY);
  // The attribute is lifted only for files found inside a tree, not for the path the caller names.
  // When the test clears it, the same call succeeds, which also shows that the path may be a
  // single file.
  EXPECT_FALSE(DeleteTree(u"\\ro.wav"));
  EXPECT_TRUE(Exists(u"\\ro.wav"));
  SetFileAttributesW(u"\\ro.wav", FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteTree(u"\\ro.wav"));
  EXPECT_FALSE(Exists(u"\\ro.wav"));
}

TEST(FolderUtilities, DeleteTreeKeepsWhatIsInUseAndItsFolders) {
  ASSERT_TRUE(CreateDirectoryW(u"\\T", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\T\\Sub", nullptr));
  MakeFile(u"\\T\\a.wav");
  MakeFile(u"\\T\\Sub\\busy.wav");
  MakeFile(u"\\T\\Sub\\b.wav");
  // A share mode of 0 keeps everyone else out, so busy.wav cannot be deleted while this handle is
  // open.
  HANDLE busy = CreateFileW(u"\\T\\Sub\\busy.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  // One file in use makes the result false but does not stop the rest: a.wav and b.wav go, while
  // Sub and T stay because busy.wav is still below them.
  EXPECT_FALSE(DeleteTree(u"\\T"));
  EXPECT_FALSE(Exists(u"\\T\\a.wav"));
  EXPECT_FALSE(Exists(u"\\T\\Sub\\b.wav"));
  EXPECT_TRUE(Exists(u"\\T\\Sub\\busy.wav"));
  CloseHandle(busy);
  // With the handle closed, a second call finishes what the first had to leave.
  EXPECT_TRUE(DeleteTree(u"\\T"));
}

// A link inside the tree is removed as itself: what it points at stays.
TEST(FolderUtilities, DeleteTreeDoesNotFollowALinkToAFolder) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Keep", nullptr));
  MakeFile(u"\\Keep\\precious.wav");
  ASSERT_TRUE(CreateDirectoryW(u"\\T", nullptr));
  // Seen through the link, this entry looks like a folder. Going into it as into Sub folders would
  // delete precious.wav, so the link itself has to be recognised and removed.
  ASSERT_EQ(symlink(testing_support::HostPath("\\Keep").c_str(), testing_support::HostPath("\\T\\link").c_str()), 0);
  EXPECT_TRUE(DeleteTree(u"\\T"));
  EXPECT_FALSE(Exists(u"\\T"));
  EXPECT_TRUE(Exists(u"\\Keep\\precious.wav"));
}

}  // namespace
