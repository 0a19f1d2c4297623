// Name patterns and type filters.

#include "filemanager/items/ItemPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

// One row of the pattern table; as above, the first field has to be usable as part of a test name.
struct PatternCase {
  const char* name;
  const char16_t* text;
  const char16_t* pattern;
  BOOL matches;
};

class MatchPatternCases : public testing::TestWithParam<PatternCase> {};

TEST_P(MatchPatternCases, MatchesWithoutRegardToCase) {
  EXPECT_EQ(MatchPattern(GetParam().text, GetParam().pattern), GetParam().matches);
}

// "RepeatedTail" needs a second try: the star first takes "a" and "bc" fits, but "bc" is left
// over, so the star must grow to "abc" before the pattern reaches the end of the name. The misses
// show that a pattern has to cover the whole name and that a question mark stands for exactly one
// character.
INSTANTIATE_TEST_SUITE_P(
    ItemPatterns, MatchPatternCases,
    testing::Values(PatternCase{"UpperNameLowerPattern", u"A.WAV", u"*.wav", TRUE},
                    PatternCase{"StarInside", u"abc", u"a*c", TRUE}, PatternCase{"Question", u"abc", u"a?c", TRUE},
                    PatternCase{"WrongTail", u"abc", u"a*d", FALSE}, PatternCase{"RepeatedTail", u"abcbc", u"*bc", TRUE},
                    PatternCase{"EmptyNameStar", u"", u"*", TRUE}, PatternCase{"EmptyNameEmpty", u"", u"", TRUE},
                    PatternCase{"EmptyNameLetter", u"", u"a", FALSE}, PatternCase{"StarsOnly", u"x.wav", u"***", TRUE},
                    PatternCase{"TwoStars", u"rec-2024.ogg", u"rec*20*.ogg", TRUE},
                    PatternCase{"TwoStarsMiss", u"rec-2024.ogg", u"rec*20*.wav", FALSE},
                    PatternCase{"QuestionNeedsACharacter", u"ab", u"ab?", FALSE},
                    PatternCase{"NameLongerThanPattern", u"abcd", u"abc", FALSE},
                    PatternCase{"ExtensionIsWhole", u"a.wavx", u"*.wav", FALSE}),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

TEST(ItemPatterns, ListMatchesAnyOfItsPatterns) {
  // Patterns follow one another, each closed by a NUL, and an empty one ends the list. The literal
  // adds its own NUL after the written one, which makes that end.
  const WCHAR list[] = u"*.wav\0*.ogg\0";
  EXPECT_TRUE(MatchPatternList(list, u"b.OGG"));
  EXPECT_FALSE(MatchPatternList(list, u"b.mp3"));
  EXPECT_FALSE(MatchPatternList(nullptr, u"b.wav"));
  EXPECT_FALSE(MatchPatternList(u"\0", u"b.wav")) << "an empty list";
}

// Alternating stars against a long name must not take exponential time.
TEST(ItemPatterns, PathologicalPatternEndsQuickly) {
  // The name holds no "b", so the match must fail, and a matcher that retried each star at each
  // position would try every combination first.
  std::u16string name(250, u'a');
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(MatchPattern(name.c_str(), u"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(ItemPatterns, TypeFilterComparesWholeExtensions) {
  // The second number of a record is the icon the lookup returns. The lookup is given no count, so
  // the last record has to mark the end of the table.
  TypeFilterEntry filter[] = {{1, 7, u"wav"}, {2, 9, u"ogg"}, {3, 11, u""}, {0, 0, u""}};
  std::u16string full = u"abcdefghijklm";  // fills all 13 characters, without NUL
  // Copies exactly 13 characters over the empty extension, leaving no room for a NUL. The
  // comparison must therefore stop at the field's width, or it would read on into the next record.
  std::copy(full.begin(), full.end(), filter[2].extension);
  EXPECT_EQ(LookupTypeFilter(u"WAV", filter), 7);
  EXPECT_EQ(LookupTypeFilter(u"ogg", filter), 9);
  EXPECT_EQ(LookupTypeFilter(u"wa", filter), kNoFilterIcon);
  EXPECT_EQ(LookupTypeFilter(u"wavx", filter), kNoFilterIcon);
  EXPECT_EQ(LookupTypeFilter(u"abcdefghijklm", filter), 11) << "a record that fills all 13 characters";
  // One letter longer than the field: the first 13 match, but the name goes on, so it is no hit.
  EXPECT_EQ(LookupTypeFilter(u"abcdefghijklmn", filter), kNoFilterIcon);
  EXPECT_EQ(LookupTypeFilter(nullptr, filter), kNoFilterIcon);
}

}  // namespace
