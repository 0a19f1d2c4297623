/*
 * Checks that platform::NamesEqual ignores case in several alphabets without joining characters
 * that merely lie a letter's distance apart. Each row is compared in both directions.
 */
#include "file/NameCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FoldCase {
  const char* name;
  std::u16string a;
  std::u16string b;
  bool equal;
};

void PrintTo(const FoldCase& row, std::ostream* out) {
  *out << row.name;
}

class NameFold : public testing::TestWithParam<FoldCase> {};

TEST_P(NameFold, ComparesWithoutCase) {
  EXPECT_EQ(platform::NamesEqual(GetParam().a, GetParam().b), GetParam().equal);
  EXPECT_EQ(platform::NamesEqual(GetParam().b, GetParam().a), GetParam().equal);
}

// "[" and "{" are 0x20 apart, just like "A" and "a", and so are U+00D7 and U+00F7, yet neither
// pair is a letter pair. U+00FF has its capital outside Latin-1, at U+0178. Small letters are odd
// in U+0105 but even in U+013E, so one parity rule cannot serve both. Final sigma U+03C2 equals
// the capital U+03A3.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameFold,
    testing::Values(FoldCase{"Ascii", u"My Documents", u"MY documents", true},
                    FoldCase{"DifferentLength", u"abc", u"abcd", false},
                    FoldCase{"BracketsAreNotLetters", u"[", u"{", false},
                    FoldCase{"Latin1", u"\u00e4\u00f6\u00fc\u00e9", u"\u00c4\u00d6\u00dc\u00c9", true},
                    FoldCase{"DivisionSignIsNotALetter", u"\u00f7", u"\u00d7", false},
                    FoldCase{"YWithDiaeresis", u"\u00ff", u"\u0178", true},
                    FoldCase{"LatinExtendedEvenOdd", u"\u0105\u010d", u"\u0104\u010c", true},
                    FoldCase{"LatinExtendedOddEven", u"\u013e\u017e", u"\u013d\u017d", true},
                    FoldCase{"Greek", u"\u03c9\u03c2", u"\u03a9\u03a3", true},
                    FoldCase{"CyrillicBothBlocks", u"\u0437\u0451", u"\u0417\u0401", true},
                    FoldCase{"SharpSIsItself", u"\u00df", u"SS", false}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

}  // namespace
