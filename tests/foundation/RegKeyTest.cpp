/*
 * Checks RegKey and the helpers WriteRegString and ReadRegString on keys under HKEY_LOCAL_MACHINE.
 * Where a test needs a type or length the setters do not give, SetRaw stores the bytes through the
 * plain registry API and RegKey then reads them; KeyExists looks at the outcome without going
 * through RegKey. Tests leave keys behind, yet some count on a key being new or on exactly two
 * subkeys, so they need a fresh registry.
 */
#include <gtest/gtest.h>

#include "foundation/RegKey.h"

#include <string>
#include <vector>

namespace {

constexpr const WCHAR* kKey = u"Software\\Tarvo\\Test";

// Stores the bytes as they are, embedded zeros included, since the length comes from bytes.size().
// A failing ASSERT leaves just this function, and the calling test goes on.
void SetRaw(const WCHAR* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           DWORD(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool KeyExists(HKEY root, const WCHAR* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

TEST(RegKey, TypedValuesRoundTrip) {
  {
    RegKey key(kKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    // After Open, LastType holds the create disposition, so this check fails if the key was
    // already there.
    EXPECT_EQ(key.LastType(), DWORD(REG_CREATED_NEW_KEY));
    EXPECT_TRUE(key.SetDword(u"Volume", 0xDEADBEEF));
    EXPECT_TRUE(key.SetString(u"RecDir", u"\\My Documents"));
    const BYTE preset[3] = {1, 2, 3};
    DWORD size = sizeof preset;
    EXPECT_TRUE(key.SetBinary(u"Preset", preset, &size));
  }
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, FALSE));
  DWORD volume = 0;
  EXPECT_TRUE(key.QueryDword(u"Volume", &volume));
  EXPECT_EQ(volume, 0xDEADBEEFu);
  WCHAR text[32];
  EXPECT_TRUE(key.QueryString(u"RecDir", text, 32));
  EXPECT_EQ(std::u16string(text), u"\\My Documents");
  // A query replaces the disposition with the type of the value it read.
  EXPECT_EQ(key.LastType(), DWORD(REG_SZ));
  BYTE preset[8] = {};
  DWORD size = sizeof preset;
  EXPECT_TRUE(key.QueryValue(u"Preset", preset, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(key.LastType(), DWORD(REG_BINARY));
  EXPECT_EQ(preset[2], 3);
  EXPECT_TRUE(key.DeleteValue(u"Preset"));
  EXPECT_FALSE(key.QueryValue(u"Preset", preset, &size));
}

struct DwordCase {
  const char* name;
  DWORD type;
  std::string bytes;
  bool read;
  DWORD expected;  // the caller's 77 when not read
};

void PrintTo(const DwordCase& row, std::ostream* out) { *out << row.name; }

class QueryDwordCases : public testing::TestWithParam<DwordCase> {};

// The length decides, not the type: four bytes are read lowest first, so 01 02 03 04 gives
// 0x04030201 even as REG_BINARY, while two, eight or no bytes fail and leave the caller's 77 in
// place.
TEST_P(QueryDwordCases, ReadOnlyExactlyFourBytes) {
  SetRaw(u"Value", GetParam().type, GetParam().bytes);
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, FALSE));
  DWORD value = 77;
  EXPECT_EQ(key.QueryDword(u"Value", &value) != FALSE, GetParam().read);
  EXPECT_EQ(value, GetParam().expected);
}

// The string lengths are spelled out because a literal alone would end at its first zero byte,
// making the Dword row two bytes long.
INSTANTIATE_TEST_SUITE_P(
    RegKey, QueryDwordCases,
    testing::Values(DwordCase{"Dword", REG_DWORD, std::string("\x07\x04\0\0", 4), true, 0x0407},
                    DwordCase{"FourByteBinary", REG_BINARY, std::string("\x01\x02\x03\x04", 4), true, 0x04030201},
                    DwordCase{"TwoByteBinary", REG_BINARY, std::string("\x07\x04", 2), false, 77},
                    DwordCase{"EightByteBinary", REG_BINARY, std::string(8, '\x01'), false, 77},
                    DwordCase{"Empty", REG_BINARY, std::string(), false, 77},
                    DwordCase{"String", REG_SZ, std::string("1\0\0\0", 4), true, 0x31}),
    [](const testing::TestParamInfo<DwordCase>& info) { return std::string(info.param.name); });

TEST(RegKey, QueryStringCutsAndAlwaysTerminates) {
  // Eight letters and a terminator in UTF-16 make 18 bytes. Room for 5 characters gives abcd plus
  // the terminator, so text[5] keeps its #; room for 9 holds the whole name.
  SetRaw(u"Name", REG_SZ, std::string("a\0b\0c\0d\0e\0f\0g\0h\0\0\0", 18));
  // Four bytes with no terminator among them, so the query has to add one.
  SetRaw(u"NoNul", REG_BINARY, std::string("x\0y\0", 4));
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, FALSE));
  WCHAR text[16];
  std::fill(std::begin(text), std::end(text), u'#');
  EXPECT_TRUE(key.QueryString(u"Name", text, 5));
  EXPECT_EQ(std::u16string(text), u"abcd");
  EXPECT_EQ(text[5], u'#');
  EXPECT_TRUE(key.QueryString(u"Name", text, 9));
  EXPECT_EQ(std::u16string(text), u"abcdefgh");
  EXPECT_TRUE(key.QueryString(u"NoNul", text, 16));
  EXPECT_EQ(std::u16string(text), u"xy");
  EXPECT_TRUE(key.QueryString(u"Name", nullptr, 0));
  EXPECT_FALSE(key.QueryString(u"Missing", text, 16));
  EXPECT_EQ(text[0], 0);
  EXPECT_FALSE(key.QueryString(u"Missing", nullptr, 0));
}

TEST(RegKey, TrailingBackslashesNameTheSameKey) {
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Test\\\\", u"A", u"x"));
  WCHAR text[8];
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, kKey, u"A", text, 8));
  EXPECT_EQ(std::u16string(text), u"x");
  RegKey key(u"Software\\Tarvo\\", HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(u"Test", FALSE));
  EXPECT_TRUE(key.QueryString(u"A", text, 8));
}

TEST(RegKey, EmptyOrOverlongPathsOpenNothing) {
  // Nothing is left once the trailing backslashes are dropped, and the root itself must not be
  // opened in its place.
  RegKey root(u"\\\\", HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(root.Open(nullptr, TRUE));
  EXPECT_FALSE(root.Open(u"", FALSE));
  RegKey none(nullptr, HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(none.Open(nullptr, FALSE));
  // 250 characters, a backslash and 8 more make 259, which still opens; one character more is
  // refused.
  std::u16string longPath(250, u'k');
  RegKey deep(longPath.c_str(), HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(deep.Open(u"12345678", TRUE));   // 259 characters
  EXPECT_FALSE(deep.Open(u"123456789", TRUE));  // 260
}

TEST(RegKey, NullTextWritesNothing) {
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  EXPECT_FALSE(key.SetString(u"A", nullptr));
  EXPECT_FALSE(key.QueryString(u"A", nullptr, 0));
  // The key is created before the null text is refused, so it stays behind.
  EXPECT_FALSE(WriteRegString(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Made", u"A", nullptr));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Made"));
}

TEST(RegKey, SubKeysAreEnumeratedAndDeleted) {
  RegKey key(kKey, HKEY_LOCAL_MACHINE);
  // Creating One and Two also creates their parent, so the third Open finds an existing key.
  ASSERT_TRUE(key.Open(u"One", TRUE));
  ASSERT_TRUE(key.Open(u"Two", TRUE));
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  EXPECT_EQ(key.LastType(), DWORD(REG_OPENED_EXISTING_KEY));
  std::vector<std::u16string> names;
  WCHAR name[32];
  for (DWORD index = 0;; ++index) {
    DWORD chars = 32;
    if (!key.EnumSubKey(index, name, &chars))
      break;
    names.push_back(name);
  }
  EXPECT_EQ(names.size(), 2u);
  EXPECT_TRUE(key.DeleteSubKey(u"One"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Test\\One"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Test\\Two"));
  EXPECT_TRUE(key.Flush());
  EXPECT_TRUE(key.Close());
  EXPECT_TRUE(key.Close());
  EXPECT_FALSE(key.Flush());
  EXPECT_FALSE(key.EnumSubKey(0, name, nullptr));
}

}  // namespace
