/*
 * Checks the calls that act on whole entries: creating and removing folders, deleting, moving,
 * copying and replacing files, and asking for free space. Each test builds its entries with
 * WriteDeviceFile or CreateDirectoryW, runs the call, then reads contents or attributes back to
 * see that a refused call changed nothing. Refusals go through ExpectFailure, which ties the
 * failed result to its exact error code. Names are often given in another case than the stored
 * one, since lookups have to ignore case.
 */
#include "platform/file/FileTestSupport.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using file_test::ReadDeviceFile;
using file_test::WriteDeviceFile;
using testing_support::HostPath;

namespace {

// The argument is evaluated before the body runs, so the last error read here is the one left by
// the call under test. It uses EXPECT and not ASSERT, so the test carries on after a mismatch. A
// failure is reported at these lines rather than at the caller's.
void ExpectFailure(BOOL result, DWORD error) {
  EXPECT_FALSE(result);
  EXPECT_EQ(GetLastError(), error);
}

TEST(Folders, CreateAndRemove) {
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Voice Notes", nullptr));
  EXPECT_EQ(GetFileAttributesW(u"\\MY DOCUMENTS\\voice notes"), FILE_ATTRIBUTE_DIRECTORY);
  // A name that differs only in case counts as the same folder.
  ExpectFailure(CreateDirectoryW(u"\\My Documents\\VOICE NOTES", nullptr), ERROR_ALREADY_EXISTS);
  // A missing parent is not created along the way.
  ExpectFailure(CreateDirectoryW(u"\\Missing\\Voice Notes", nullptr), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\Voice Notes\\a.wav", "x"));
  // The folder must be emptied first: removal does not take contents with it.
  ExpectFailure(RemoveDirectoryW(u"\\My Documents\\Voice Notes"), ERROR_DIR_NOT_EMPTY);
  ASSERT_TRUE(DeleteFileW(u"\\My Documents\\Voice Notes\\a.wav"));
  EXPECT_TRUE(RemoveDirectoryW(u"\\my documents\\voice notes"));
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Voice Notes"), INVALID_FILE_ATTRIBUTES);
}

TEST(Folders, RemoveRefusesFilesTheRootAndVolumes) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\a.wav", "x"));
  // An existing file gives ERROR_DIRECTORY, while a name that is not there gives
  // ERROR_FILE_NOT_FOUND, so callers can tell the two apart.
  ExpectFailure(RemoveDirectoryW(u"\\My Documents\\a.wav"), ERROR_DIRECTORY);
  ExpectFailure(RemoveDirectoryW(u"\\My Documents\\none"), ERROR_FILE_NOT_FOUND);
  ExpectFailure(RemoveDirectoryW(u"\\"), ERROR_ACCESS_DENIED);
  ExpectFailure(RemoveDirectoryW(u"\\Storage Card"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
}

TEST(DeleteFile, RemovesFilesAndRefusesTheRest) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\a.wav", "x"));
  EXPECT_TRUE(DeleteFileW(u"\\MY DOCUMENTS\\A.WAV"));
  // The delete above used upper case; this second one fails because that call removed the same
  // file.
  ExpectFailure(DeleteFileW(u"\\My Documents\\a.wav"), ERROR_FILE_NOT_FOUND);
  ExpectFailure(DeleteFileW(u"\\Missing\\a.wav"), ERROR_PATH_NOT_FOUND);
  // A folder is refused by DeleteFileW even though it exists; RemoveDirectoryW is the call for it.
  ExpectFailure(DeleteFileW(u"\\My Documents"), ERROR_ACCESS_DENIED);
}

TEST(MoveFile, RenamesAndMovesFilesAndFolders) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\a.wav", "sound"));
  ASSERT_TRUE(MoveFileW(u"\\my documents\\A.WAV", u"\\My Documents\\Renamed.wav"));
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\Renamed.wav"), "sound");
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\a.wav"), "<missing>");
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Box", nullptr));
  ASSERT_TRUE(MoveFileW(u"\\My Documents\\Renamed.wav", u"\\My Documents\\Box\\in.wav"));
  // The folder goes to the card with its file inside. The read below then finds that file through
  // a path in a different case.
  ASSERT_TRUE(MoveFileW(u"\\My Documents\\Box", u"\\Storage Card\\Box"));
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card\\box\\IN.WAV"), "sound");
}

TEST(MoveFile, ChangingOnlyTheCaseOfANameWorks) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\memo.wav", "x"));
  // Ignoring case, the target name already exists, but it is the source itself, so the check for
  // an existing target must let it pass.
  ASSERT_TRUE(MoveFileW(u"\\My Documents\\memo.wav", u"\\My Documents\\Memo.WAV"));
  // Read through the host path, because a device lookup ignores case and would succeed even if the
  // stored name had not changed.
  EXPECT_EQ(testing_support::ReadHostFile(HostPath("\\My Documents\\Memo.WAV")), "x");
}

TEST(MoveFile, RefusesAnExistingTargetAndKeepsBothFiles) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\a.wav", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\b.wav", "b"));
  ExpectFailure(MoveFileW(u"\\My Documents\\a.wav", u"\\My Documents\\B.WAV"), ERROR_ALREADY_EXISTS);
  // A folder in the way counts as an existing target too, not just a file.
  ExpectFailure(MoveFileW(u"\\My Documents\\a.wav", u"\\Windows"), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\a.wav"), "a");
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\b.wav"), "b");
}

TEST(MoveFile, RefusesMissingSourcesFixedEntriesAndLoops) {
  ExpectFailure(MoveFileW(u"\\My Documents\\none", u"\\My Documents\\x"), ERROR_FILE_NOT_FOUND);
  ExpectFailure(MoveFileW(u"\\Storage Card", u"\\Card"), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Box", nullptr));
  // A folder moved into itself would be cut off from the tree, so the call is refused and Box
  // stays where it was.
  ExpectFailure(MoveFileW(u"\\My Documents\\Box", u"\\My Documents\\Box\\Inner"), ERROR_ACCESS_DENIED);
  ExpectFailure(MoveFileW(u"\\My Documents\\Box", u"\\Missing\\Box"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Box"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(CopyFile, CopiesContentsAndHonoursFailIfExists) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\a.wav", std::string(200000, 'q')));
  ASSERT_TRUE(CopyFileW(u"\\My Documents\\a.wav", u"\\Storage Card\\a.wav", TRUE));
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card\\a.wav"), std::string(200000, 'q'));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\b.wav", "short"));
  // TRUE means fail if the target exists. The code is ERROR_FILE_EXISTS here, whereas MoveFileW
  // answers ERROR_ALREADY_EXISTS in the same situation.
  ExpectFailure(CopyFileW(u"\\My Documents\\b.wav", u"\\Storage Card\\A.WAV", TRUE), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card\\a.wav").size(), 200000u);
  // The new contents are 5 bytes and the old were 200000, so reading back exactly "short" shows
  // that no tail of the old file remains.
  ASSERT_TRUE(CopyFileW(u"\\My Documents\\b.wav", u"\\Storage Card\\A.WAV", FALSE));
  EXPECT_EQ(ReadDeviceFile(u"\\Storage Card\\a.wav"), "short");
}

TEST(CopyFile, RefusesMissingSourcesFoldersAndReadOnlyTargets) {
  ExpectFailure(CopyFileW(u"\\My Documents\\none", u"\\My Documents\\x", FALSE), ERROR_FILE_NOT_FOUND);
  ExpectFailure(CopyFileW(u"\\My Documents", u"\\Windows\\x", FALSE), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\a.wav", "a"));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\ro.wav", "ro", FILE_ATTRIBUTE_READONLY));
  // FALSE permits replacing a target, but not one that is read-only.
  ExpectFailure(CopyFileW(u"\\My Documents\\a.wav", u"\\My Documents\\ro.wav", FALSE), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\ro.wav"), "ro");
  // Source and target are one file. Emptying the target first would destroy the source, so the
  // call must fail before it touches the contents.
  ExpectFailure(CopyFileW(u"\\My Documents\\a.wav", u"\\My Documents\\a.wav", FALSE), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\a.wav"), "a");
}

TEST(DeleteAndRenameFile, ReplacesTheOldFileInOneStep) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\~Recycle.trb", "old index"));
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\~Recycle.trb2", "new index", FILE_ATTRIBUTE_HIDDEN));
  // The first argument is the file to be replaced and the second the one that takes over its name.
  // Afterwards the old name holds "new index" and the second name is gone.
  ASSERT_TRUE(DeleteAndRenameFile(u"\\My Documents\\~recycle.TRB", u"\\My Documents\\~Recycle.trb2"));
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\~Recycle.trb"), "new index");
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\~Recycle.trb2"), INVALID_FILE_ATTRIBUTES);
}

TEST(DeleteAndRenameFile, NeedsBothFilesAndAWritableTarget) {
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\new", "new"));
  // The file to be replaced must exist, so this call is no substitute for a plain rename.
  ExpectFailure(DeleteAndRenameFile(u"\\My Documents\\old", u"\\My Documents\\new"), ERROR_FILE_NOT_FOUND);
  ExpectFailure(DeleteAndRenameFile(u"\\My Documents\\new", u"\\My Documents\\none"), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\old", "old", FILE_ATTRIBUTE_READONLY));
  // A refusal must come before either file is touched: both contents are checked below.
  ExpectFailure(DeleteAndRenameFile(u"\\My Documents\\old", u"\\My Documents\\new"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\old"), "old");
  EXPECT_EQ(ReadDeviceFile(u"\\My Documents\\new"), "new");
}

TEST(FreeSpace, AnswersSaneFiguresForStoresAndRefusesMissingFolders) {
  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\Storage Card", &available, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  // The space available to the caller may be less than the free space of the volume, but not more.
  EXPECT_LE(available.QuadPart, free.QuadPart);
  // Results that are not wanted may be null, and so may the folder, as the next call shows.
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\", nullptr, &total, nullptr));
  EXPECT_TRUE(GetDiskFreeSpaceExW(nullptr, &available, nullptr, nullptr));
  ExpectFailure(GetDiskFreeSpaceExW(u"\\No Card", &available, &total, &free), ERROR_PATH_NOT_FOUND);

  STORE_INFORMATION store = {};
  ASSERT_TRUE(GetStoreInformation(&store));
  EXPECT_GT(store.dwStoreSize, 0u);
  EXPECT_LE(store.dwFreeSize, store.dwStoreSize);
  ExpectFailure(GetStoreInformation(nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
