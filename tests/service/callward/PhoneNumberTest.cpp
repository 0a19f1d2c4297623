// Telephone numbers as the call watcher compares them, and the command line
// that carries the caller to the program.

#include "service/callward/CallCommandLine.h"
#include "service/callward/PhoneNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A number as it may be typed or received, and its reduced form.
struct NormalizeCase {
  const char* name;
  std::u16string number;
  // 1 when the number was taken, even if no digit is left; 0 when it is too long.
  int result;
  std::u16string normalized;
};

class NormalizePhoneNumberTable : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizePhoneNumberTable, ReducesToDigits) {
  const NormalizeCase& c = GetParam();
  // Uninitialised on purpose of the check below: a refused number must still leave an empty,
  // terminated string.
  WCHAR out[kNormalizedNumberChars];
  EXPECT_EQ(NormalizePhoneNumber(out, c.number.c_str()), c.result);
  EXPECT_EQ(std::u16string(out), c.normalized);
}

// A leading 00 becomes +, a single leading 0 is dropped, and so is a typed +; zeros further in
// stay. Thus 0049 30 1234 gives +49301234 and 030 1234 gives 301234. The two differ in front but
// share their tail, which is what PhoneNumbersMatch relies on. 32 nines are taken whole, while 33
// are refused rather than cut, since a shortened number could match the wrong contact.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NormalizePhoneNumberTable,
    ::testing::Values(NormalizeCase{"InternationalPrefix", u"0049 30 1234", 1, u"+49301234"},
                      NormalizeCase{"PlusIsDropped", u"+49 30 1234", 1, u"49301234"},
                      NormalizeCase{"TrunkZeroSkipped", u"030 1234", 1, u"301234"},
                      NormalizeCase{"Punctuation", u"(030) 12-34;5", 1, u"3012345"},
                      NormalizeCase{"ZerosInsideKept", u"0301 0040", 1, u"3010040"},
                      NormalizeCase{"NoDigits", u"abc", 1, u""},
                      NormalizeCase{"Empty", u"", 1, u""},
                      NormalizeCase{"OnlyPrefix", u"00", 1, u"+"},
                      NormalizeCase{"LongestTaken", std::u16string(32, u'9'), 1, std::u16string(32, u'9')},
                      NormalizeCase{"LongestWithPrefix", u"00" + std::u16string(30, u'9'), 1,
                                    u"+" + std::u16string(30, u'9')},
                      NormalizeCase{"OneTooLong", std::u16string(33, u'9'), 0, u""},
                      NormalizeCase{"FarTooLong", std::u16string(300, u'1'), 0, u""}),
    [](const ::testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

// Two numbers in the reduced form that NormalizePhoneNumber gives.
struct MatchCase {
  const char* name;
  std::u16string a;
  std::u16string b;
  int match;
};

class PhoneNumbersMatchTable : public ::testing::TestWithParam<MatchCase> {};

// Each pair is compared in both orders, because either the caller's number or the contact's may be
// the longer one.
TEST_P(PhoneNumbersMatchTable, MatchesFromTheEnd) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(PhoneNumbersMatch(c.a.c_str(), c.b.c_str()), c.match);
  EXPECT_EQ(PhoneNumbersMatch(c.b.c_str(), c.a.c_str()), c.match) << "either order";
}

// The shorter number has to be the tail of the longer one and at least six digits long: 301234
// matches +49301234, but 01234 does not. Equal numbers match even when short, as 112 does. Numbers
// without a digit never match, not even each other, so an empty caller ID cannot find a contact
// with an empty number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PhoneNumbersMatchTable,
    ::testing::Values(MatchCase{"InternationalAndPlus", u"+49301234", u"49301234", 1},
                      MatchCase{"InternationalAndLocal", u"+49301234", u"301234", 1},
                      MatchCase{"Equal", u"301234", u"301234", 1},
                      MatchCase{"EqualShort", u"112", u"112", 1},
                      MatchCase{"SingleDigitTail", u"+49301234", u"4", 0},
                      MatchCase{"FiveDigitTail", u"+49301234", u"01234", 0},
                      MatchCase{"SixDigitTail", u"+49301234", u"301234", 1},
                      MatchCase{"DifferentEnd", u"+49301234", u"49301235", 0},
                      MatchCase{"Empty", u"", u"301234", 0},
                      MatchCase{"BothEmpty", u"", u"", 0},
                      MatchCase{"PrefixOnly", u"+", u"+", 0}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// A caller's name or number and the whole command line expected for it.
struct PrepareCase {
  const char* name;
  std::u16string caller;
  std::u16string commandLine;
};

class CallPrepareTable : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(CallPrepareTable, QuotesTheCallerSafely) {
  const PrepareCase& c = GetParam();
  WCHAR out[kCommandLineChars];
  FormatCallPrepare(c.caller.c_str(), out);
  EXPECT_EQ(std::u16string(out), c.commandLine);
}

// The text before the caller takes 14 characters and the closing quote one, so 244 caller
// characters give 14 + 244 + 1 = 259, plus the terminator. Quotes and control characters are
// removed before the limit applies: 244 letters inside two quotes are 246 characters, yet all the
// letters are kept. A quote left in the caller would end the quoted argument early.
INSTANTIATE_TEST_SUITE_P(
    Callers, CallPrepareTable,
    ::testing::Values(PrepareCase{"Name", u"Anne;;Smith", u"-callprepare \"Anne;;Smith\""},
                      PrepareCase{"Empty", u"", u"-callprepare \"\""},
                      PrepareCase{"QuotesRemoved", u"A\"nne\";;\"", u"-callprepare \"Anne;;\""},
                      PrepareCase{"ControlCharactersRemoved", u"An\tne;\x1B;Sm\r\nith\x7F\x85",
                                  u"-callprepare \"Anne;;Smith\""},
                      PrepareCase{"LongestKept", std::u16string(244, u'x'),
                                  u"-callprepare \"" + std::u16string(244, u'x') + u"\""},
                      PrepareCase{"CutToFit", std::u16string(300, u'y'),
                                  u"-callprepare \"" + std::u16string(244, u'y') + u"\""},
                      PrepareCase{"QuotesDoNotCount", u"\"" + std::u16string(244, u'z') + u"\"",
                                  u"-callprepare \"" + std::u16string(244, u'z') + u"\""}),
    [](const ::testing::TestParamInfo<PrepareCase>& info) { return std::string(info.param.name); });

TEST(CallPrepare, FillsTheWholeBufferAtMost) {
  // One element more than the function may use; the marker in it shows a write past the end.
  WCHAR out[kCommandLineChars + 1];
  out[kCommandLineChars] = u'#';
  FormatCallPrepare(std::u16string(1000, u'n').c_str(), out);
  // A caller that is far too long fills the buffer exactly, so the cut still leaves room for the
  // closing quote and the terminator.
  EXPECT_EQ(std::u16string(out).size(), static_cast<size_t>(kCommandLineChars - 1));
  EXPECT_EQ(out[kCommandLineChars], u'#');
}

}  // namespace
