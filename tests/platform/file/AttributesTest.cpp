/*
 * Checks the attribute word that devices paths report through GetFileAttributesW and
 * GetFileAttributesExW, and how setting, creating, moving, copying and deleting change it or obey
 * it. Tests prepare entries with the file_test helpers or the Win32 calls, then read the word back
 * by path. Two of them go around the API and make an entry straight on the host through HostPath.
 * Several share the path kFile, and the one that opens it with CREATE_NEW relies on no earlier
 * test having left the file behind.
 */
#include "platform/file/FileTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <unistd.h>

using file_test::ScopedHandle;
using file_test::WriteDeviceFile;
using testing_support::HostPath;

namespace {

constexpr const char16_t* kFile = u"\\My Documents\\memo.wav";

TEST(Attributes, PlainFileReportsNormalNeverZero) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "x"));
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_NORMAL);
  // A word of zero is accepted and reads back as FILE_ATTRIBUTE_NORMAL, so callers do not meet 0
  // for an existing plain file.
  ASSERT_TRUE(SetFileAttributesW(kFile, 0));
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_NORMAL);
  // A file made on the host, with no word kept, is plain as well.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\host.txt"), "x"));
  // The host file is named host.txt and is asked for as HOST.TXT, so the lookup must ignore case
  // even for a name the device calls did not create.
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\HOST.TXT"), FILE_ATTRIBUTE_NORMAL);
}

TEST(Attributes, FoldersRootAndStorageCard) {
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"\\"), FILE_ATTRIBUTE_DIRECTORY);
  // The card carries FILE_ATTRIBUTE_TEMPORARY besides the folder bit, which is what sets a volume
  // apart from a folder. Neither lower case nor a trailing backslash may lose that bit.
  EXPECT_EQ(GetFileAttributesW(u"\\storage card"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Storage Card", nullptr));
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Storage Card"), FILE_ATTRIBUTE_DIRECTORY)
      << "only a top-level folder is a volume";
}

TEST(Attributes, MissingEntriesAnswerInvalidWithTheReason) {
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Here the parent folder is missing too, which gives ERROR_PATH_NOT_FOUND. When only the last
  // name is missing the error is ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesW(u"\\None\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(SetFileAttributesW(u"\\My Documents\\none", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Attributes, SetWordsReadBackAndIgnoreWhatIsNotSettable) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "x"));
  // Seven bits go in and three come back. The ROM, directory and temporary bits are dropped
  // silently, and the call still succeeds.
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE | FILE_ATTRIBUTE_DIRECTORY |
                                            FILE_ATTRIBUTE_TEMPORARY));
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  // Setting replaces the whole word instead of adding to it, so NORMAL clears the three bits kept
  // above.
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_NORMAL);
  // The caller passes no directory bit, yet the folder still reports one: that bit comes from what
  // the entry is, not from the word that was set.
  ASSERT_TRUE(SetFileAttributesW(u"\\My Documents", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
}

TEST(Attributes, NewFileTakesTheAttributesItWasCreatedWith) {
  ScopedHandle file(file_test::Open(kFile, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(file.IsValid());
  // The word is already visible while the creating handle is open.
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_HIDDEN);
  file.Close();
  // Opening an existing file keeps its word; creating it anew replaces it.
  ScopedHandle again(file_test::Open(kFile, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_SYSTEM));
  // Closed before the next open, which asks for share mode 0 and would collide with a handle still
  // open on the file.
  again.Close();
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_HIDDEN);
  ScopedHandle replaced(file_test::Open(kFile, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  replaced.Close();
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_NORMAL);
}

TEST(Attributes, FollowTheFileThroughRenameMoveAndCopy) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(MoveFileW(kFile, u"\\My Documents\\renamed.wav"));
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\renamed.wav"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // This move crosses from a folder of the main store to the card, so the word has to travel with
  // the file across volumes.
  ASSERT_TRUE(MoveFileW(u"\\My Documents\\renamed.wav", u"\\Storage Card\\moved.wav"));
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\moved.wav"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  ASSERT_TRUE(CopyFileW(u"\\Storage Card\\moved.wav", u"\\Windows\\copy.wav", TRUE));
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\copy.wav"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

TEST(Attributes, FollowAFolderThroughRename) {
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Box", nullptr));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\Box\\in.txt", "x", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(u"\\My Documents\\Box", FILE_ATTRIBUTE_HIDDEN));
  // Only the folder is named in the call, but its word and the word of the file inside must both
  // be found under the new path afterwards.
  ASSERT_TRUE(MoveFileW(u"\\My Documents\\Box", u"\\Windows\\Crate"));
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Crate"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Crate\\in.txt"), FILE_ATTRIBUTE_HIDDEN);
}

TEST(Attributes, ReadOnlyFileCannotBeDeletedUntilCleared) {
  ASSERT_TRUE(WriteDeviceFile(kFile, "x", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Clearing the read-only bit is itself allowed on a read-only file; otherwise such a file could
  // not be deleted at all.
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(kFile));
}

TEST(Attributes, LinkToFolderIsNotReportedAsAFolder) {
  // The link is made with the host's symlink and points at a real folder, so following it would
  // find a directory.
  ASSERT_EQ(symlink(HostPath("\\Windows").c_str(), HostPath("\\My Documents\\loop").c_str()), 0);
  DWORD attributes = GetFileAttributesW(u"\\My Documents\\loop");
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  // The entry exists but lacks the directory bit, so code that descends wherever the bit is set
  // does not walk through the link.
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(Attributes, ExtendedQueryGivesSizeAndTimes) {
  ASSERT_TRUE(WriteDeviceFile(kFile, std::string(300, 'a'), FILE_ATTRIBUTE_ARCHIVE));
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.nFileSizeLow, 300u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // The high half of a FILETIME goes up once every 2^32 units of 100 ns, about 429 seconds,
  // counted from 1601. Zero would therefore mean that no real time was filled in.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  // GetFileExMaxInfoLevel only marks the end of the enumeration, so it is refused as a level even
  // though the path and the buffer are good.
  EXPECT_FALSE(GetFileAttributesExW(kFile, GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
