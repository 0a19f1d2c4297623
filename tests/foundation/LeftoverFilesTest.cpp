// The list of partial files: what it removes (only what it lists, whatever
// the attributes), how it keeps the list in the registry while an operation
// runs, and what it makes of a damaged value.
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

// What a killed export left: the listed files go at the next start, hidden
// or made visible just before the end; a folder, a file without the suffix
// and an unlisted partial file stay.
TEST_F(LeftoverFilesTest, OpeningRemovesTheListedFilesAndNothingElse) {
  MakeFile(u"\\Exports\\a.wav.part", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(u"\\Exports\\b.ogg.part", FILE_ATTRIBUTE_NORMAL);
  MakeFile(u"\\Exports\\c.ogg.part", FILE_ATTRIBUTE_HIDDEN);
  MakeFile(u"\\Exports\\d.wav", FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(CreateDirectoryW(u"\\Exports\\e.part", nullptr));
  ASSERT_NO_FATAL_FAILURE(StoreValue(REG_MULTI_SZ, Chars(u"\\Exports\\a.wav.part\0\\Exports\\B.OGG.PART\0"
                                                         u"\\Exports\\d.wav\0\\Exports\\e.part\0\0")));

  ASSERT_TRUE(m_files.Open(kKey));
  EXPECT_EQ(0, m_files.Sweep());
  EXPECT_FALSE(Exists(u"\\Exports\\a.wav.part"));
  EXPECT_FALSE(Exists(u"\\Exports\\b.ogg.part"));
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

// A damaged value costs nothing but its own entries.
TEST_F(LeftoverFilesTest, ADamagedValueRemovesOnlyWhatItClearlyLists) {
  MakeFile(u"\\Exports\\a.wav.part", FILE_ATTRIBUTE_HIDDEN);
  ASSERT_NO_FATAL_FAILURE(StoreValue(REG_SZ, u"\\Exports\\a.wav.part"));
  EXPECT_FALSE(m_files.Open(kKey));
  m_files.Sweep();
  EXPECT_TRUE(Exists(u"\\Exports\\a.wav.part")) << "not a list";

  // Without its terminators, and with a relative name.
  ASSERT_NO_FATAL_FAILURE(StoreValue(REG_MULTI_SZ, Chars(u"a.wav.part\0\\Exports\\a.wav.part")));
  EXPECT_TRUE(m_files.Open(kKey));
  EXPECT_EQ(1, m_files.Count());
  m_files.Sweep();
  EXPECT_FALSE(Exists(u"\\Exports\\a.wav.part"));
}

}  // namespace
