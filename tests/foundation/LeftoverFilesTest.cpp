// The list of partial files: what it removes (only the hidden files it
// lists with their identity, still the files the operation made), how it
// keeps the list in the registry while an operation runs, and what it
// makes of a damaged value.
#include "foundation/LeftoverFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/RegKey.h"

namespace {

constexpr const WCHAR* kKey = u"\\Software\\Tarvo\\Test";

void MakeFile(const WCHAR* path, DWORD attributes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Every character of the literal but its implicit terminator.
template <size_t N>
std::u16string Chars(const char16_t (&text)[N]) {
  return std::u16string(text, N - 1);
}

bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// A stored entry naming the file now at path with its identity.
std::u16string Identified(const WCHAR* path) {
  FileIdentity identity;
  EXPECT_TRUE(ReadFileIdentity(path, &identity));
  WCHAR text[kFileIdentityChars];
  FormatFileIdentity(identity, text);
  return std::u16string(path) + LeftoverFiles::kIdentitySeparator + text;
}

void StoreValue(DWORD type, const std::u16string& list) {
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  ASSERT_EQ(RegSetValueExW(key.Handle(), LeftoverFiles::kValueName, 0, type,
                           reinterpret_cast<const BYTE*>(list.data()), DWORD(list.size() * sizeof(WCHAR))),
            ERROR_SUCCESS);
}

// The stored list, entries separated by '|'; "-" when there is no value.
std::u16string StoredList() {
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  WCHAR list[4 * MAX_PATH] = {};
  DWORD size = sizeof list - 2 * sizeof(WCHAR);
  if (!key.Open(nullptr, FALSE) || !key.QueryValue(LeftoverFiles::kValueName, list, &size))
    return u"-";
  std::u16string text;
  for (const WCHAR* entry = list; *entry; entry += std::char_traits<char16_t>::length(entry) + 1)
    text += (text.empty() ? u"" : u"|") + std::u16string(entry);
  return text;
}

class LeftoverFilesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"\\Exports", nullptr)); }
  LeftoverFiles m_files;
};

// What a killed export left: the listed hidden file that is still the one
// it made goes at the next start; a folder, a file without the suffix, an
// unlisted partial file and one listed without its identity stay.
TEST_F(LeftoverFilesTest, OpeningRemovesTheListedFilesAndNothingElse) {
  MakeFile(u"\\Exports\\a.wav.part", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(u"\\Exports\\b.ogg.part", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(u"\\Exports\\c.ogg.part", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(u"\\Exports\\d.wav", FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(CreateDirectoryW(u"\\Exports\\e.part", nullptr));
  ASSERT_NO_FATAL_FAILURE(StoreValue(REG_MULTI_SZ, Identified(u"\\Exports\\a.wav.part") + Chars(u"\0") +
                                                       Chars(u"\\Exports\\B.OGG.PART\0\\Exports\\d.wav\0"
                                                             u"\\Exports\\e.part\0\0")));

  ASSERT_TRUE(m_files.Open(kKey));
  EXPECT_EQ(0, m_files.Sweep());
  EXPECT_FALSE(Exists(u"\\Exports\\a.wav.part"));
  EXPECT_TRUE(Exists(u"\\Exports\\b.ogg.part")) << "listed without its identity";
  EXPECT_TRUE(Exists(u"\\Exports\\c.ogg.part")) << "not listed";
  EXPECT_TRUE(Exists(u"\\Exports\\d.wav")) << "not a partial file's name";
  EXPECT_TRUE(Exists(u"\\Exports\\e.part")) << "a folder";
  EXPECT_EQ(u"-", StoredList());
  EXPECT_EQ(0, m_files.Count());
}

// An operation's file is listed before it exists and stays listed while
// it runs, untouched by sweeps; it is forgotten when released, or kept for
// later when the operation could not remove it.
TEST_F(LeftoverFilesTest, AClaimedFileIsListedUntilReleased) {
  BOOL listedBefore = TRUE;
  ASSERT_TRUE(m_files.Open(kKey));
  ASSERT_TRUE(m_files.Claim(u"\\Exports\\a.wav.part", &listedBefore));
  EXPECT_FALSE(listedBefore);
  EXPECT_EQ(u"\\Exports\\a.wav.part", StoredList());
  MakeFile(u"\\Exports\\a.wav.part", FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(0, m_files.Sweep());
  EXPECT_TRUE(Exists(u"\\Exports\\a.wav.part")) << "in use";
  EXPECT_FALSE(m_files.Claim(u"\\Exports\\A.WAV.part", &listedBefore)) << "in use by another operation";
  EXPECT_FALSE(m_files.Claim(u"\\Exports\\a.wav", &listedBefore)) << "no partial file's name";

  m_files.Release(u"\\Exports\\a.wav.part", TRUE);
  EXPECT_EQ(u"\\Exports\\a.wav.part", StoredList()) << "left behind";
  ASSERT_TRUE(m_files.Claim(u"\\Exports\\a.wav.part", &listedBefore));
  EXPECT_TRUE(listedBefore);
  m_files.Release(u"\\Exports\\a.wav.part", FALSE);
  EXPECT_EQ(u"-", StoredList());
  EXPECT_EQ(0, m_files.Count());
  EXPECT_TRUE(Exists(u"\\Exports\\a.wav.part")) << "releasing removes nothing";
}

// A listed file is removed only while it is still the hidden file the
// operation made: not once it is visible, read-only or a system file, nor
// when another file has taken its name. An operation that claims the name
// again removes what it made before, under the same rule.
TEST_F(LeftoverFilesTest, OnlyTheFileTheOperationMadeIsEverRemoved) {
  struct Case {
    const WCHAR* path;
    DWORD attributesAfter;  // 0: as made
    bool replaced;
    bool removed;
  };
  const Case cases[] = {
      {u"\\Exports\\ours.wav.part", 0, false, true},
      {u"\\Exports\\shown.wav.part", FILE_ATTRIBUTE_NORMAL, false, false},
      {u"\\Exports\\locked.wav.part", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, false, false},
      {u"\\Exports\\system.wav.part", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false, false},
      {u"\\Exports\\replaced.wav.part", 0, true, false},
  };
  BOOL listedBefore = FALSE;
  for (int sweep = 0; sweep < 2; ++sweep) {
    ASSERT_TRUE(m_files.Open(kKey));
    for (const Case& row : cases) {
      ASSERT_TRUE(m_files.Claim(row.path, &listedBefore));
      MakeFile(row.path, FILE_ATTRIBUTE_HIDDEN);
      ASSERT_TRUE(m_files.Made(row.path));
      m_files.Release(row.path, TRUE);
      if (row.replaced) {
        ASSERT_TRUE(DeleteFileW(row.path));
        Sleep(2);
        MakeFile(row.path, FILE_ATTRIBUTE_HIDDEN);
      }
      if (row.attributesAfter) {
        ASSERT_TRUE(SetFileAttributesW(row.path, row.attributesAfter));
      }
    }
    // The next start sweeps; the same export run again claims instead.
    ASSERT_TRUE(m_files.Open(kKey));
    if (sweep == 0) {
      EXPECT_EQ(0, m_files.Sweep());
    } else {
      for (const Case& row : cases) {
        ASSERT_TRUE(m_files.Claim(row.path, &listedBefore));
        EXPECT_TRUE(listedBefore);
        m_files.Release(row.path, FALSE);
      }
    }
    for (const Case& row : cases) {
      EXPECT_EQ(!row.removed, Exists(row.path)) << "case " << (&row - cases) << ", sweep " << sweep;
      SetFileAttributesW(row.path, FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(row.path);
    }
    EXPECT_EQ(u"-", StoredList());
  }
}

// A damaged value costs nothing but its own entries.
TEST_F(LeftoverFilesTest, ADamagedValueRemovesOnlyWhatItClearlyLists) {
  MakeFile(u"\\Exports\\a.wav.part", FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NO_FATAL_FAILURE(StoreValue(REG_SZ, u"\\Exports\\a.wav.part"));
  EXPECT_FALSE(m_files.Open(kKey));
  m_files.Sweep();
  EXPECT_TRUE(Exists(u"\\Exports\\a.wav.part")) << "not a list";

  // Without its terminators, and with a relative name.
  ASSERT_NO_FATAL_FAILURE(StoreValue(REG_MULTI_SZ, Chars(u"a.wav.part\0") + Identified(u"\\Exports\\a.wav.part")));
  EXPECT_TRUE(m_files.Open(kKey));
  EXPECT_EQ(1, m_files.Count());
  m_files.Sweep();
  EXPECT_FALSE(Exists(u"\\Exports\\a.wav.part"));
}

}  // namespace
