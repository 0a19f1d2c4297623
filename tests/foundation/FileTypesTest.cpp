/*
 * Checks how a file extension is tied to a program under HKEY_CLASSES_ROOT: registering a type,
 * undoing that, and finding the program for a file. Tests write the earlier registry state by
 * hand, make the call and read the keys back through the fixture's small helpers. The fixture
 * creates the program file first, because registration refuses a full path at which no file
 * exists. Undoing depends on the backup values that registering leaves under the extension's key,
 * so the two are tested as a pair.
 */
#include <gtest/gtest.h>

#include "foundation/FileTypes.h"
#include "foundation/RegKey.h"
#include "support/TestDevice.h"

#include <string>

namespace {

constexpr const WCHAR* kProgram = u"\\Program Files\\Vocello\\Vocel.exe";

class FileTypes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Vocello", nullptr));
    MakeFile("\\Program Files\\Vocello\\Vocel.exe");
  }

  void MakeFile(const char* devicePath) {
    ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(devicePath), "x"));
  }

  static std::u16string Read(const WCHAR* keyPath, const WCHAR* value = nullptr) {
    WCHAR text[MAX_PATH];
    if (!ReadRegString(HKEY_CLASSES_ROOT, keyPath, value, text, MAX_PATH))
      return u"<none>";
    return text;
  }

  static bool Exists(const WCHAR* keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }

  static void Write(const WCHAR* keyPath, const WCHAR* value, const WCHAR* text) {
    ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, keyPath, value, text));
  }
};

TEST_F(FileTypes, RegisteringOwnClassPointsTheExtensionAtTheProgramAndSavesTheEarlierClass) {
  Write(u".mp3", nullptr, u"mp3file");
  Write(u".mp3", u"Content Type", u"audio/mpeg");
  // The class name is built from the extension in lower case without its dot: .MP3 gives mp3 and
  // so Tarvo_mp3file. With no description passed, the upper-case form gives "MP3 File".
  ASSERT_TRUE(RegisterFileType(u".MP3", kProgram, TRUE, nullptr, 3, TRUE, nullptr));
  EXPECT_EQ(Read(u".mp3"), u"Tarvo_mp3file");
  EXPECT_EQ(Read(u".mp3", u"TarvoPVBackup"), u"mp3file");
  EXPECT_EQ(Read(u".mp3", u"TarvoTypeBackup"), u"audio/mpeg");
  // The content type is moved to its backup, not copied, so the extension no longer has one.
  EXPECT_EQ(Read(u".mp3", u"Content Type"), u"<none>");
  EXPECT_EQ(Read(u"Tarvo_mp3file"), u"MP3 File");
  // The icon number 3 is written negated, which the shell reads as a resource id instead of a
  // position in the file.
  EXPECT_EQ(Read(u"Tarvo_mp3file\\DefaultIcon"), u"\\Program Files\\Vocello\\Vocel.exe,-3");
  EXPECT_EQ(Read(u"Tarvo_mp3file\\Shell\\Open\\Command"),
            u"\"\\Program Files\\Vocello\\Vocel.exe\" \"%1\"");

  // A second registration keeps the first backup.
  ASSERT_TRUE(RegisterFileType(u".mp3", kProgram, TRUE, u"Music", 0, FALSE, nullptr));
  // By now .mp3 names Tarvo_mp3file. Saving that over the first backup would lose mp3file, and
  // unregistering could no longer restore it.
  EXPECT_EQ(Read(u".mp3", u"TarvoPVBackup"), u"mp3file");
  EXPECT_EQ(Read(u"Tarvo_mp3file"), u"Music");
  // The sixth argument is FALSE this time, which drops the quotes around %1; the program's path,
  // which contains a space, keeps its own.
  EXPECT_EQ(Read(u"Tarvo_mp3file\\Shell\\Open\\Command"),
            u"\"\\Program Files\\Vocello\\Vocel.exe\" %1");
}

TEST_F(FileTypes, UnregisteringRestoresClassAndContentType) {
  Write(u".mp3", nullptr, u"mp3file");
  Write(u".mp3", u"Content Type", u"audio/mpeg");
  ASSERT_TRUE(RegisterFileType(u".mp3", kProgram, TRUE, nullptr, 0, TRUE, nullptr));
  EXPECT_TRUE(UnregisterFileType(u".mp3"));
  EXPECT_EQ(Read(u".mp3"), u"mp3file");
  EXPECT_EQ(Read(u".mp3", u"Content Type"), u"audio/mpeg");
  // The backups go once they are restored, so a later registration can save the class that is
  // current then.
  EXPECT_EQ(Read(u".mp3", u"TarvoPVBackup"), u"<none>");
  EXPECT_EQ(Read(u".mp3", u"TarvoTypeBackup"), u"<none>");
  EXPECT_FALSE(Exists(u"Tarvo_mp3file"));
  EXPECT_FALSE(UnregisterFileType(u".mp3"));  // no longer ours
}

TEST_F(FileTypes, UnregisteringWithoutEarlierClassRemovesTheExtensionAndSucceeds) {
  ASSERT_TRUE(RegisterFileType(u".ogg", kProgram, TRUE, nullptr, 0, TRUE, nullptr));
  // The backup value is written even when there was no class to save. Its presence lets
  // unregistering succeed, and with nothing to restore the whole extension key goes.
  EXPECT_EQ(Read(u".ogg", u"TarvoPVBackup"), u"");
  EXPECT_TRUE(UnregisterFileType(u".ogg"));
  EXPECT_FALSE(Exists(u".ogg"));
  EXPECT_FALSE(Exists(u"Tarvo_oggfile"));
}

TEST_F(FileTypes, UnregisteringAForeignOrMissingTypeChangesNothing) {
  EXPECT_FALSE(UnregisterFileType(u".xyz"));
  EXPECT_FALSE(Exists(u".xyz"));
  Write(u".wav", nullptr, u"wavfile");
  EXPECT_FALSE(UnregisterFileType(u".wav"));
  EXPECT_EQ(Read(u".wav"), u"wavfile");
  Write(u".aac", nullptr, u"Tarvo_aacfile");  // ours, but no backup to restore
  EXPECT_FALSE(UnregisterFileType(u".aac"));
  EXPECT_EQ(Read(u".aac"), u"Tarvo_aacfile");
}

struct Refusal {
  const char* name;
  const char16_t* program;
  const char16_t* iconFile;
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class FileTypeRefusals : public FileTypes, public testing::WithParamInterface<Refusal> {};

TEST_P(FileTypeRefusals, WriteNothing) {
  EXPECT_FALSE(RegisterFileType(u".mp3", GetParam().program, TRUE, nullptr, 0, TRUE,
                                GetParam().iconFile));
  // A refused call must leave neither key behind, or the type would be half registered.
  EXPECT_FALSE(Exists(u".mp3"));
  EXPECT_FALSE(Exists(u"Tarvo_mp3file"));
}

// Every row breaks one condition. The last has a valid program, so only the missing icon file can
// cause its refusal.
INSTANTIATE_TEST_SUITE_P(
    FileTypes, FileTypeRefusals,
    testing::Values(Refusal{"Folder", u"\\Program Files\\Vocello", nullptr},
                    Refusal{"MissingProgram", u"\\Program Files\\Vocello\\Gone.exe", nullptr},
                    Refusal{"NotAnExe", u"player.dll", nullptr},
                    Refusal{"NoExtension", u"player", nullptr},
                    Refusal{"MissingIcon", u"\\Program Files\\Vocello\\Vocel.exe", u"\\none.ico"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(FileTypes, ForeignClassWithOpenDocumentCommandGetsTheOpenDocForm) {
  // This key has to exist beforehand: it makes the registration write an OpenDoc command beside
  // the Open one.
  Write(u"docfile\\Shell\\OpenDoc\\Command", nullptr, u"old");
  MakeFile("\\Windows\\pword.exe");
  // The third argument is FALSE, so the type goes into the plain docfile class, without the prefix
  // and without a backup.
  ASSERT_TRUE(RegisterFileType(u".doc", u"\\Windows\\pword.exe", FALSE, nullptr, 0, FALSE, nullptr));
  EXPECT_EQ(Read(u".doc"), u"docfile");
  EXPECT_EQ(Read(u".doc", u"TarvoPVBackup"), u"<none>");
  EXPECT_EQ(Read(u"docfile\\Shell\\Open\\Command"), u"\\Windows\\pword.exe %1");
  EXPECT_EQ(Read(u"docfile\\Shell\\OpenDoc\\Command"), u"\\Windows\\pword.exe -opendoc %1");
}

TEST_F(FileTypes, AssociatedProgramIsLookedUpInTheWindowsFolderFirst) {
  Write(u".wav", nullptr, u"wavfile");
  Write(u"wavfile\\Shell\\Open\\Command", nullptr, u"pmplayer.exe %1");
  WCHAR program[MAX_PATH];
  // Starts as TRUE so that the FALSE checked below can only come from the call.
  BOOL quoted = TRUE;
  ASSERT_TRUE(GetAssociatedExe(u"\\My Documents\\song.wav", program, &quoted));
  EXPECT_EQ(std::u16string(program), u"pmplayer.exe");
  EXPECT_FALSE(quoted);
  // Until this file exists, the lookup returns the bare name from the command. Once it does, the
  // same command gives the full path in the Windows folder.
  MakeFile("\\Windows\\pmplayer.exe");
  ASSERT_TRUE(GetAssociatedExe(u"song.wav", program, nullptr));
  EXPECT_EQ(std::u16string(program), u"\\Windows\\pmplayer.exe");
}

TEST_F(FileTypes, AssociatedProgramInQuotesAndMissingTypes) {
  ASSERT_TRUE(RegisterFileType(u".mp3", kProgram, TRUE, nullptr, 0, TRUE, nullptr));
  WCHAR program[MAX_PATH];
  BOOL quoted = FALSE;
  ASSERT_TRUE(GetAssociatedExe(u".mp3", program, &quoted));
  EXPECT_EQ(std::u16string(program), kProgram);
  EXPECT_TRUE(quoted);
  // Both outputs may be null when the caller only wants to know whether the type has a program.
  EXPECT_TRUE(GetAssociatedExe(u".mp3", nullptr, nullptr));
  EXPECT_FALSE(GetAssociatedExe(u".none", program, nullptr));
  // A failed lookup empties the buffer, so the path found by the earlier call cannot be taken for
  // this result.
  EXPECT_EQ(program[0], 0);
  Write(u".emp", nullptr, u"empfile");
  Write(u"empfile\\Shell\\Open\\Command", nullptr, u"");
  EXPECT_FALSE(GetAssociatedExe(u".emp", program, nullptr));
}

}  // namespace
