/*
 * Exercises the wide string and number functions on 16-bit units: copying, searching, comparing,
 * parsing and printing. Results are wrapped in std::u16string where the text matters, since
 * comparing raw pointers would compare addresses. Searches are compared as pointers into the
 * source, which also proves the position found. Parsing runs from a table that puts each text
 * through three functions and expects the same value from all of them. The tests share no state;
 * each works on its own local buffers.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

TEST(String, CopiesAndAppendsAsTheCLibraryDoes) {
  WCHAR buffer[16];
  EXPECT_EQ(wcslen(wcscpy(buffer, u"Rec")), 3u);
  wcscat(buffer, u"ord");
  EXPECT_EQ(std::u16string(buffer), u"Record");
  // The limit counts units taken from the source, so "ings" is appended without the "!" and a
  // terminator follows.
  wcsncat(buffer, u"ings!", 4);
  EXPECT_EQ(std::u16string(buffer), u"Recordings");

  // Six units with a limit of 5: the last one shows whether wcsncpy writes past its limit.
  WCHAR padded[6];
  for (WCHAR& unit : padded)
    unit = u'#';
  // A short source is padded with zeros up to the limit, not merely terminated.
  wcsncpy(padded, u"ab", 5);
  EXPECT_EQ(std::u16string(padded, 6), std::u16string(u"ab\0\0\0#", 6));
  wcsncpy(padded, u"abcdefgh", 5);  // too long: not terminated
  EXPECT_EQ(std::u16string(padded, 6), u"abcde#");
  EXPECT_EQ(wcsnlen(padded, 5), 5u);
}

TEST(String, SearchesFindFirstAndLast) {
  // The backslashes sit at 0, 13 and 17, "rec" starts at 14, and the dots are at 19 and 21. The
  // offsets below follow from these.
  const WCHAR* path = u"\\My Documents\\rec\\a.b.ogg";
  EXPECT_EQ(wcschr(path, u'\\'), path);
  EXPECT_EQ(wcsrchr(path, u'.'), path + 21);
  EXPECT_EQ(wcsrchr(path, u'\\'), path + 17);
  EXPECT_EQ(wcschr(path, u'z'), nullptr);
  // The terminator counts as part of the string, so searching for zero finds the end.
  EXPECT_EQ(wcschr(path, 0), path + wcslen(path));
  EXPECT_EQ(wcsstr(path, u"rec"), path + 14);
  EXPECT_EQ(wcsstr(path, u""), path);
  EXPECT_EQ(wcsstr(path, u"recs"), nullptr);
  EXPECT_EQ(wcspbrk(path, u".r"), path + 14);
  EXPECT_EQ(wcsspn(u"  x", u" "), 2u);
  EXPECT_EQ(wcscspn(u"abc;d", u";,"), 3u);
  EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
  EXPECT_GT(wcscmp(u"\u00e9", u"z"), 0);  // by code unit
  EXPECT_EQ(wcsncmp(u"abX", u"abY", 2), 0);
}

TEST(String, KernelStringCallsTolerateNullAndAlwaysTerminate) {
  WCHAR buffer[4];
  // The size includes the terminator, so 4 leaves room for three characters.
  lstrcpynW(buffer, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(lstrlenW(nullptr), 0);
  // Null compares equal to an empty string.
  EXPECT_EQ(lstrcmpW(nullptr, u""), 0);
  WCHAR* copy = _wcsdup(u"dup");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"dup");
  // The duplicate is allocated from the C heap and belongs to the caller.
  std::free(copy);
}

struct NumberCase {
  const char* name;
  const WCHAR* text;
  LONG value;
  // Blanks and the sign count as read, so " \t-42abc" uses 5 units. Without any digit nothing
  // counts, so "-x" uses 0. Overflowing digits are still consumed.
  size_t used;  // units read by wcstol in base 10
};

class WtolTest : public testing::TestWithParam<NumberCase> {};

TEST_P(WtolTest, ParsesDecimalAndSaturates) {
  EXPECT_EQ(_wtol(GetParam().text), GetParam().value);
  EXPECT_EQ(_wtoi(GetParam().text), GetParam().value);
  WCHAR* end = nullptr;
  EXPECT_EQ(wcstol(GetParam().text, &end, 10), GetParam().value);
  EXPECT_EQ(static_cast<size_t>(end - GetParam().text), GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(Number, WtolTest,
                         testing::Values(NumberCase{"Plain", u"401", 401, 3},
                                         NumberCase{"BlanksSignAndTail", u" \t-42abc", -42, 5},
                                         NumberCase{"Plus", u"+7", 7, 2},
                                         NumberCase{"Empty", u"", 0, 0},
                                         NumberCase{"NoDigits", u"-x", 0, 0},
                                         NumberCase{"Maximum", u"2147483647", 2147483647, 10},
                                         NumberCase{"AboveMaximum", u"2147483648", 2147483647, 10},
                                         NumberCase{"FarAbove", u"99999999999999999999", 2147483647, 20},
                                         NumberCase{"Minimum", u"-2147483648", INT32_MIN, 11},
                                         NumberCase{"BelowMinimum", u"-2147483649", INT32_MIN, 11}),
                         [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

// Base 0 takes the base from the prefix: 0x means 16 and a leading 0 means 8, so "017" is 15.
TEST(Number, BasesAndUnsignedForms) {
  WCHAR* end = nullptr;
  const WCHAR* hex = u"0x1Fz";
  EXPECT_EQ(wcstol(hex, &end, 16), 31);
  EXPECT_EQ(end, hex + 4);
  EXPECT_EQ(wcstol(hex, nullptr, 0), 31);
  EXPECT_EQ(wcstol(u"017", nullptr, 0), 15);
  const WCHAR* bare = u"0xg";
  EXPECT_EQ(wcstol(bare, &end, 0), 0);
  EXPECT_EQ(end, bare + 1);  // the "0" only
  EXPECT_EQ(wcstol(u"zz", nullptr, 36), 35 * 36 + 35);
  // Base 1 is not a valid base, so the result is 0.
  EXPECT_EQ(wcstol(u"12", &end, 1), 0);
  EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 0xFFFFFFFFu);
  // A minus sign is accepted and the value negated modulo 2^32, so -1 becomes the maximum without
  // counting as overflow.
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(wcstoul(u"ffff", nullptr, 16), 0xFFFFu);
  EXPECT_EQ(_wtoi64(u"-1099511627776"), -1099511627776LL);
  EXPECT_EQ(_wtol(nullptr), 0);
}

TEST(Number, PrintsInAnyRadix) {
  WCHAR buffer[40];
  EXPECT_EQ(std::u16string(_itow(-123, buffer, 10)), u"-123");
  // Only radix 10 prints a sign; other radixes show the 32-bit pattern, so -1 is eight f digits.
  EXPECT_EQ(std::u16string(_itow(-1, buffer, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(_ltow(INT32_MIN, buffer, 10)), u"-2147483648");
  EXPECT_EQ(std::u16string(_ultow(0xFFFFFFFFu, buffer, 2)), std::u16string(32, u'1'));
  EXPECT_EQ(std::u16string(_itow(0, buffer, 10)), u"0");
}

}  // namespace
