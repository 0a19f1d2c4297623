// The find iterator's filter and the folder operations: empty test,
// listing, deleting trees.

#include <gtest/gtest.h>

#include "foundation/FileFinder.h"
#include "foundation/StorageCards.h"
#include "support/TestDevice.h"

#include <vocel/cards.h>

#include <string>
#include <unistd.h>

namespace {

// The attributes are given at creation, so even a read-only file can be filled through the handle
// that created it. Failure to create or write comes back as false for the caller to assert on.
bool MakeFile(const char16_t* path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, "data", 4, &written, nullptr);
  CloseHandle(file);
  return ok;
}

bool Exists(const char16_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

struct FilterCase {
  const char* name;
  const char16_t* fileName;
  DWORD attributes;
  BOOL skipRom;
  BOOL skipSystem;
  BOOL wanted;
};

class FileFinderFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(FileFinderFilter, AppliesTheStandardFilter) {
  // No search is started. The name and attributes are put into findData by hand, so IsWanted is
  // tested on these two alone.
  FileFinder finder;
  wcscpy(finder.findData.cFileName, GetParam().fileName);
  finder.findData.dwFileAttributes = GetParam().attributes;
  EXPECT_EQ(finder.IsWanted(GetParam().skipRom, GetParam().skipSystem), GetParam().wanted);
}

// The dot entries are refused even with both skip flags off. skipRom refuses either ROM attribute,
// while skipSystem refuses hidden files and the system extensions in any case. An extension counts
// only with its dot and at the very end of the name: ".dll" is refused, but "dll" and "a.dllx" are
// kept. The rows named KeptWithoutSkip show that each flag works without the other.
INSTANTIATE_TEST_SUITE_P(
    FileFinder, FileFinderFilter,
    testing::Values(FilterCase{"Dot", u".", FILE_ATTRIBUTE_DIRECTORY, FALSE, FALSE, FALSE},
                    FilterCase{"DotDot", u"..", FILE_ATTRIBUTE_DIRECTORY, FALSE, FALSE, FALSE},
                    FilterCase{"DotName", u".profile", FILE_ATTRIBUTE_NORMAL, TRUE, TRUE, TRUE},
                    FilterCase{"InRom", u"a.wav", FILE_ATTRIBUTE_INROM, TRUE, FALSE, FALSE},
                    FilterCase{"RomModule", u"a.exe", FILE_ATTRIBUTE_ROMMODULE, TRUE, FALSE, FALSE},
                    FilterCase{"RomKeptWithoutSkip", u"a.wav", FILE_ATTRIBUTE_INROM, FALSE, TRUE, TRUE},
                    FilterCase{"Hidden", u"a.wav", FILE_ATTRIBUTE_HIDDEN, FALSE, TRUE, FALSE},
                    FilterCase{"UpperDll", u"x.DLL", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, FALSE},
                    FilterCase{"BareDll", u".dll", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, FALSE},
                    FilterCase{"Drv", u"sound.drv", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, FALSE},
                    FilterCase{"ThreeCharacters", u"dll", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, TRUE},
                    FilterCase{"LongerExtension", u"a.dllx", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, TRUE},
                    FilterCase{"SystemKeptWithoutSkip", u"x.dll", FILE_ATTRIBUTE_HIDDEN, TRUE, FALSE, TRUE}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(FileFinder, FolderIsEmptyOnlyWithNothingInIt) {
  // A folder that does not exist counts as empty, so a true result does not prove that the folder
  // is there.
  EXPECT_TRUE(IsFolderEmpty(u"\\My Documents\\Missing"));
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Box", nullptr));
  EXPECT_TRUE(IsFolderEmpty(u"\\My Documents\\Box"));
  // The file is hidden because emptiness must not depend on the standard filter, which can leave
  // hidden files out.
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Box\\hidden.wav", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(IsFolderEmpty(u"\\My Documents\\Box"));
}

TEST(FileFinder, ListFolderKeepsEntriesSharingTheMask) {
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Sub", nullptr));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\a.wav"));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\b.wav", FILE_ATTRIBUTE_HIDDEN));
  FindDataArray list;
  // One shared bit is enough to be listed. Sub matches by its directory bit and b.wav by its
  // hidden bit; a.wav has neither and is left out.
  ListFolder(&list, u"\\My Documents", u"*", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(std::u16string(list.items[0].cFileName), u"Sub");
  EXPECT_EQ(std::u16string(list.items[1].cFileName), u"b.wav");
  // The list is not cleared first, so the two .wav files join the two entries already there, and
  // b.wav is now in it twice. The folder may be given with or without a closing backslash.
  ListFolder(&list, u"\\My Documents\\", u"*.wav", 0xFFFFFFFF);
  EXPECT_EQ(list.count, 4) << "appended";
}

TEST(FileFinder, DeleteTreeRemovesEverythingInsideReadOnlyFilesToo) {
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Tree", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Tree\\Deep", nullptr));
  // DeleteFileW refuses a read-only file, so DeleteTree has to lift that attribute for a file it
  // meets inside the tree, or Deep and Tree could not be removed either.
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Tree\\Deep\\locked.wav", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Tree\\a.wav"));
  EXPECT_TRUE(DeleteTree(u"\\My Documents\\Tree"));
  EXPECT_FALSE(Exists(u"\\My Documents\\Tree"));
  EXPECT_FALSE(DeleteTree(u"\\My Documents\\Tree")) << "a path that does not exist";

  ASSERT_TRUE(MakeFile(u"\\My Documents\\ro.wav", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteTree(u"\\My Documents\\ro.wav")) << "a file passed directly keeps its protection";
  EXPECT_TRUE(Exists(u"\\My Documents\\ro.wav"));
}

TEST(FileFinder, DeleteTreeKeepsWhatIsInUseAndItsFolders) {
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Tree", nullptr));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Tree\\open.wav"));
  ASSERT_TRUE(MakeFile(u"\\My Documents\\Tree\\z.wav"));
  // This handle shares reading but not deletion, so open.wav cannot be deleted until it is closed.
  HANDLE open = CreateFileW(u"\\My Documents\\Tree\\open.wav", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  // The result is false as soon as something is left, yet the work goes on: z.wav is still
  // deleted, and Tree stays because it is not empty.
  EXPECT_FALSE(DeleteTree(u"\\My Documents\\Tree"));
  EXPECT_TRUE(Exists(u"\\My Documents\\Tree\\open.wav"));
  EXPECT_FALSE(Exists(u"\\My Documents\\Tree\\z.wav")) << "the rest is deleted";
  CloseHandle(open);
}

TEST(FileFinder, DeleteTreeRemovesLinksButNeverWhatTheyPointAt) {
  std::string outside = testing_support::DeviceRoot() + "/outside.txt";
  ASSERT_TRUE(testing_support::WriteHostFile(outside, "precious"));
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Tree", nullptr));
  // symlink works on host paths, so the device paths are translated first. One link leads to a
  // file outside the tree, the other to the device's root, which contains the tree itself;
  // following that one would delete the whole device, My Documents included.
  ASSERT_EQ(symlink(outside.c_str(), testing_support::HostPath("\\My Documents\\Tree\\out").c_str()), 0);
  ASSERT_EQ(symlink(testing_support::DeviceRoot().c_str(),
                    testing_support::HostPath("\\My Documents\\Tree\\root").c_str()),
            0);
  EXPECT_TRUE(DeleteTree(u"\\My Documents\\Tree"));
  EXPECT_EQ(testing_support::ReadHostFile(outside), "precious");
  EXPECT_TRUE(Exists(u"\\My Documents"));
}

TEST(StorageCards, NamesTheInsertedCards) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"SD", 0, &error)) << error;
  // Names are compared without regard to case. Only SD is inserted here, so the device already has
  // the card called Storage Card.
  EXPECT_TRUE(IsStorageCardName(u"storage CARD"));
  EXPECT_TRUE(IsStorageCardName(u"sd"));
  EXPECT_FALSE(IsStorageCardName(u"My Documents"));
  EXPECT_FALSE(IsStorageCardName(u""));
  WIN32_FIND_DATAW card = {};
  HANDLE search = FindFirstStorageCard(&card);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(card.cFileName), u"SD");
  // The search takes the same steps as a file search: a first call, further calls until one
  // returns false, then FindClose.
  ASSERT_TRUE(FindNextStorageCard(search, &card));
  EXPECT_EQ(std::u16string(card.cFileName), u"Storage Card");
  EXPECT_FALSE(FindNextStorageCard(search, &card));
  FindClose(search);

  // After this call no card is left, so the search fails at its first step and the name SD is no
  // longer recognised.
  ASSERT_TRUE(device::ApplyCardSetting("", &error));
  EXPECT_EQ(FindFirstStorageCard(&card), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(IsStorageCardName(u"SD"));
}

}  // namespace
