/*
 * Pins down the text and return values of the platform's printf family, where they differ from
 * standard C above all. The table rows each format through Wide and are compared as UTF-8. The
 * tests after it cover the 8-bit forms and then what each function does when its buffer is full:
 * _snwprintf may leave it unterminated, counted swprintf cuts and terminates, and wsprintf stops
 * at a fixed limit.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "text/Utf.h"

namespace {

// A negative result means the text did not fit, and "<cut>" then shows up in the failed
// comparison. Otherwise the string is built from the returned length, not by looking for a NUL.
std::u16string Wide(const WCHAR* format, ...) {
  WCHAR buffer[512];
  va_list arguments;
  va_start(arguments, format);
  int length = vswprintf(buffer, 512, format, arguments);
  va_end(arguments);
  return length < 0 ? u"<cut>" : std::u16string(buffer, length);
}

std::string Narrow(const char* format, ...) {
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  // _vsnprintf may fill the buffer to the last byte without a NUL, so the returned length decides
  // where the text ends.
  int length = _vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  return length < 0 ? "<cut>" : std::string(buffer, length);
}

struct FormatCase {
  const char* name;
  // A plain function pointer, which lambdas without captures convert to. Each row thus makes its
  // own variadic call with arguments of the exact types under test.
  std::u16string (*format)();
  const char16_t* expected;
};

// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const FormatCase& row, std::ostream* out) {
  *out << row.name;
}

class FormatTableTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTableTest, GivesThePlatformsText) {
  EXPECT_EQ(platform::ToUtf8(GetParam().format()), platform::ToUtf8(GetParam().expected));
}

// A valid target for %n, which the table expects to be consumed without printing anything; the 3
// after it must still reach %d.
int g_ignored;

// In wide formats %s takes a wide string and %S a narrow one. The short forms keep the low bits:
// 70000 - 65536 is 4464 and 300 - 256 is 44. A negative star width aligns left, and a negative
// star precision counts as none given.
const FormatCase kFormatCases[] = {
    {"Decimal", [] { return Wide(u"%d|%d|%i", 0, -17, 2147483647); }, u"0|-17|2147483647"},
    {"UnsignedOfMinusOne", [] { return Wide(u"%u", -1); }, u"4294967295"},
    {"HexLowerAndUpper", [] { return Wide(u"%x %X", 0xBEEF, 0xBEEF); }, u"beef BEEF"},
    {"LanguageSuffix", [] { return Wide(u"%s\\%04x", u"VersionInfo", 0x407); }, u"VersionInfo\\0407"},
    {"KeyNameWidthTwo", [] { return Wide(u"40%2x|40%2x", 0xC1, 0x5); }, u"40c1|40 5"},
    {"ZeroPadded", [] { return Wide(u"%02d:%02d %03d", 7, 45, 5); }, u"07:45 005"},
    {"WidthThree", [] { return Wide(u"[%3d][%-3d]", 5, 5); }, u"[  5][5  ]"},
    {"SignFlags", [] { return Wide(u"%+d % d %+d", 5, 5, -5); }, u"+5  5 -5"},
    {"PrecisionOnIntegers", [] { return Wide(u"%.3d|%.0d|%5.3d", 7, 0, -7); }, u"007|| -007"},
    {"ZeroFlagIgnoredWithPrecision", [] { return Wide(u"%05.2d", 3); }, u"   03"},
    {"AlternateForms", [] { return Wide(u"%#x %#X %#o %#x", 255, 255, 8, 0); }, u"0xff 0XFF 010 0"},
    {"LongIsThirtyTwoBits", [] { return Wide(u"%ld %lu %lx", static_cast<LONG>(-2), 0xFFFFFFFFu, 0x80000000u); },
     u"-2 4294967295 80000000"},
    {"SixtyFourBits", [] { return Wide(u"%I64d %I64u %lld", -1099511627776LL, 18446744073709551615ULL, 1LL << 40); },
     u"-1099511627776 18446744073709551615 1099511627776"},
    {"PointerSized", [] { return Wide(u"%Iu %zu %Id", static_cast<size_t>(1) << 33, static_cast<size_t>(3),
                                      static_cast<intptr_t>(-4)); },
     u"8589934592 3 -4"},
    {"ShortAndCharSizes", [] { return Wide(u"%hd %hu %hhu", 70000, 70000, 300); }, u"4464 4464 44"},
    {"FloatPrecision", [] { return Wide(u"%.2f|%.1f|%f", 3.14159, 2.26, 0.5); }, u"3.14|2.3|0.500000"},
    {"FloatWidthAndFlags", [] { return Wide(u"[%6.1f][%-6.1f][%06.2f][%+.0f]", 2.5, -2.5, 1.5, 7.0); },
     u"[   2.5][-2.5  ][001.50][+7]"},
    {"FloatExponentAndGeneral", [] { return Wide(u"%e %g %G", 12345.678, 0.0001, 1e20); },
     u"1.234568e+04 0.0001 1E+20"},
    {"WideStringAndNarrowString", [] { return Wide(u"%s-%S-%hs-%ls", u"w\u00e9", "n\xe9", "h", u"l"); },
     u"w\u00e9-n\u00e9-h-l"},
    {"NarrowStringInCodePage1252", [] { return Wide(u"%S", "\x80\x9f"); }, u"\u20ac\u0178"},
    {"NullStrings", [] { return Wide(u"%s %S", static_cast<WCHAR*>(nullptr), static_cast<char*>(nullptr)); },
     u"(null) (null)"},
    {"StringWidthAndPrecision", [] { return Wide(u"[%6s][%-6s][%.2s][%6.2s]", u"abc", u"abc", u"abc", u"abc"); },
     u"[   abc][abc   ][ab][    ab]"},
    {"ZeroFlagPadsStrings", [] { return Wide(u"%05s", u"ab"); }, u"000ab"},
    {"Characters", [] { return Wide(u"%c%C%hc%lc[%3c]", u'\u0416', 'a', 'b', u'c', u'd'); }, u"\u0416abc[  d]"},
    {"StarWidthAndPrecision", [] { return Wide(u"[%*d][%*d][%.*s][%.*s]", 4, 1, -4, 1, 2, u"xyz", -1, u"xyz"); },
     u"[   1][1   ][xy][xyz]"},
    {"Percent", [] { return Wide(u"100%% %d%%", 5); }, u"100% 5%"},
    {"UnknownConversionPrintsItsCharacter", [] { return Wide(u"%y%k"); }, u"yk"},
    {"CountConversionWritesNothing", [] { return Wide(u"a%nb%d", &g_ignored, 3); }, u"ab3"},
    {"TrailingPercentIsDropped", [] { return Wide(u"end%"); }, u"end"},
    {"Pointer", [] { return Wide(u"%p", reinterpret_cast<void*>(0x12FF7C)); }, u"000000000012FF7C"},
    {"BookmarkTime", [] { return Wide(u"%d:%02d:%02d", 1, 2, 3); }, u"1:02:03"},
    {"SurrogatesPassThrough", [] { return Wide(u"%s", u"\U0001F600"); }, u"\U0001F600"},
};

INSTANTIATE_TEST_SUITE_P(Format, FormatTableTest, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(Format, NarrowFormsSwapTheStringWidths) {
  // In narrow formats %s is 8-bit and %S wide. Wide text goes through code page 1252: the euro
  // sign becomes 0x80, and the character it lacks becomes '?'.
  EXPECT_EQ(Narrow("%s|%S|%ls|%hs", "8bit", u"w\u00e9\u20ac\u4e2d", u"l", "h"), "8bit|w\xe9\x80?|l|h");
  // The expected literal is split because the hex escape would otherwise swallow the digits 1 and
  // 2.
  EXPECT_EQ(Narrow("%c%C%d", 'x', u'\u00e9', 12), "x\xe9" "12");
  char buffer[16];
  EXPECT_EQ(wsprintfA(buffer, "LSAP-SEL%d", 3), 9);
  EXPECT_STREQ(buffer, "LSAP-SEL3");
}

struct BoundCase {
  const char* name;
  size_t count;
  int expectedResult;
  std::u16string expectedBuffer;  // the first count units, '#' where untouched
};

class SnwprintfBoundTest : public testing::TestWithParam<BoundCase> {};

TEST_P(SnwprintfBoundTest, TerminatesOnlyWhenThereIsRoom) {
  // Filling with '#' shows which units were written. Six are compared, enough to see past the NUL
  // of the longest case.
  WCHAR buffer[8];
  for (WCHAR& unit : buffer)
    unit = u'#';
  EXPECT_EQ(_snwprintf(buffer, GetParam().count, u"%s", u"abcd"), GetParam().expectedResult);
  EXPECT_EQ(std::u16string(buffer, 6), GetParam().expectedBuffer);
}

// "abcd" needs five units with its NUL. With a count of 4 all letters fit and 4 is returned, but
// no NUL is written; with 3 the result is -1 and the buffer holds "abc". The Room row gives its
// length because the expected text contains a NUL.
INSTANTIATE_TEST_SUITE_P(Format, SnwprintfBoundTest,
                         testing::Values(BoundCase{"Room", 5, 4, std::u16string(u"abcd\0#", 6)},
                                         BoundCase{"ExactFit", 4, 4, u"abcd##"},
                                         BoundCase{"Cut", 3, -1, u"abc###"},
                                         BoundCase{"Nothing", 0, -1, u"######"}),
                         [](const testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

TEST(Format, CountedSwprintfCutsAndTerminates) {
  WCHAR buffer[4];
  // Four units leave room for three digits and the NUL, so 12345 is cut to "123" and reported as
  // -1.
  EXPECT_EQ(swprintf(buffer, 4, u"%d", 12345), -1);
  EXPECT_EQ(std::u16string(buffer), u"123");
  EXPECT_EQ(swprintf(buffer, 4, u"%d", 123), 3);
  EXPECT_EQ(std::u16string(buffer), u"123");
  WCHAR unbounded[32];
  // This overload takes no count, so the buffer must be large enough for the whole text.
  EXPECT_EQ(swprintf(unbounded, u"%s=%d", u"Volume", 80), 9);
  EXPECT_EQ(std::u16string(unbounded), u"Volume=80");
}

TEST(Format, WsprintfStopsAtTheLimitOfTheApi) {
  // The text is longer than wsprintfW's limit of 1024 units with the NUL, and the buffer is larger
  // than both. Unit 1024 keeping its '#' proves that the limit, not the buffer, stopped the
  // output.
  std::u16string longText(2000, u'x');
  WCHAR buffer[2048];
  for (WCHAR& unit : buffer)
    unit = u'#';
  EXPECT_EQ(wsprintfW(buffer, u"%s", longText.c_str()), 1023);
  EXPECT_EQ(buffer[1023], 0);
  EXPECT_EQ(buffer[1024], u'#');
}

TEST(Format, LongFloatResultIsComplete) {
  // The 221 units fit well within the 512 of Wide, so a short result could come only from the
  // float conversion itself.
  std::u16string text = Wide(u"%.20f", 1e200);
  // 1e200 is just below its decimal value in binary: 200 integer digits.
  ASSERT_EQ(text.size(), 200u + 1 + 20);
  EXPECT_EQ(text.substr(0, 2), u"99");
}

}  // namespace
