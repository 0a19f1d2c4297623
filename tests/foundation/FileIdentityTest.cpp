// A file's identity: read from the file at a path, told apart from a file
// that later takes the same name, and kept as text that reads back only
// as written.
#include "foundation/FileIdentity.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// CREATE_NEW fails while the name is taken, so the second use also proves that the first file is
// gone. A fatal assertion leaves only this helper, which is why callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void MakeFile(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(FileIdentity, TellsTheFileFromOneThatTookItsName) {
  ASSERT_NO_FATAL_FAILURE(MakeFile(u"\\My Documents\\a.wav"));
  FileIdentity made;
  ASSERT_TRUE(ReadFileIdentity(u"\\My Documents\\a.wav", &made));
  ASSERT_TRUE(SetFileAttributesW(u"\\My Documents\\a.wav", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(StillSameFile(u"\\my documents\\A.WAV", made)) << "the same file, shown, named without case";
  ASSERT_TRUE(DeleteFileW(u"\\My Documents\\a.wav"));
  EXPECT_FALSE(StillSameFile(u"\\My Documents\\a.wav", made));
  // Puts a gap between the two creations, so that their times can differ.
  Sleep(2);
  ASSERT_NO_FATAL_FAILURE(MakeFile(u"\\My Documents\\a.wav"));
  EXPECT_FALSE(StillSameFile(u"\\My Documents\\a.wav", made)) << "a new file of that name";

  ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\folder", nullptr));
  FileIdentity other;
  // Refused are a folder, both wildcards, a path without its leading backslash and a missing file.
  for (const WCHAR* path : {u"\\My Documents\\folder", u"\\My Documents\\*.wav", u"\\My Documents\\?.wav",
                            u"My Documents\\a.wav", u"\\My Documents\\missing.wav"})
    EXPECT_FALSE(ReadFileIdentity(path, &other)) << std::u16string(path).size();
}

TEST(FileIdentity, TextReadsBackOnlyAsWritten) {
  // Each number becomes eight upper-case hex digits, padded with zeros. The pair is written with
  // its second member first, so 01D2E3F4 comes before 89ABCDEF.
  const FileIdentity identity = {0x00A1B2C3, {0x89ABCDEF, 0x01D2E3F4}};
  WCHAR text[kFileIdentityChars];
  FormatFileIdentity(identity, text);
  EXPECT_EQ(std::u16string(text), u"00A1B2C3-01D2E3F489ABCDEF");
  FileIdentity read = {};
  ASSERT_TRUE(ParseFileIdentity(text, &read));
  EXPECT_TRUE(IsSameFile(read, identity));

  for (const WCHAR* bad : {u"", u"00A1B2C3", u"00A1B2C3-01D2E3F489ABCDE", u"00A1B2C3-01D2E3F489ABCDEF0",
                           u"00A1B2C3+01D2E3F489ABCDEF", u"00a1b2c3-01D2E3F489ABCDEF", u"00A1B2C3-01D2E3F4 9ABCDEF"}) {
    // Starts out filled, so that the check below can show that a refused text leaves the output as
    // it was.
    FileIdentity untouched = identity;
    EXPECT_FALSE(ParseFileIdentity(bad, &untouched)) << std::u16string(bad).size();
    EXPECT_TRUE(IsSameFile(untouched, identity));
  }
  EXPECT_FALSE(ParseFileIdentity(nullptr, &read));
}

}  // namespace
