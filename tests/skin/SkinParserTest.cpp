/*
 * Feeds skin text to ParseSkin and checks either the tree it builds or the error text it leaves
 * behind. A table of small inputs covers the grammar, numbers, strings and error messages by
 * comparing a dump of the tree or the text from GetSkinErrorText. A second table probes the
 * nesting limit, and single tests cover truncation, repeated parses, zero bytes and parent links.
 * The error text is fetched without a parser object, so it must be read before the next parse.
 * After a successful parse the test owns the root and frees it with DeleteSkinTree.
 */
#include "skin/SkinParser.h"

#include "SkinTreeDump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Narrows the wide error text one character at a time, which is enough for the plain ASCII
// messages compared here.
std::string ErrorText() {
  std::string out;
  for (const WCHAR* p = GetSkinErrorText(); *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

struct ParseCase {
  const char* name;
  std::string text;
  // The table writes 0 for a successful parse and 1 for a failed one.
  int result;
  // The tree dump when the parse succeeds, else the last error text.
  std::string expected;
};

// Lets gtest name a failing case instead of dumping the bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class SkinParserTable : public ::testing::TestWithParam<ParseCase> {};

// On success the root is a nameless holder without attributes, and the top-level elements are its
// children; that is why an empty file still gives a root, with an empty dump. On failure the root
// must be null, so there is no tree to delete.
TEST_P(SkinParserTable, GivesTreeOrError) {
  const ParseCase& c = GetParam();
  SkinNode* root = nullptr;
  ASSERT_EQ(c.result, ParseSkin(c.text.data(), c.text.size(), &root));
  if (c.result == kSkinParseOk) {
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->GetName());
    EXPECT_EQ(0, root->GetAttrCount());
    EXPECT_EQ(c.expected, DumpSkinTree(root));
    DeleteSkinTree(root);
  } else {
    EXPECT_EQ(nullptr, root);
    EXPECT_EQ(c.expected, ErrorText());
  }
}

// Some results need working out. The pattern 0xFFFFFFFF reads as -1, while decimals stop at the
// int limits. After a backslash, up to three octal digits make a character: \101 is 65, "A", and
// \12 is 10, a line feed; \8, \19 and \1234 are dropped whole. An unknown character acts as the
// end of input: after a finished element the parse succeeds with what came before, but inside a
// tag, as in b_c, it fails. Line feeds within a string are neither kept nor counted in error
// lines.
const ParseCase kParseCases[] = {
    // Valid skins.
    {"EmptyFile", "", 0, ""},
    {"OnlyBlanksAndLineFeeds", " \t\n\n  \n", 0, ""},
    {"AttributesInSourceOrderPositionLast", "<a [1,2] x=5 y=\"t\" f/>", 0, "a{x=5 y=\"t\" f [1,2]}"},
    {"QuadPositionAndNamedListOfThree", "<time [0,0,20,10] digits=[1,2,3]/>", 0,
     "time{digits=[1,2,3] [0,0,20,10]}"},
    {"NestedElementsAndSiblings", "<info/>\n<panel [0,0]>\n <button/>\n <text/>\n</panel>", 0,
     "info panel{[0,0]}(button text)"},
    {"NamedListOfOneNumber", "<a x=[5] y=[-1,0x10]/>", 0, "a{x=[5] y=[-1,16]}"},
    {"ClosingNameNotCompared", "<a><b/></c>", 0, "a(b)"},
    {"UnknownCharacterEndsInput", "<a/>#<b/>", 0, "a"},
    {"LoneCarriageReturnEndsInput", "<a/>\r<b/>", 0, "a"},
    {"UnderscoreEndsInput", "<a/><b_c/>", 1, "Line 1: Unknown attribute type!"},
    {"TagAndAttributeNamesMayHoldDigits", "<a2 b3c=1/>", 0, "a2{b3c=1}"},
    {"DuplicateNamesKept", "<a x=1 x=\"s\"/>", 0, "a{x=1 x=\"s\"}"},
    {"CarriageReturnLineFeedIsLineEnd", "<a\r\nx=1\r\n/>", 0, "a{x=1}"},
    // Numbers.
    {"NegativeDecimal", "<a x=-5/>", 0, "a{x=-5}"},
    {"NegativeHex", "<a x=-0x10/>", 0, "a{x=-16}"},
    {"HexBitPattern", "<a c=0xFFFFFFFF d=0xff00/>", 0, "a{c=-1 d=65280}"},
    {"HugeDecimalSaturates", "<a x=99999999999 y=-99999999999/>", 0, "a{x=2147483647 y=-2147483648}"},
    {"HugeHexSaturates", "<a x=0x123456789/>", 0, "a{x=-1}"},
    {"ZeroXWithoutDigitsIsZeroThenIdent", "<a x=0xg/>", 0, "a{x=0 xg}"},
    {"LeadingZerosAreDecimal", "<a x=010/>", 0, "a{x=10}"},
    // Strings.
    {"OctalEscapeAndDroppedDecimalEscape", "<a s=\"A\\101\\8B\"/>", 0, "a{s=\"AAB\"}"},
    {"LongDigitRunsAfterBackslashDropped", "<a s=\"x\\1234\\19y\\12z\"/>", 0, "a{s=\"xy\nz\"}"},
    {"NamedEscapes", "<a s=\"\\n\\t\\r\\b\\f\"/>", 0, "a{s=\"\n\t\r\b\f\"}"},
    {"OtherEscapesGiveTheCharacter", "<a s=\"\\\"\\\\\\q\"/>", 0, "a{s=\"\"\\q\"}"},
    {"LineFeedInStringDropped", "<a s=\"ab\ncd\"/>", 0, "a{s=\"abcd\"}"},
    {"ZeroEscapeEndsText", "<a s=\"ab\\0cd\"/>", 0, "a{s=\"ab\"}"},
    {"EmptyString", "<a s=\"\"/>", 0, "a{s=\"\"}"},
    // Errors inside a tag.
    {"UpperCaseTagName", "<Button/>", 1, "Line 1: parse error"},
    {"UpperCaseHexMarker", "<a x=0X10/>", 1, "Line 1: Unknown attribute type!"},
    {"ThreeNumberPosition", "<a [1,2,3]/>", 1, "Line 1: Unknown attribute type!"},
    {"PositionAfterAttribute", "<a x=1 [1,2]/>", 1, "Line 1: Unknown attribute type!"},
    {"StringWhereNameBelongs", "<a \"s\"/>", 1, "Line 1: Unknown attribute type!"},
    {"NumberWhereNameBelongs", "<a\n\n 5/>", 1, "Line 3: Unknown attribute type!"},
    {"EndOfFileInsideTag", "<a x=1", 1, "Line 1: Unknown attribute type!"},
    {"EndOfFileAfterTagName", "<a\n", 1, "Line 2: Unknown attribute type!"},
    {"EndOfFileInsideString", "<a s=\"abc", 1, "Line 1: Check right side of an assignment!"},
    {"IdentOnRightSide", "<a x=y/>", 1, "Line 1: Check right side of an assignment!"},
    {"EmptyList", "<a x=[]/>", 1, "Line 1: Check right side of an assignment!"},
    {"ListEndingInComma", "<a x=[1,]/>", 1, "Line 1: Check right side of an assignment!"},
    {"NothingBeforeEmptyTagClose", "<a x=/>", 1, "Line 1: Check right side of an assignment!"},
    {"MinusAloneEndsInput", "<a x=-/>", 1, "Line 1: Check right side of an assignment!"},
    // Errors in content and at the top level.
    {"UnclosedInnerElement", "<a><b>", 1, "Line 1: </b> missing!"},
    {"UnclosedOuterElementAtEnd", "<a>\n<b></a>\n", 1, "Line 3: </a> missing!"},
    {"TokenInContent", "<a> 5 </a>", 1, "Line 1: </a> missing!"},
    {"BadNameInContent", "<a><B/></a>", 1, "Line 1: </a> missing!"},
    {"ClosingTagWithoutName", "<a></>", 1, "Line 1: </a> missing!"},
    {"InnerErrorBeatsOuter", "<a><b x=></b></a>", 1, "Line 1: Check right side of an assignment!"},
    {"EndTagAtTopLevel", "</a>", 1, "Line 1: parse error"},
    {"StrayCloseAfterLastElement", "<a/>\n>", 1, "Line 2: parse error"},
    {"ListOpenAtTopLevel", "[", 1, "Line 1: parse error"},
    {"LineCountIgnoresLineFeedInString", "<a s=\"x\ny\"/>\n<b 5/>", 1, "Line 2: Unknown attribute type!"},
    {"CarriageReturnLineFeedCountsOnce", "<a/>\r\n\r\n<b 5/>", 1, "Line 3: Unknown attribute type!"},
};

// Gtest builds test names from these, so each case name must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SkinParserTable, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Gives a single chain of elements, each inside the one before: depth 2 is "<a><a></a></a>".
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "<a>";
  for (int i = 0; i < depth; ++i)
    text += "</a>";
  return text;
}

// Each level of "<a>...</a>" holds five entries of the parser's stack, the
// top level two and the closing tag three more: 1998 levels stay below the
// 10000 entries the stack may not reach, 1999 reach them.
struct NestingCase {
  const char* name;
  int depth;
  int result;
};

class SkinParserNesting : public ::testing::TestWithParam<NestingCase> {};

// An overflow has its own result code, apart from an ordinary failure, and also leaves the root
// null.
TEST_P(SkinParserNesting, AcceptsOrOverflowsAtTheStackLimit) {
  const NestingCase& c = GetParam();
  const std::string text = Nested(c.depth);
  SkinNode* root = nullptr;
  ASSERT_EQ(c.result, ParseSkin(text.data(), text.size(), &root));
  if (c.result == kSkinParseStackOverflow) {
    EXPECT_EQ(nullptr, root);
    EXPECT_EQ("Line 1: parser stack overflow", ErrorText());
    return;
  }
  ASSERT_NE(nullptr, root);
  int depth = 0;
  // Walks down the only child of each node. The count starts at the nameless root, which is not a
  // level itself, and stops at the innermost element, which has no child.
  for (SkinNode* node = root; node->GetChildCount() == 1; node = node->GetChild(0))
    ++depth;
  EXPECT_EQ(c.depth, depth);
  DeleteSkinTree(root);
}

// The two middle cases sit on either side of the limit: 1998 levels need 5 * 1998 + 2 + 3 = 9995
// entries, and 1999 need exactly 10000. A change to the entries used per level moves both numbers.
INSTANTIATE_TEST_SUITE_P(Cases, SkinParserNesting,
                         ::testing::Values(NestingCase{"Deep", 1500, kSkinParseOk},
                                           NestingCase{"DeepestAccepted", 1998, kSkinParseOk},
                                           NestingCase{"OneLevelTooDeep", 1999, kSkinParseStackOverflow},
                                           NestingCase{"Runaway", 3000, kSkinParseStackOverflow}),
                         [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

// Overlong text is cut without an error: of 300 name characters and 400 string characters the
// first 255 of each remain. The closing quote and the rest of the tag must still be recognised
// after the cut, or the parse would fail.
TEST(SkinParser, TruncatesLongNamesAndStringsToTokenSlot) {
  const std::string longName(300, 'n');
  const std::string longText(400, 's');
  const std::string text = "<" + longName + " v=\"" + longText + "\"/>";
  SkinNode* root = nullptr;
  ASSERT_EQ(kSkinParseOk, ParseSkin(text.data(), text.size(), &root));
  const SkinNode* node = root->GetChild(0);
  EXPECT_EQ(std::string(255, 'n'), node->GetName());
  const SkinAttribute* attr = nullptr;
  ASSERT_TRUE(node->FindAttr("v", kSkinAttrString, &attr));
  EXPECT_EQ(std::string(255, 's'), SkinAttrText(attr));
  DeleteSkinTree(root);
}

TEST(SkinParser, NextParseStartsAfreshAfterFailure) {
  const std::string broken = "<a>\n\n<b x=";
  SkinNode* root = nullptr;
  ASSERT_EQ(kSkinParseFailed, ParseSkin(broken.data(), broken.size(), &root));
  EXPECT_EQ("Line 3: Check right side of an assignment!", ErrorText());
  const std::string next = "<c 5/>";
  ASSERT_EQ(kSkinParseFailed, ParseSkin(next.data(), next.size(), &root));
  EXPECT_EQ("Line 1: Unknown attribute type!", ErrorText());
  const std::string good = "<d/>";
  ASSERT_EQ(kSkinParseOk, ParseSkin(good.data(), good.size(), &root));
  EXPECT_EQ("d", DumpSkinTree(root));
  DeleteSkinTree(root);
}

TEST(SkinParser, ZeroByteEndsInputOutsideStrings) {
  // The length is given because building from the literal alone would stop at the zero byte. The 9
  // bytes are four for "<a/>", the zero, and four for "<b/>".
  const std::string text("<a/>\0<b/>", 9);
  SkinNode* root = nullptr;
  ASSERT_EQ(kSkinParseOk, ParseSkin(text.data(), text.size(), &root));
  EXPECT_EQ("a", DumpSkinTree(root));
  DeleteSkinTree(root);
}

TEST(SkinParser, ChildrenKnowTheirParent) {
  const std::string text = "<a><b/><c><d/></c></a>";
  SkinNode* root = nullptr;
  ASSERT_EQ(kSkinParseOk, ParseSkin(text.data(), text.size(), &root));
  SkinNode* a = root->GetChild(0);
  // A top-level element has the nameless root as its parent, not null, so a walk upwards ends one
  // step above it.
  EXPECT_EQ(root, a->GetParent());
  EXPECT_EQ(a, a->GetChild(1)->GetParent());
  EXPECT_EQ(a->GetChild(1), a->GetChild(1)->GetChild(0)->GetParent());
  EXPECT_EQ(nullptr, root->GetParent());
  DeleteSkinTree(root);
}

}  // namespace
