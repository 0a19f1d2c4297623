// The resource compiler and the blob reader together: what a script says is
// what the reader finds, and scripts with faults are refused with the line.

#include <gtest/gtest.h>

#include "platform/resource/RcTestSupport.h"
#include "resource/ResourceBlob.h"
#include "resource/ResourceFormat.h"

#include <cstring>

using platform::ResourceBlob;
using platform::ResourceKey;
using rc_test::CompileScript;

namespace {

// Feeds one sample script through the resource compiler and checks the bytes the blob reader hands
// back. The fixture compiles the script, with its header and sound supplied from memory, before
// each of its tests and opens the resulting blob. The tests then look resources up by type and
// name and compare them with the binary layouts of strings, menus, dialogs and raw data. A second,
// table-driven group gives the compiler short faulty scripts and looks for the expected text among
// its messages.
const char kScript[] = R"(
#include "ids.h"
LANGUAGE 0x07, 0x01
STRINGTABLE DISCARDABLE
BEGIN
  IDS_HELLO, "Hallo ""Welt""\n"
  IDS_SPLIT  "zwei " "Teile"
  17         "Gr\xfc\xdf" L"e \xe4"
END
IDM_MAIN MENU
BEGIN
  POPUP "&Datei"
  BEGIN
    MENUITEM "&Neu", 100, CHECKED
    MENUITEM SEPARATOR
    MENUITEM "Ende", IDS_HELLO + 1
  END
  MENUITEM "Hilfe", 200, GRAYED
END
300 DIALOG 0, 0, 120, 60
STYLE WS_X | WS_Y
CAPTION "Titel"
FONT 8, "Tahoma"
BEGIN
  LTEXT "Name:", 10, 2, 3, 40, 9
  EDITTEXT 11, 44, 2, 70, 12, NOT 0x00800000
  CONTROL "Ok", 1, "button", 0x1, 60, 40, 50, 14, 0x4
END
IDW_BEEP WAVE "beep.wav"
Logo RCDATA BEGIN 1, 0x10002L, "ab", L"c" END
)";

// The header mixes what the script needs with what the compiler has to get past: a comment after a
// value, a cast, an L suffix, a macro with a parameter and a plain declaration. IDS_SPLIT comes
// out as 4097 + 1 = 4098, and IDW_BEEP as 1216.
const char kHeader[] =
    "#pragma once\n"
    "#define IDS_HELLO 4097 // greeting\n"
    "#define IDS_SPLIT (IDS_HELLO + 1)\n"
    "#define IDM_MAIN 5\n"
    "#define IDW_BEEP ((WORD)1216)\n"
    "#define WS_X 0x80000000L\n"
    "#define WS_Y 0x00000004\n"
    "#define MACRO_FN(a) (a)\n"
    "int NotADefine(void);\n";

// m_compiled is declared before m_blob and so is destroyed after it: the bytes given to Open
// outlive the reader. Keep that order, and leave m_compiled.blob alone once SetUp has run.
class CompiledScript : public testing::Test {
 protected:
  void SetUp() override {
    m_compiled = CompileScript(kScript, {{"ids.h", kHeader}, {"beep.wav", rc_test::TinyWave()}});
    // A fatal failure here keeps the test body from running, so no test reads a blob that was not
    // built; the compiler's messages go into the report.
    ASSERT_TRUE(m_compiled.ok) << m_compiled.messages;
    ASSERT_TRUE(m_blob.Open(Bytes(), m_compiled.blob.size()));
  }

  const unsigned char* Bytes() const {
    return reinterpret_cast<const unsigned char*>(m_compiled.blob.data());
  }

  // Copies by size and not up to a NUL, because menus and dialogs are full of zero bytes. A miss
  // gives a marker text, which keeps it apart from a resource that is there but empty.
  std::string Find(LPCWSTR type, LPCWSTR name) const {
    const unsigned char* data = nullptr;
    DWORD size = 0;
    if (!m_blob.Find(ResourceKey(type), ResourceKey(name), &data, &size))
      return "<missing>";
    return std::string(reinterpret_cast<const char*>(data), size);
  }

  // Type 6 is the string table, asked for by the string's own id. The byte count is halved to get
  // UTF-16 units; on a miss the marker's bytes turn into nonsense units, which fail the
  // comparison.
  std::u16string String(int id) const {
    std::string bytes = Find(reinterpret_cast<LPCWSTR>(uintptr_t(6)), reinterpret_cast<LPCWSTR>(uintptr_t(id)));
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  }

  rc_test::Compiled m_compiled;
  ResourceBlob m_blob;
};

// Carries a number in the pointer itself, as MAKEINTRESOURCE does; the result must never be read
// as text.
LPCWSTR Id(int id) { return reinterpret_cast<LPCWSTR>(uintptr_t(id)); }

// Writes the low byte first, whatever the host's byte order: 4098, which is 0x1002, becomes 02 10.
// A terminating NUL is written only if the caller put one into the text.
std::string U16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace

TEST_F(CompiledScript, StringsKeepTheirTextAndEndWithANul) {
  EXPECT_EQ(String(4097), u"Hallo \"Welt\"\n");
  EXPECT_EQ(String(4098), u"zwei Teile");
  // The script joins a narrow and a wide literal here; the escapes \xfc and \xdf in the narrow one
  // must arrive as the characters of the same number.
  EXPECT_EQ(String(17), u"Gr\u00fc\u00dfe \u00e4");
  const unsigned char* data = nullptr;
  DWORD size = 0;
  // Goes to the reader directly, since the copy made by Find ends at size. The NUL lies just
  // behind the counted bytes and is not part of the size.
  ASSERT_TRUE(m_blob.Find(ResourceKey(Id(6)), ResourceKey(Id(17)), &data, &size));
  EXPECT_EQ(data[size], 0);
  EXPECT_EQ(data[size + 1], 0);
  // 18 is the neighbour of a defined string, but the script never gives it a text: the gap must be
  // reported as missing, not as an empty string.
  EXPECT_EQ(Find(Id(6), Id(18)), "<missing>");
}

TEST_F(CompiledScript, LanguageComesFromTheScript) {
  // The primary language is in the low ten bits and the sublanguage above them: 0x07 | (0x01 <<
  // 10) = 0x0407.
  EXPECT_EQ(m_blob.Language(), 0x0407);
}

TEST_F(CompiledScript, MenuIsAStandardTemplate) {
  // Four zero bytes of header come first, then the items in script order. A popup has flags and
  // text but no id; an ordinary item has flags, id and text. The separator is three zero words:
  // flags, id and an empty text. 0x80 marks the last item of a level, so "Ende" has it and "Hilfe"
  // has 0x80 | 0x01 for last and grayed, while the popup, with "Hilfe" still to follow, has only
  // 0x10.
  std::string expected = std::string("\0\0\0\0", 4) +
                         U16Bytes(std::u16string(1, char16_t(0x10)) + u"&Datei" + u'\0') +
                         U16Bytes(std::u16string(1, char16_t(0x08)) + char16_t(100) + u"&Neu" + u'\0') +
                         std::string(6, '\0') +
                         U16Bytes(std::u16string(1, char16_t(0x80)) + char16_t(4098) + u"Ende" + u'\0') +
                         U16Bytes(std::u16string(1, char16_t(0x81)) + char16_t(200) + u"Hilfe" + u'\0');
  EXPECT_EQ(Find(Id(4), Id(5)), expected);
}

TEST_F(CompiledScript, DialogHeaderAndControlsAreLaidOut) {
  std::string dialog = Find(Id(5), Id(300));
  // The fixed header takes 18 bytes: style, extended style, item count, then x, y, width and
  // height. Without this check the reads below could run past a short result.
  ASSERT_GT(dialog.size(), 18u);
  auto u32 = [&](size_t at) { return platform::resformat::ReadU32(reinterpret_cast<const unsigned char*>(dialog.data()) + at); };
  auto u16 = [&](size_t at) { return platform::resformat::ReadU16(reinterpret_cast<const unsigned char*>(dialog.data()) + at); };
  EXPECT_EQ(u32(0), 0x80000044u);  // the given style and DS_SETFONT
  EXPECT_EQ(u16(8), 3);            // controls
  EXPECT_EQ(u16(14), 120);
  EXPECT_EQ(u16(16), 60);
  // From here on the fields vary in length, so the position is carried forward by hand; a change
  // to the caption or font in the script moves all that follows.
  size_t at = 18;
  EXPECT_EQ(u16(at), 0);      // no menu
  EXPECT_EQ(u16(at + 2), 0);  // default class
  at += 4;
  // "Titel" is five units or 10 bytes, and its NUL makes 12.
  EXPECT_EQ(dialog.substr(at, 12), U16Bytes(u"Titel") + std::string(2, '\0'));
  at += 12;
  EXPECT_EQ(u16(at), 8);
  at += 2 + 14;  // "Tahoma" and its NUL
  // Each control starts on a multiple of four. The position is 18 + 4 + 12 + 2 + 14 = 50 here,
  // which rounds up to 52.
  at = (at + 3) & ~size_t(3);
  EXPECT_EQ(u32(at), 0x50020000u);  // LTEXT: child, visible, group
  EXPECT_EQ(u16(at + 16), 10);      // id
  EXPECT_EQ(u16(at + 18), 0xFFFF);
  EXPECT_EQ(u16(at + 20), 0x82);    // static
  // The edit box lost its border through NOT; the button carries its
  // extended style and the button class atom.
  size_t edit = dialog.find(std::string("\x0b\x00\xff\xff\x81\x00", 6));
  ASSERT_NE(edit, std::string::npos);
  // The text searched for starts at the control's id, 16 bytes into its record, so going back 16
  // gives the style and going back 12 the extended style. What is left is child, visible and tab
  // stop.
  EXPECT_EQ(u32(edit - 16), 0x50010000u);
  size_t button = dialog.find(std::string("\x01\x00\xff\xff\x80\x00", 6));
  ASSERT_NE(button, std::string::npos);
  // CONTROL adds only child and visible to the 0x1 from the script; unlike the edit box it gets no
  // tab stop by itself.
  EXPECT_EQ(u32(button - 16), 0x50000001u);
  EXPECT_EQ(u32(button - 12), 4u);
}

TEST_F(CompiledScript, NamedTypesAndNamesAreFoundWithoutCase) {
  EXPECT_EQ(Find(u"wave", Id(1216)), rc_test::TinyWave());
  // A name of "#" and decimal digits stands for the numeric id, so this must find the same
  // resource as the line above.
  EXPECT_EQ(Find(u"WAVE", u"#1216"), rc_test::TinyWave());
  // A plain number takes two bytes, one with an L suffix four, "ab" two without a NUL, and L"c"
  // two: 10 in all. The literal is split before "ab" because a and b are hex digits and would
  // otherwise be drawn into the \x00 escape.
  EXPECT_EQ(Find(Id(10), u"logo"), std::string("\x01\x00\x02\x00\x01\x00" "ab" "c\0", 10));
  // Longer and shorter names must not match on their common beginning, and "#12x" must not be read
  // as 12.
  EXPECT_EQ(Find(Id(10), u"logos"), "<missing>");
  EXPECT_EQ(Find(u"WAV", Id(1216)), "<missing>");
  EXPECT_EQ(Find(u"WAVE", u"#12x"), "<missing>");
}

// One faulty script and a piece of the message it must cause. The name becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct ScriptFault {
  const char* name;
  const char* script;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptFault; without it a failure would print the struct's raw bytes.
void PrintTo(const ScriptFault& fault, std::ostream* out) { *out << fault.name; }

class ScriptFaults : public testing::TestWithParam<ScriptFault> {};

// Looks for the message anywhere in the output, so other text around it does no harm. No files are
// passed along, which is what leaves "nothing.wav" unreadable.
TEST_P(ScriptFaults, AreRefusedWithTheLine) {
  rc_test::Compiled compiled = CompileScript(GetParam().script);
  EXPECT_FALSE(compiled.ok);
  EXPECT_NE(compiled.messages.find(GetParam().message), std::string::npos) << compiled.messages;
}

INSTANTIATE_TEST_SUITE_P(
    Rc, ScriptFaults,
    testing::Values(
        ScriptFault{"DuplicateString", "STRINGTABLE\nBEGIN\n1 \"a\"\n1 \"b\"\nEND\n",
                    "test.rc:4: string 1 already defined on line 3"},
        ScriptFault{"UndefinedId", "STRINGTABLE\nBEGIN\nIDS_NOPE \"a\"\nEND\n",
                    ":3: undefined name IDS_NOPE"},
        ScriptFault{"UnterminatedString", "STRINGTABLE\nBEGIN\n1 \"a\nEND\n",
                    ":3: unterminated string"},
        ScriptFault{"MissingEnd", "STRINGTABLE\nBEGIN\n1 \"a\"\n", "END expected"},
        ScriptFault{"IdTooLarge", "STRINGTABLE\nBEGIN\n65536 \"a\"\nEND\n", "above 65535"},
        ScriptFault{"EmptyMenu", "1 MENU\nBEGIN\nEND\n", "empty menu"},
        ScriptFault{"UnknownMenuOption", "1 MENU\nBEGIN\nMENUITEM \"a\", 2, BOLD\nEND\n",
                    ":3: unknown menu option"},
        ScriptFault{"ControlWithoutSize", "1 DIALOG 0,0,10,10\nBEGIN\nLTEXT \"a\", 1, 0\nEND\n",
                    ":3: x, y, width and height expected"},
        ScriptFault{"UnknownDirective", "#ifdef X\n", ":1: unsupported directive"},
        ScriptFault{"MissingFile", "1 WAVE \"nothing.wav\"\n", "cannot read"},
        ScriptFault{"NotABitmap", "1 BITMAP \"test.rc\"\n", "is not a bitmap file"},
        ScriptFault{"DuplicateResource", "1 RCDATA BEGIN 1 END\n1 RCDATA BEGIN 2 END\n",
                    ":2: resource already defined on line 1"},
        ScriptFault{"BadUtf8", "STRINGTABLE\nBEGIN\n1 \"\xc3\"\nEND\n", "not valid UTF-8"},
        ScriptFault{"SelfReferringMacro", "#define A A\nSTRINGTABLE\nBEGIN\nA \"x\"\nEND\n",
                    "expands too deeply"}),
    [](const testing::TestParamInfo<ScriptFault>& info) { return std::string(info.param.name); });
