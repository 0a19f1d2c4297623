/*
 * Checks conversion between UTF-16 and bytes, for the ANSI code page, UTF-8 and the C library
 * functions. Most tests compare the returned length as well as the text: with -1 as input length
 * the Windows calls count the closing NUL, while wcstombs and mbstowcs do not.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(CodePage, AnsiIsWestern1252BothWays) {
  const char bytes[] = "A\x80\x81\x9f\xe9\xff";  // the euro sign, an undefined byte, Y diaeresis, e acute, y diaeresis
  WCHAR wide[8];
  // Six bytes and the NUL make seven.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, -1, wide, 8), 7);
  EXPECT_EQ(std::u16string(wide), u"A\u20ac\u0081\u0178\u00e9\u00ff");
  char back[8];
  // Starts as TRUE so that the call has to clear it.
  BOOL usedDefault = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 8, nullptr, &usedDefault), 7);
  EXPECT_STREQ(back, bytes);
  EXPECT_FALSE(usedDefault);
}

TEST(CodePage, MissingCharactersBecomeTheDefault) {
  char out[8];
  BOOL usedDefault = FALSE;
  int length = WideCharToMultiByte(CP_ACP, 0, u"a\u4e2d\U0001F600b", -1, out, 8, nullptr, &usedDefault);
  // The surrogate pair becomes one '?', not two: a, ?, ?, b and the NUL.
  ASSERT_EQ(length, 5);
  EXPECT_STREQ(out, "a??b");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u4e2d", 1, out, 8, "*", nullptr), 1);
  EXPECT_EQ(out[0], '*');
}

TEST(CodePage, Utf8RoundTripsSurrogatePairs) {
  const WCHAR* text = u"\u00e9\u20ac\U0001F600";
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  ASSERT_EQ(size, 2 + 3 + 4 + 1);
  char bytes[16];
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, size, nullptr, nullptr), size);
  EXPECT_STREQ(bytes, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  WCHAR wide[8];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, bytes, -1, wide, 8), 5);
  EXPECT_EQ(std::u16string(wide), text);
}

TEST(CodePage, BadInputAndShortBuffersFailClearly) {
  WCHAR wide[8];
  // 0xC3 opens a two-byte sequence that '(' cannot continue. Without the strict flag only the bad
  // byte is replaced, and '(' survives.
  const char invalid[] = "a\xc3(";
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, invalid, -1, wide, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, invalid, -1, wide, 8), 4);
  EXPECT_EQ(std::u16string(wide), u"a\ufffd(");

  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", 3, wide, 3), 3);  // no NUL asked for

  char bytes[4];
  BOOL usedDefault;
  // UTF-8 can express every character, so asking whether a default was used is a parameter error.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, bytes, 4, nullptr, &usedDefault), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", -1, wide, 8), 0);
}

TEST(CodePage, CLibraryConversionsUse1252) {
  char bytes[16];
  // Without a destination the call only counts.
  EXPECT_EQ(wcstombs(nullptr, u"69#\"\\x\u00e9\"", 0), 8u);
  EXPECT_EQ(wcstombs(bytes, u"69#\"\\x\u00e9\"", sizeof(bytes)), 8u);
  EXPECT_STREQ(bytes, "69#\"\\x\xe9\"");
  EXPECT_EQ(wcstombs(bytes, u"\u4e2d", sizeof(bytes)), static_cast<size_t>(-1));
  WCHAR wide[8];
  EXPECT_EQ(mbstowcs(wide, "\x80x", 8), 2u);
  EXPECT_EQ(std::u16string(wide), u"\u20acx");
  EXPECT_EQ(mbstowcs(wide, "abc", 2), 2u);  // full: not terminated, as the C library
}

}  // namespace
