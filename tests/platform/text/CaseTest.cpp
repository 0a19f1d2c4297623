/*
 * Checks that wide characters change case as the platform does, and that the caseless string
 * compares agree with that. A table of pairs samples one spot in each script, and a sweep over all
 * 16-bit codes then proves that the mappings undo each other. The compare tests look only at the
 * sign of a result, in both argument orders for _wcsicmp, and end with the length-limited, 8-bit
 * and in-place functions.
 */
#include <gtest/gtest.h>
#include <windows.h>

namespace {

struct CasePair {
  const char* name;
  WCHAR upper;
  WCHAR lower;
};

class CaseFoldingTest : public testing::TestWithParam<CasePair> {};

TEST_P(CaseFoldingTest, FoldsBothWays) {
  EXPECT_EQ(towlower(GetParam().upper), GetParam().lower);
  EXPECT_EQ(towupper(GetParam().lower), GetParam().upper);
}

// The distance between the cases varies: 0x20 for Greek, 0x50 for CyrillicIo, 0x30 for Armenian.
// In Latin Extended-A neighbours pair up, with the capital odd at 0x0141 but even at 0x0160.
// YDiaeresis is the row whose capital has the higher code.
INSTANTIATE_TEST_SUITE_P(Case, CaseFoldingTest,
                         testing::Values(CasePair{"Ascii", u'Q', u'q'},
                                         CasePair{"Latin1", 0x00C4, 0x00E4},
                                         CasePair{"YDiaeresis", 0x0178, 0x00FF},
                                         CasePair{"LatinExtendedA", 0x0141, 0x0142},
                                         CasePair{"LatinExtendedAEven", 0x0160, 0x0161},
                                         CasePair{"GreekTonos", 0x0386, 0x03AC},
                                         CasePair{"Greek", 0x03A9, 0x03C9},
                                         CasePair{"CyrillicIo", 0x0401, 0x0451},
                                         CasePair{"Cyrillic", 0x042F, 0x044F},
                                         CasePair{"Armenian", 0x0531, 0x0561},
                                         CasePair{"LatinExtendedAdditional", 0x1EA0, 0x1EA1},
                                         CasePair{"FullWidth", 0xFF21, 0xFF41}),
                         [](const testing::TestParamInfo<CasePair>& info) { return info.param.name; });

TEST(Case, NonLettersAndCaselessLettersStayThemselves) {
  // '@', '[', '`' and '{' sit just outside A-Z and a-z, and 0x00D7 lies amid the Latin-1 capitals,
  // so a range that is one too wide shows up here. 0xD83D is half of a surrogate pair.
  for (WCHAR character : {u'1', u'_', u'@', u'[', u'`', u'{', WCHAR(0x00D7), WCHAR(0x00DF), WCHAR(0x0130),
                          WCHAR(0x0131), WCHAR(0x4E2D), WCHAR(0xD83D), WCHAR(0xFFFF)}) {
    EXPECT_EQ(towlower(character), character) << std::hex << int(character);
    EXPECT_EQ(towupper(character), character) << std::hex << int(character);
  }
  EXPECT_EQ(towupper(WCHAR(0x03C2)), WCHAR(0x03A3));  // final sigma
}

// Any folded character folds back: the table has no overlapping ranges.
TEST(Case, EveryFoldedCharacterRoundTrips) {
  // The counter is wider than WCHAR, which would wrap after 0xFFFF and never end the loop.
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    auto character = static_cast<WCHAR>(code);
    WCHAR lower = towlower(character);
    if (lower != character) {
      ASSERT_EQ(towupper(lower), character) << std::hex << code;
    }
    WCHAR upper = towupper(character);
    // Final sigma is the exception: 0x03C2 and 0x03C3 both rise to 0x03A3, which can fold back
    // only to 0x03C3.
    if (upper != character && code != 0x03C2) {
      ASSERT_EQ(towlower(upper), character) << std::hex << code;
    }
  }
}

struct CompareCase {
  const char* name;
  const WCHAR* left;
  const WCHAR* right;
  int sign;
};

class CaselessCompareTest : public testing::TestWithParam<CompareCase> {};

// The compares promise a sign, not a size, so a result of 5 becomes 1 and -32 becomes -1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST_P(CaselessCompareTest, ComparesFoldedUnits) {
  EXPECT_EQ(Sign(_wcsicmp(GetParam().left, GetParam().right)), GetParam().sign);
  EXPECT_EQ(Sign(_wcsicmp(GetParam().right, GetParam().left)), -GetParam().sign);
  EXPECT_EQ(Sign(lstrcmpiW(GetParam().left, GetParam().right)), GetParam().sign);
}

// '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so its row would change sign if the compare
// folded to upper case.
INSTANTIATE_TEST_SUITE_P(
    Case, CaselessCompareTest,
    testing::Values(CompareCase{"Equal", u"\\My Documents\\A.OGG", u"\\my documents\\a.ogg", 0},
                    CompareCase{"Umlauts", u"\u00c4pfel", u"\u00e4PFEL", 0},
                    CompareCase{"Cyrillic", u"\u0424\u0430\u0439\u043b", u"\u0444\u0410\u0419\u041b", 0},
                    CompareCase{"Empty", u"", u"", 0},
                    CompareCase{"Prefix", u"abc", u"ABCD", -1},
                    CompareCase{"Differs", u"abc", u"ABD", -1},
                    // Folded to lower case: '_' sorts before letters.
                    CompareCase{"UnderscoreBeforeLetters", u"_", u"A", -1}),
    [](const testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

TEST(Case, BoundedAndEightBitCompares) {
  // The first six letters spell "export" in both; the seventh compares 'a' with 'n'.
  EXPECT_EQ(_wcsnicmp(u"ExportAll", u"EXPORTNONE", 6), 0);
  EXPECT_NE(_wcsnicmp(u"ExportAll", u"EXPORTNONE", 7), 0);
  EXPECT_EQ(_stricmp("Mp3 Audio", "MP3 AUDIO"), 0);
  EXPECT_LT(_stricmp("a", "B"), 0);
  EXPECT_EQ(_strnicmp("InstSkin1", "INSTSKIN2", 8), 0);
  // A writable array, because _wcsupr and _wcslwr change the text in place and return it.
  WCHAR text[] = u"Mixed \u00c4\u00e4";
  EXPECT_EQ(std::u16string(_wcsupr(text)), u"MIXED \u00c4\u00c4");
  EXPECT_EQ(std::u16string(_wcslwr(text)), u"mixed \u00e4\u00e4");
}

}  // namespace
