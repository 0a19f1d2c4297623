// The resource functions on the program's own resources (linked into every
// test program): strings in all buffer forms, raw resources, menus.

#include <gtest/gtest.h>
#include <windows.h>

#include "resource/MenuTemplate.h"

#include <cstring>
#include <string>

namespace {

// One LoadStringW call and its outcome. bufferMax may be at most 64, because the test reads
// buffer[bufferMax] in an array of 65.
struct StringLoad {
  const char* name;
  UINT id;
  int bufferMax;
  int expectedLength;
  const char16_t* expectedText;
};

void PrintTo(const StringLoad& load, std::ostream* out) { *out << load.name; }

class LoadString : public testing::TestWithParam<StringLoad> {};

TEST_P(LoadString, CopiesAtMostBufferMinusOneAndTerminates) {
  const StringLoad& load = GetParam();
  WCHAR buffer[65];  // one more than the largest bufferMax, to see overruns
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(LoadStringW(nullptr, load.id, buffer, load.bufferMax), load.expectedLength);
  EXPECT_EQ(std::u16string(buffer), load.expectedText);
  // For bufferMax 8 the call may write indexes 0 to 7, so index 8 must still hold the filler.
  EXPECT_EQ(buffer[load.bufferMax], u'#') << "wrote past the buffer";
}

// "Warning" has 7 characters and needs 8 with its terminator: 8 fits exactly, 7 leaves "Warnin",
// and the length returned is what was copied, not the full length. The id 0x10000 + 710 has 710 in
// its low 16 bits, so it would find "Warning" if the id were cut to a WORD.
INSTANTIATE_TEST_SUITE_P(
    Resource, LoadString,
    testing::Values(StringLoad{"WholeString", 710, 64, 7, u"Warning"},
                    StringLoad{"ExactFit", 710, 8, 7, u"Warning"},
                    StringLoad{"OneShort", 710, 7, 6, u"Warnin"},
                    StringLoad{"EightOfALongerText", 37005, 8, 7, u"Cannot "},
                    StringLoad{"OnlyRoomForTheNul", 711, 1, 0, u""},
                    StringLoad{"MissingEmptiesTheBuffer", 9, 64, 0, u""},
                    StringLoad{"IdAboveTheRange", 0x10000 + 710, 64, 0, u""}),
    [](const testing::TestParamInfo<StringLoad>& info) { return std::string(info.param.name); });

// With size 0 the buffer argument is really the address of a pointer, hence the cast. The pointer
// leads into the resource itself, so there is nothing to free. Building the u16string also relies
// on a terminator after the 20 characters counted.
TEST(LoadString, BufferSizeZeroGivesAReadOnlyPointerAndTheLength) {
  const WCHAR* text = nullptr;
  EXPECT_EQ(LoadStringW(nullptr, 37001, reinterpret_cast<LPWSTR>(&text), 0), 20);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Cannot open encoder!");
}

TEST(LoadString, NullBufferFailsWithInvalidParameter) {
  EXPECT_EQ(LoadStringW(nullptr, 710, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The type is asked for in lower case here and in upper case in the next test, and both must find
// the same kind of resource: type names ignore case.
TEST(Resource, WaveResourceIsFoundLoadedAndSized) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1216), u"wave");
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(nullptr, found);
  ASSERT_NE(loaded, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, 4), "RIFF");
  EXPECT_EQ(std::string(bytes + 8, 4), "WAVE");
  // A RIFF header stores the file size less 8 at offset 4, low byte first. Only its two low bytes
  // are used, which holds for sounds under 64 KB; the masks undo sign extension where char is
  // signed.
  EXPECT_EQ(SizeofResource(nullptr, found), 8 + (bytes[4] & 0xFF) + ((bytes[5] & 0xFF) << 8));
}

// A handle counts only if it is exactly the start of a directory entry. Both a pointer to
// unrelated memory and a real entry moved by 4 bytes must be refused.
TEST(Resource, UnknownResourcesAndForeignHandlesAreRefused) {
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1218), u"WAVE"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(nullptr, u"#1216", u"WAVES"), nullptr);
  unsigned char notAnEntry[16] = {};
  EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(notAnEntry)), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(notAnEntry)), 0u);
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1216), u"WAVE");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(reinterpret_cast<char*>(found) + 4)), nullptr);
}

TEST(Resource, MissingImagesFailAsNotFound) {
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// Raw template bytes and what the parser makes of them; items counts popups as well as their
// entries and is 0 for a refused template.
struct MenuCase {
  const char* name;
  std::string bytes;
  bool valid;
  size_t items;
};

void PrintTo(const MenuCase& menu, std::ostream* out) { *out << menu.name; }

// Packs each value as a 16-bit word, low byte first, as menu templates store them: 0x90 becomes
// the bytes 90 00.
std::string Words(std::initializer_list<int> words) {
  std::string bytes;
  for (int word : words) {
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>((word >> 8) & 0xFF);
  }
  return bytes;
}

class MenuTemplates : public testing::TestWithParam<MenuCase> {};

// A refusal must leave the list empty even when earlier items were readable: NoEndMark holds one
// complete item, yet 0 are expected.
TEST_P(MenuTemplates, AreReadOrRefusedWhole) {
  std::vector<platform::MenuTemplateItem> items;
  const MenuCase& menu = GetParam();
  EXPECT_EQ(platform::ParseMenuTemplate(menu.bytes.data(), DWORD(menu.bytes.size()), &items), menu.valid);
  EXPECT_EQ(items.size(), menu.items);
}

// After two header words each item starts with flags: 0x10 marks a popup, 0x80 the last of its
// level. A popup has no id word, so in the first case 0x90 is followed directly by "F"; then come
// item 1 "a" and item 2 "b" with 0x80, three in all. A separator is id 0 with empty text.
// OddLength ends in a stray byte, which is ignored once the end mark has been read.
INSTANTIATE_TEST_SUITE_P(
    Resource, MenuTemplates,
    testing::Values(
        MenuCase{"PopupWithTwoItems", Words({0, 0, 0x90, 'F', 0, 0, 1, 'a', 0, 0x80, 2, 'b', 0}), true, 3},
        MenuCase{"SeparatorLast", Words({0, 0, 0x80, 0, 0}), true, 1},
        MenuCase{"NoEndMark", Words({0, 0, 0, 1, 'a', 0}), false, 0},
        MenuCase{"TextRunsOut", Words({0, 0, 0x80, 1, 'a', 'b'}), false, 0},
        MenuCase{"PopupWithoutItems", Words({0, 0, 0x90, 'F', 0}), false, 0},
        MenuCase{"OddLength", Words({0, 0, 0x80, 1, 'a', 0}) + "x", true, 1},
        MenuCase{"WrongVersion", Words({1, 0, 0x80, 1, 'a', 0}), false, 0},
        MenuCase{"Empty", std::string(), false, 0}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

}  // namespace
