/*
 * Runs the device's find calls over small folders and checks which names come back, in what order,
 * with which record fields and which error codes. FindAll walks one search from its first entry to
 * the close and returns the names; tests that look at attributes or sizes drive the handle
 * themselves. FindInFolder builds a known folder through the device's calls, and the pattern table
 * runs on top of it. Links and names the device cannot spell are planted directly on the host.
 */
#include "platform/file/FileTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using file_test::WriteDeviceFile;
using testing_support::HostPath;

namespace {

std::u16string NameOf(const WIN32_FIND_DATAW& data) {
  return std::u16string(data.cFileName);
}

// Every name the pattern finds, in the order reported; the last error of
// the failing FindFirstFileW when none.
std::vector<std::u16string> FindAll(const char16_t* pattern, DWORD* firstError = nullptr) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) {
    // Read at once, before another call can replace the code. When the search does start,
    // *firstError is left alone, so callers preset it to 0.
    if (firstError)
      *firstError = GetLastError();
    return names;
  }
  // FindFirstFileW has already filled data with the first entry, so it is stored before the next
  // one is asked for.
  do
    names.push_back(NameOf(data));
  while (FindNextFileW(find, &data));
  // A false return alone could also be a failure in mid-listing; the code tells the end apart, and
  // is read before FindClose can change it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  return names;
}

// A small folder: mixed case, with and without extensions.
class FindInFolder : public testing::Test {
 protected:
  // The files are made in an order that differs from the expected listings, so a listing in
  // creation order would fail. Each holds four bytes, the size FillsTheWholeRecord checks.
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Rec", nullptr));
    for (const char16_t* name : {u"\\My Documents\\Rec\\Alpha.OGG", u"\\My Documents\\Rec\\beta.ogg",
                                 u"\\My Documents\\Rec\\gamma.wav", u"\\My Documents\\Rec\\README",
                                 u"\\My Documents\\Rec\\a1.ogg", u"\\My Documents\\Rec\\ab.ogg.bak"})
      ASSERT_TRUE(WriteDeviceFile(name, "data"));
    ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Rec\\Sub", nullptr));
  }
};

// The pattern is the last component only. An empty expected list means the search must fail with
// ERROR_FILE_NOT_FOUND.
struct PatternCase {
  const char* name;
  std::u16string pattern;
  std::vector<std::u16string> expected;
};

void PrintTo(const PatternCase& row, std::ostream* out) {
  *out << row.name;
}

class FindPattern : public FindInFolder, public testing::WithParamInterface<PatternCase> {};

TEST_P(FindPattern, ListsTheMatchingNames) {
  DWORD error = 0;
  EXPECT_EQ(FindAll((u"\\My Documents\\Rec\\" + GetParam().pattern).c_str(), &error), GetParam().expected);
  // Only an empty result sets the error.
  if (GetParam().expected.empty()) {
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

// Expected names stand in code unit order: capitals before small letters, and "a1" before "ab" as
// digits precede letters. "*.*" finds README although it has no dot. "a*g" leaves out ab.ogg.bak,
// which ends in k, and "*a*.*g*" leaves out gamma.wav, which has no g after its dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindPattern,
    testing::Values(
        PatternCase{"Star", u"*", {u"Alpha.OGG", u"README", u"Sub", u"a1.ogg", u"ab.ogg.bak", u"beta.ogg", u"gamma.wav"}},
        PatternCase{"StarDotStarAlsoFindsNamesWithoutExtension", u"*.*",
                    {u"Alpha.OGG", u"README", u"Sub", u"a1.ogg", u"ab.ogg.bak", u"beta.ogg", u"gamma.wav"}},
        PatternCase{"ExtensionWithoutCase", u"*.ogg", {u"Alpha.OGG", u"a1.ogg", u"beta.ogg"}},
        PatternCase{"Question", u"a?.ogg", {u"a1.ogg"}},
        PatternCase{"QuestionNeedsOneCharacter", u"beta.ogg?", {}},
        PatternCase{"StarInTheMiddle", u"a*g", {u"Alpha.OGG", u"a1.ogg"}},
        PatternCase{"StarTwice", u"*a*.*g*", {u"Alpha.OGG", u"a1.ogg", u"ab.ogg.bak", u"beta.ogg"}},
        PatternCase{"PlainNameFindsItsSpelling", u"ALPHA.ogg", {u"Alpha.OGG"}},
        PatternCase{"PlainFolderName", u"sub", {u"Sub"}},
        PatternCase{"NoMatch", u"*.mp3", {}}),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

TEST_F(FindInFolder, FillsTheWholeRecord) {
  ASSERT_TRUE(SetFileAttributesW(u"\\My Documents\\Rec\\beta.ogg", FILE_ATTRIBUTE_HIDDEN));
  WIN32_FIND_DATAW data;
  // The fill exposes fields the call leaves unwritten: an untouched nFileSizeHigh would read
  // 0xCCCCCCCC, not 0.
  std::memset(&data, 0xCC, sizeof data);
  // Folder and name are both in another case, and only beta.ogg matches, so the FindNextFileW
  // below must report the end.
  HANDLE find = FindFirstFileW(u"\\my documents\\rec\\BETA.*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(NameOf(data), u"beta.ogg");
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(data.nFileSizeLow, 4u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_NE(data.dwOID, 0u);
  EXPECT_NE(data.ftCreationTime.dwHighDateTime, 0u);
  EXPECT_NE(data.ftLastAccessTime.dwHighDateTime, 0u);
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_FALSE(FindNextFileW(find, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  // The first close ends the handle's life; a second one has to be refused.
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FindInFolder, FolderEntriesCarryTheDirectoryBitAndNoSize) {
  WIN32_FIND_DATAW data;
  // Without a wildcard the search finds the folder itself, not what it holds.
  HANDLE find = FindFirstFileW(u"\\My Documents\\Rec\\Sub", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(data.nFileSizeLow, 0u);
}

TEST_F(FindInFolder, SkipsEntriesDeletedDuringTheListing) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"\\My Documents\\Rec\\*.ogg", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(NameOf(data), u"Alpha.OGG");
  // a1.ogg sorts between Alpha.OGG and beta.ogg, so it would have been the next entry reported.
  ASSERT_TRUE(DeleteFileW(u"\\My Documents\\Rec\\a1.ogg"));
  ASSERT_TRUE(FindNextFileW(find, &data));
  EXPECT_EQ(NameOf(data), u"beta.ogg");
  FindClose(find);
}

TEST(Find, RootListsTheDeviceFoldersWithTheCardMarked) {
  std::vector<std::u16string> names = FindAll(u"\\*");
  EXPECT_EQ(names, (std::vector<std::u16string>{u"My Documents", u"Program Files", u"Storage Card", u"Windows"}));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"\\STORAGE CARD", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The record is already in data, so the search can be closed before the checks.
  FindClose(find);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
}

TEST(Find, MissingFolderAndBadPatternsGiveTheirCodes) {
  DWORD error = 0;
  // A missing folder has its own code, unlike an existing folder in which nothing matches.
  EXPECT_TRUE(FindAll(u"\\Nowhere\\*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(FindAll(u"\\My Documents\\a|b*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME));
  // Resolving ".." would list the root; the pattern is refused instead.
  EXPECT_TRUE(FindAll(u"\\My Documents\\..\\*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_TRUE(FindAll(u"\\My Documents\\*\\x", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME)) << "wildcards only in the last component";
}

TEST(Find, LinkToAFolderIsListedAsAPlainEntry) {
  // One link leads back into the device and one to the host's root. Without the directory bit, a
  // caller that descends into folders has no reason to enter either.
  ASSERT_EQ(symlink(HostPath("\\Windows").c_str(), HostPath("\\My Documents\\loop").c_str()), 0);
  ASSERT_EQ(symlink("/", HostPath("\\My Documents\\hostroot").c_str()), 0);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"\\My Documents\\*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  int seen = 0;
  do {
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << "entry " << seen;
    ++seen;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Both links were listed, not left out.
  EXPECT_EQ(seen, 2);
}

TEST(Find, HostNamesTheDeviceCannotSpellAreSkipped) {
  // The names are appended after HostPath so that the backslash stays part of the name; in a
  // device path it would separate two components.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents") + "/back\\slash", "x"));
  // The byte E9 opens a three-byte UTF-8 sequence, but a dot follows, so the name is not valid
  // UTF-8.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents") + "/latin1-\xE9.txt", "x"));
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\fine.txt"), "x"));
  EXPECT_EQ(FindAll(u"\\My Documents\\*"), std::vector<std::u16string>{u"fine.txt"});
}

}  // namespace
